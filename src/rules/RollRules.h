#pragma once

#include "base/MessageBox.h"

#include <QString>
#include <array>
#include <optional>

// The tests that decide whether a roll may be loaded, as a function of what
// is known of the roll and of the load's base roll. The station's state
// (load/StationState) keeps these values and asks here.
namespace RollRules
{

// What the tests read of one roll.
struct RollFacts {
    QString shipped;              // CHULHA_STATUS: "Y" once the roll has left the plant
    QString checkStatus;          // CHK_STATUS: "M" merged, "N" not inspected
    QString tgCode;               // the TG weave code, for the inspection exemption
    QString lot;                  // LOT NO as shown
    std::array<QString, 4> codes; // yarn type, TG, TF, TFS codes as shown
    std::array<QString, 3> loops; // loop lengths F, B, T in general number form
    bool operator==(const RollFacts&) const = default;
};

enum class Refusal {
    Shipped,          // the roll has left the plant
    Merged,           // the roll was merged into another roll
    NotInspected,     // not inspected and not exempt
    LotDiffers,       // a merge roll of another LOT NO than the base roll's
    CodesDiffer,      // a merge roll of another yarn type or weave
    LoopLengthsDiffer // a merge roll of other loop lengths
};

// The first test the roll fails, in the plant's order: shipped, merged, not
// inspected; then, for a merge roll (base given), the LOT NO, the codes and
// the loop lengths. Every comparison is exact: case and blanks count. None
// when the roll may be loaded.
std::optional<Refusal> refusalOf(const RollFacts& roll, const RollFacts* base);

// Which of the values the merge comparison reads differ between a merge roll
// and the base roll, compared as refusalOf compares them: so the panel can
// show the operator why a merge roll was refused.
struct Differences {
    bool lot = false;
    std::array<bool, 4> codes{}; // yarn type, TG, TF, TFS
    std::array<bool, 3> loops{}; // F, B, T
    bool any() const;
};
Differences differencesOf(const RollFacts& roll, const RollFacts& base);

// The box that tells the operator.
Message messageOf(Refusal refusal);

// The comparison of yarn type, weave and loop lengths leaves the focus where
// it is; every other refusal gives it back to the roll's field.
bool isComparison(Refusal refusal);

} // namespace RollRules
