#include "station/ScanFeedback.h"

#include "ui/ScanMarks.h"
#include "ui/StationForm.h"

#include <algorithm>

namespace
{

constexpr qint16 kBaseRoll = 0;
constexpr qint16 kMergeRoll = 1;
// The rows of a roll panel that show what the comparison reads.
constexpr int kFabricElement = 10; // fabric name: what the operator sees of yarn and weave
constexpr int kLotElement = 12;

// The names the plant gives the codes and the loop lengths (the hidden
// labels' captions), for the note of what differs.
const char* const kCodeNames[] = {"YARN", "TG", "TF", "TFS"};
const char* const kLoopNames[] = {"LL F", "LL B", "LL T"};

QLabel* valueLabel(const StationForm& form, qint16 index, int element)
{
    return index == kBaseRoll ? form.LBLSTD(element) : form.LBLMRG(element);
}

QWidget* rollPanel(const StationForm& form, qint16 index)
{
    return form.control(index == kBaseRoll ? QStringLiteral("SPSTD") : QStringLiteral("SP_MRG"));
}

// "✗ TG 24G · LL F 2.8": each differing code and loop length with this
// roll's value (an empty value shown as a dash).
QString noteOf(const RollRules::Differences& differences, const RollRules::RollFacts& roll)
{
    QStringList parts;
    const auto shown = [](const QString& value) {
        return value.isEmpty() ? QStringLiteral("-") : value;
    };
    for (size_t k = 0; k < differences.codes.size(); ++k)
        if (differences.codes[k])
            parts << QLatin1String(kCodeNames[k]) + u' ' + shown(roll.codes[k]);
    for (size_t k = 0; k < differences.loops.size(); ++k)
        if (differences.loops[k])
            parts << QLatin1String(kLoopNames[k]) + u' ' + shown(roll.loops[k]);
    if (parts.isEmpty())
        return QString();
    return QStringLiteral("\u2260 ") + parts.join(QStringLiteral("  \u00B7  "));
}

} // namespace

ScanFeedback::ScanFeedback(StationForm& form, std::function<void(ScanCue)> tones)
    : form_(form), tones_(std::move(tones))
{
    acceptedMarkTimer_.setSingleShot(true);
    acceptedMarkTimer_.setInterval(kAcceptedMarkMs);
    QObject::connect(&acceptedMarkTimer_, &QTimer::timeout, &acceptedMarkTimer_,
                     [this] { acceptedMarkEnded(); });
    // The fields' bands now, before any key reaches the fields (and before
    // the station's own filter on them), or as soon as the form builds them.
    const auto makeBands = [this] {
        for (qint16 index : {kBaseRoll, kMergeRoll})
            setScanMark(form_.TXTMEG_BARCODE(index), ScanMark::None);
    };
    if (form_.hasDeferredControls())
        QObject::connect(&form_, &StationForm::deferredControlsBuilt, &acceptedMarkTimer_,
                         makeBands);
    else
        makeBands();
}

void ScanFeedback::accepted(qint16 index)
{
    if (tones_)
        tones_(ScanCue::Accepted);
    wanted_.fields[size_t(index)] = ScanMark::Accepted;
    apply();
    acceptedMarkTimer_.start();
}

void ScanFeedback::refused(qint16 index)
{
    // The tone and the marks before the box: the box waits for the operator.
    if (tones_)
        tones_(ScanCue::Refused);
    if (index == kBaseRoll || index == kMergeRoll)
        wanted_.fields[size_t(index)] = ScanMark::Refused;
    apply();
}

void ScanFeedback::showDifferences(const RollRules::Differences& differences,
                                   const RollRules::RollFacts& base,
                                   const RollRules::RollFacts& merge)
{
    wanted_.lot = differences.lot;
    wanted_.fabric = std::ranges::any_of(differences.codes, [](bool b) { return b; });
    wanted_.notes = {noteOf(differences, base), noteOf(differences, merge)};
    apply();
}

void ScanFeedback::startScan()
{
    acceptedMarkTimer_.stop();
    wanted_ = {};
}

void ScanFeedback::clear()
{
    startScan();
    apply();
}

void ScanFeedback::keyed(qint16 index)
{
    if (wanted_.fields[size_t(index)] == ScanMark::Refused) {
        wanted_.fields[size_t(index)] = ScanMark::None;
        apply();
    }
}

void ScanFeedback::acceptedMarkEnded()
{
    acceptedMarkTimer_.stop();
    for (ScanMark& mark : wanted_.fields)
        if (mark == ScanMark::Accepted)
            mark = ScanMark::None;
    apply();
}

void ScanFeedback::apply()
{
    // Only what changed is touched: most scans change no mark at all.
    for (qint16 index : {kBaseRoll, kMergeRoll}) {
        const size_t k = size_t(index);
        if (wanted_.fields[k] != shown_.fields[k])
            setScanMark(form_.TXTMEG_BARCODE(index), wanted_.fields[k]);
        if (wanted_.lot != shown_.lot)
            setValueDiffers(valueLabel(form_, index, kLotElement), wanted_.lot);
        if (wanted_.fabric != shown_.fabric)
            setValueDiffers(valueLabel(form_, index, kFabricElement), wanted_.fabric);
        if (wanted_.notes[k] != shown_.notes[k])
            setDifferenceNote(rollPanel(form_, index), wanted_.notes[k]);
    }
    shown_ = wanted_;
}
