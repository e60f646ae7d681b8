#pragma once

#include "rules/RollRules.h"
#include "sound/TonePlayer.h"
#include "ui/ScanMarks.h"

#include <QTimer>
#include <functional>

class StationForm;

// How the checking panel answers a scan for an operator who looks at the roll,
// not the screen: a tone for every recorded roll and every refusal, the roll
// field green for a moment or red until the operator touches it again, and on
// a merge refusal the values that differ marked on both roll panels. The marks
// live in the controls (ui/ScanMarks); this decides when they come and go.
class ScanFeedback
{
public:
    // tones plays a cue (empty: silent).
    ScanFeedback(StationForm& form, std::function<void(ScanCue)> tones);

    // A roll recorded from field index: the accept tone, the field green
    // until the mark timer runs out.
    void accepted(qint16 index);
    // A refusal box is about to be shown: the refuse tone, and the field
    // (when the refusal is about one) red until the next scan or key.
    void refused(qint16 index = -1);
    // A merge roll refused for what differs from the base roll.
    void showDifferences(const RollRules::Differences& differences,
                         const RollRules::RollFacts& base, const RollRules::RollFacts& merge);

    // A new scan: every mark goes when the scan's answer comes (so a mark the
    // answer puts back is not drawn twice).
    void startScan();
    // Every mark goes now (the end of a load).
    void clear();
    // A key typed into a roll field: its red mark goes.
    void keyed(qint16 index);

    // How long the green mark stays. The timer is a single-shot Qt timer that
    // tests drive by hand (see acceptedMarkEnded).
    static constexpr int kAcceptedMarkMs = 1000;
    QTimer& acceptedMarkTimer() { return acceptedMarkTimer_; }
    void acceptedMarkEnded();

private:
    // The marks the panel is to show; apply() brings the controls to them,
    // touching only those that change.
    struct Marks {
        std::array<ScanMark, 2> fields{ScanMark::None, ScanMark::None};
        bool lot = false;
        bool fabric = false;
        std::array<QString, 2> notes;
    };
    void apply();

    StationForm& form_;
    Marks wanted_;
    Marks shown_;
    std::function<void(ScanCue)> tones_;
    QTimer acceptedMarkTimer_;
};
