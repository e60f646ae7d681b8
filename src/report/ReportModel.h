#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

// What the dispatch paperwork is made of: the checked rolls of one load and
// the totals of one work date, read from the plant's tables (ReportQueries.h)
// and laid out as text, CSV or PDF from the same figures.

// Weights are summed exactly: a weight is kept in grams, read from the
// database's plain decimal text (SQL Server's "25.30", SQLite's "25.3").
namespace kg
{
// Grams of a weight or of a sum of weights. The paperwork counts grams in a
// signed 64-bit number, about 9.2 × 10^15 kg either way; a weight or a sum
// beyond that (an absurd or corrupt weight in the plant's tables) is out of
// range. It is shown as such, never as a wrapped number, and every sum it
// enters is out of range too.
class Grams
{
public:
    constexpr Grams(qint64 grams = 0) : value_(grams) {}
    static constexpr Grams outOfRange()
    {
        Grams grams;
        grams.outOfRange_ = true;
        return grams;
    }

    bool inRange() const { return !outOfRange_; }
    qint64 value() const { return value_; } // 0 when out of range
    // Adds without ever wrapping: a sum beyond the range is out of range.
    Grams& operator+=(const Grams& other);
    bool operator==(const Grams&) const = default;

private:
    qint64 value_ = 0;
    bool outOfRange_ = false;
};

// Grams of a decimal kg text; nothing for the empty text (NULL) or a text that
// is no number. Digits beyond grams are rounded half away from zero.
std::optional<Grams> gramsOf(const QString& decimalText);
// "1234.50": kg to the hundredth, a point as decimal sign, no grouping;
// "(out of range)" for a weight beyond the paperwork's range.
QString text(const Grams& grams);
inline const QString kOutOfRange = QStringLiteral("(out of range)");
} // namespace kg

// Rolls and kg of a set of checked rolls. A roll without a weight (NULL, or
// no production row) counts as a roll and adds nothing to the kg.
struct Total {
    qint64 rolls = 0;
    kg::Grams grams;
    qint64 withoutWeight = 0;

    void add(const std::optional<kg::Grams>& weight);
    void add(const Total& other);
    bool operator==(const Total&) const = default;
};

// One line of a breakdown: what it counts (a LOT, a truck, a worker ...), a
// name where there is one, and its total.
struct TotalLine {
    QString key;
    QString name;
    Total total;
};

struct WorkerName {
    QString code;
    QString name; // empty when the worker is not in TCFUSER
};

// A checked roll with the station's detail columns of it.
struct RollLine {
    QString roll;
    QString worker;
    QString checkedAt;  // "yyyy-MM-dd HH:mm:ss", empty when the row has none
    bool found = false; // the roll has a production row (MK_DAYMAKE)
    QString customer, style, fabric, combo, lot;
    std::optional<kg::Grams> weight;
};

// The load sheet of one truck on one work date: every roll checked onto it,
// by every worker or by one.
struct LoadSheet {
    QString workDate; // "yyyy/MM/dd", as the check table files it
    QString truck;
    QString onlyWorker; // empty: all workers
    QList<WorkerName> workers;
    QList<RollLine> rolls; // in the order checked
    Total total;
    QList<TotalLine> perLot;
};

// The day's totals of one work date.
struct DayTotals {
    QString workDate;
    QList<TotalLine> shifts;
    QList<TotalLine> trucks;
    QList<TotalLine> customers;
    QList<TotalLine> workers;
    Total grand;
};

// The plant the paperwork is for.
inline const QString kPlantName = QStringLiteral("TALVIX VIET");

// A work date as the command line gives it, "YYYY/MM/DD", a real calendar
// date; nothing otherwise.
std::optional<QDate> parseWorkDate(const QString& text);

// Texts a sheet shows for what the database did not give.
namespace missing
{
inline const QString kNoProductionRow = QStringLiteral("(no production row)");
inline const QString kNoWeight = QStringLiteral("(none)");
inline const QString kNone = QStringLiteral("(none)");
inline const QString kNoCheckTime = QStringLiteral("(no check time)");
} // namespace missing
