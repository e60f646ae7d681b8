/*
 * Turns what is known of a scanned roll, and of the load's base roll when there is one, into the
 * first refusal or none. It also maps each refusal to its operator box and to whether focus stays
 * put. refusalOf stops at the first failing test. differencesOf runs the same merge comparisons
 * without stopping, so every differing value can be shown. messageOf and isComparison take a
 * refusal as refusalOf returns it, and nothing is kept between calls.
 */
#include "rules/RollRules.h"

#include "rules/RollMessages.h"
#include "rules/RollValues.h"

#include <algorithm>

namespace RollRules
{

std::optional<Refusal> refusalOf(const RollFacts& roll, const RollFacts* base)
{
    // In this order: a roll both shipped and merged is reported as shipped.
    if (roll.shipped == QLatin1String("Y"))
        return Refusal::Shipped;
    if (roll.checkStatus == QLatin1String("M"))
        return Refusal::Merged;
    // An uninspected roll still passes when its TG code is on the exemption list, and goes on to
    // the merge tests.
    if (roll.checkStatus == QLatin1String("N") && !RollValues::isInspectionExempt(roll.tgCode))
        return Refusal::NotInspected;
    // Without a base roll the merge comparisons are skipped, so passing the three status tests is
    // enough.
    if (!base)
        return std::nullopt;
    if (roll.lot != base->lot)
        return Refusal::LotDiffers;
    // Codes first: a roll of another yarn or weave is reported as such even
    // when its loop lengths differ too.
    if (roll.codes != base->codes)
        return Refusal::CodesDiffer;
    if (roll.loops != base->loops)
        return Refusal::LoopLengthsDiffer;
    return std::nullopt;
}

bool Differences::any() const
{
    // The identity predicate lets any_of read the bool arrays directly, so the result is true when
    // any of the eight flags is set.
    const auto set = [](bool b) { return b; };
    return lot || std::ranges::any_of(codes, set) || std::ranges::any_of(loops, set);
}

Differences differencesOf(const RollFacts& roll, const RollFacts& base)
{
    // Unlike refusalOf this ignores the status fields and does not stop at the first difference.
    // It uses the same exact QString inequality, so lot "A1" against "a1" sets lot.
    Differences differences;
    differences.lot = roll.lot != base.lot;
    for (size_t k = 0; k < roll.codes.size(); ++k)
        differences.codes[k] = roll.codes[k] != base.codes[k];
    for (size_t k = 0; k < roll.loops.size(); ++k)
        differences.loops[k] = roll.loops[k] != base.loops[k];
    return differences;
}

Message messageOf(Refusal refusal)
{
    switch (refusal) {
    case Refusal::Shipped:
        return RollMessages::alreadyShipped();
    case Refusal::Merged:
        return RollMessages::alreadyMerged();
    case Refusal::NotInspected:
        return RollMessages::notInspected();
    case Refusal::LotDiffers:
        return RollMessages::lotDiffers();
    case Refusal::CodesDiffer:
        return RollMessages::codesDiffer();
    case Refusal::LoopLengthsDiffer:
        return RollMessages::loopLengthsDiffer();
    }
    // Every enumerator returns inside the switch; the empty Message is reached only for a value
    // outside the enum.
    return {};
}

bool isComparison(Refusal refusal)
{
    // LotDiffers is not counted here, so a LOT NO mismatch gives the focus back like a status
    // refusal does.
    return refusal == Refusal::CodesDiffer || refusal == Refusal::LoopLengthsDiffer;
}

} // namespace RollRules
