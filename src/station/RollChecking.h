#pragma once

#include "base/Result.h"
#include "station/ScanFeedback.h"

#include <QtGlobal>
#include <optional>

struct Message;
struct StationContext;

// Roll checking on the checking panel: the roll lookup, the check register in
// MK_CHK_ROLLNUM and the end of a load. The state decides (load/StationState);
// this runs the statements, shows the boxes and keeps the panel in step.
// Index 0 is the base roll (TXTMEG_BARCODE(0), LBLSTD), 1 a merge roll
// (TXTMEG_BARCODE(1), LBLMRG).
class RollChecking
{
public:
    explicit RollChecking(StationContext& context);

    // Roll lookup and validation.
    void TXTMEG_BARCODE_KeyDown(qint16 index, int keyCode, int shift);
    // A keypad key changed a roll field (the keyboard's keys come through KeyDown).
    void RollFieldKeyed(qint16 index);
    void ProcessRollEntry(qint16 index);
    bool ValidateRoll(qint16 index);

    // Check register.
    void TXTTRUCK_NO_KeyDown(int keyCode, int shift);
    void RefreshRollCount();
    bool RegisterRollCheck(qint16 index);
    void DeleteTruckChecks();

    // The end of a load.
    void CmdMer_OK_Click();
    void CmdMer_Cancel_Click();
    void ResetRollPanel();

    // The worker button, the truck field and the roll fields open or closed
    // as the state has them.
    void showOpenInputs();

    // The tones and marks that answer each scan.
    ScanFeedback& feedback() { return feedback_; }

private:
    // A refusal box of roll checking, with its tone and, for a roll field
    // (index 0 or 1), the field's red mark.
    void refuse(const Message& message, qint16 index = -1);

    // What OK and Cancel share: back to a panel waiting for a worker choice.
    void endLoad();

    // The register's answers that both of its roads give: a roll that is
    // recorded, or whose duplicate test failed (true when refused); a write
    // that failed.
    bool refusedAsRecorded(const Result<qint16>& recorded, qint16 index);
    void refuseFailedWrite(const Result<>& written, const QString& rollField, qint16 index);
    // The register's road to the plant's SQL Server: the duplicate test came
    // with the look-up; the insert and the count travel as one request.
    bool RegisterInOneRequest(qint16 index, const QString& rollField,
                              const Result<qint16>& recorded);

    StationContext& ctx_;
    ScanFeedback feedback_;
    // The duplicate test's answer when it came with the look-up (the plant's
    // SQL Server), for the register that follows the look-up.
    std::optional<Result<qint16>> recordedAtLookUp_;
};
