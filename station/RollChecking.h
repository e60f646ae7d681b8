#pragma once

#include <QtGlobal>

struct StationContext;

// Roll checking on the checking panel: the roll lookup and its tests, the
// check register in MK_CHK_ROLLNUM, and the merge comparison with the base roll.
// Index 0 is the base roll (TXTMEG_BARCODE(0), LBLSTD), 1 a merge roll
// (TXTMEG_BARCODE(1), LBLMRG).
class RollChecking
{
public:
    explicit RollChecking(StationContext& context);

    // Roll lookup and validation.
    void TXTMEG_BARCODE_KeyDown(qint16 index, int keyCode, int shift);
    void ProcessRollEntry(qint16 index);
    bool ValidateRoll(qint16 index);

    // Check register.
    void TXTTRUCK_NO_KeyDown(int keyCode, int shift);
    void RefreshRollCount();
    bool RegisterRollCheck(qint16 index);
    void DeleteTruckChecks();

    // Merge comparison and the end of a load.
    bool CheckMergeCompatibility();
    void CmdMer_OK_Click();
    void CmdMer_Cancel_Click();
    void ResetRollPanel();

private:
    // What OK and Cancel share: back to a panel waiting for a worker choice.
    void endLoad();

    StationContext& ctx_;
};
