// The refusal rules without a screen or a database: which test a roll fails
// first, given what is known of it and of the load's base roll.
#include "rolls/RollRules.h"
#include "rolls/RollMessages.h"

#include <gtest/gtest.h>

namespace
{

using RollRules::Refusal;
using RollRules::RollFacts;

RollFacts plainRoll()
{
    // An inspected roll with lot LOT-A, four codes and three loop lengths. It is the base, and
    // each case starts from a fresh copy and changes one thing.
    RollFacts r;
    r.checkStatus = QStringLiteral("Y");
    r.lot = QStringLiteral("LOT-A");
    r.codes = {QStringLiteral("CM30"), QStringLiteral("TG01"), QStringLiteral("TF01"),
               QStringLiteral("TFS01")};
    r.loops = {QStringLiteral("12.5"), QStringLiteral("14"), QStringLiteral("0")};
    return r;
}

TEST(RollRules, FirstFailedTestInThePlantsOrder)
{
    const RollFacts base = plainRoll();
    const struct {
        const char* name;
        void (*change)(RollFacts&);
        // Each case changes a fresh plain roll. It states the refusal expected when the roll is
        // entered alone and when it is entered against the unchanged base.
        std::optional<Refusal> asBase;  // the roll entered as the base roll
        std::optional<Refusal> asMerge; // entered as a merge roll of base
    } cases[] = {
        {"same kind", [](RollFacts&) {}, std::nullopt, std::nullopt},
        {"shipped and merged",
         [](RollFacts& r) {
             // Shipped and merged at once: the shipped refusal comes first.
             r.shipped = "Y";
             r.checkStatus = "M";
         },
         Refusal::Shipped, Refusal::Shipped},
        {"merged", [](RollFacts& r) { r.checkStatus = "M"; }, Refusal::Merged, Refusal::Merged},
        {"not inspected", [](RollFacts& r) { r.checkStatus = "N"; }, Refusal::NotInspected,
         Refusal::NotInspected},
        {"not inspected, exempt TG with blanks",
         [](RollFacts& r) {
             // An exempt TG code passes a roll that is not inspected, even with blanks around it.
             r.checkStatus = "N";
             r.tgCode = " QLX07 ";
         },
         std::nullopt, std::nullopt},
        {"not inspected, other TG",
         [](RollFacts& r) {
             r.checkStatus = "N";
             r.tgCode = "QLX05";
         },
         Refusal::NotInspected, Refusal::NotInspected},
        {"lower-case status codes pass",
         [](RollFacts& r) {
             // Status codes are compared in upper case only, so "y" and "m" count as neither
             // shipped nor merged.
             r.shipped = "y";
             r.checkStatus = "m";
         },
         std::nullopt, std::nullopt},
        {"LOT with a trailing blank", [](RollFacts& r) { r.lot += ' '; }, std::nullopt,
         Refusal::LotDiffers},
        {"LOT and codes differ",
         [](RollFacts& r) {
             // With both the lot and a code different, the lot refusal comes first.
             r.lot = "LOT-B";
             r.codes[1] = "TG02";
         },
         std::nullopt, Refusal::LotDiffers},
        {"TFS in lower case", [](RollFacts& r) { r.codes[3] = "tfs01"; }, std::nullopt,
         Refusal::CodesDiffer},
        {"codes and loop lengths differ",
         [](RollFacts& r) {
             // With both codes and loop lengths different, the codes refusal comes first.
             r.codes[0] = "CM40";
             r.loops[0] = "13";
         },
         std::nullopt, Refusal::CodesDiffer},
        {"loop length T differs", [](RollFacts& r) { r.loops[2] = "0.5"; }, std::nullopt,
         Refusal::LoopLengthsDiffer},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RollFacts roll = plainRoll();
        c.change(roll);
        // Without a base only the status tests apply. The lot, codes and loop tests need a base
        // roll.
        EXPECT_EQ(RollRules::refusalOf(roll, nullptr), c.asBase);
        EXPECT_EQ(RollRules::refusalOf(roll, &base), c.asMerge);
    }
}

// Every value the comparison reads is told apart on its own, with the
// comparison's exactness (a trailing blank or a letter's case is a difference),
// and statuses, which are no comparison, are never a difference.
TEST(RollRules, DifferencesNameEachComparedValue)
{
    using RollRules::Differences;
    const RollFacts base = plainRoll();
    const struct {
        const char* name;
        void (*change)(RollFacts&);
        // Differences holds the lot flag, four code flags and three loop flags in that order. {}
        // means all false.
        Differences want;
    } cases[] = {
        {"same kind", [](RollFacts&) {}, {}},
        {"shipped and not inspected",
         [](RollFacts& r) {
             // Statuses and the TG code are outside the compared values, so this case shows no
             // difference.
             r.shipped = "Y";
             r.checkStatus = "N";
             r.tgCode = "X";
         },
         {}},
        {"LOT with a trailing blank", [](RollFacts& r) { r.lot += ' '; }, {true, {}, {}}},
        {"TG and TFS in lower case",
         [](RollFacts& r) {
             r.codes[1] = "tg01";
             r.codes[3] = "tfs01";
         },
         {false, {false, true, false, true}, {}}},
        {"LOT, yarn type and loop length B",
         [](RollFacts& r) {
             r.lot = "LOT-B";
             r.codes[0] = "CM40";
             r.loops[1] = "14.5";
         },
         {true, {true, false, false, false}, {false, true, false}}},
        {"loop lengths F and T",
         [](RollFacts& r) {
             // "12" against "12.5" and "1" against "0" differ; "14" is equal.
             r.loops = {"12", "14", "1"};
         },
         {false, {}, {true, false, true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RollFacts roll = plainRoll();
        c.change(roll);
        const Differences got = RollRules::differencesOf(roll, base);
        EXPECT_EQ(got.lot, c.want.lot);
        EXPECT_EQ(got.codes, c.want.codes);
        EXPECT_EQ(got.loops, c.want.loops);
        EXPECT_EQ(got.any(), c.want.any());
        // A comparison refusal always comes with a difference to show, and a
        // difference always with a refusal.
        const std::optional<Refusal> refusal = RollRules::refusalOf(roll, &base);
        // The lot refusal is counted here with the comparison refusals, though isComparison is
        // false for it.
        const bool comparisonRefusal =
            refusal && (*refusal == Refusal::LotDiffers || RollRules::isComparison(*refusal));
        EXPECT_EQ(comparisonRefusal, got.any());
    }
}

// Each refusal has its own message box. Only the codes and loop length refusals count as
// comparisons.
TEST(RollRules, EachRefusalHasItsBoxAndFocusRule)
{
    const struct {
        Refusal refusal;
        Message (*message)();
        bool comparison;
    } cases[] = {
        {Refusal::Shipped, RollMessages::alreadyShipped, false},
        {Refusal::Merged, RollMessages::alreadyMerged, false},
        {Refusal::NotInspected, RollMessages::notInspected, false},
        {Refusal::LotDiffers, RollMessages::lotDiffers, false},
        {Refusal::CodesDiffer, RollMessages::codesDiffer, true},
        {Refusal::LoopLengthsDiffer, RollMessages::loopLengthsDiffer, true},
    };
    for (const auto& c : cases) {
        // The trace shows the refusal's enum number.
        SCOPED_TRACE(int(c.refusal));
        EXPECT_EQ(RollRules::messageOf(c.refusal).text, c.message().text);
        EXPECT_EQ(RollRules::isComparison(c.refusal), c.comparison);
    }
}

} // namespace
