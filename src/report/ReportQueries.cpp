#include "report/ReportQueries.h"

#include "base/PlantText.h"
#include "db/DbRecordset.h"
#include "rules/RollStatements.h"
#include "rules/ShiftRules.h"

#include <QHash>
#include <QMap>
#include <algorithm>

namespace
{

const QString kCrLf = QStringLiteral("\r\n");

QString lines(const QStringList& fixedLines)
{
    return fixedLines.join(kCrLf);
}

// The statements of one sheet read one snapshot of the plant, held from the
// first statement to the last and no longer (DbRecordset::BeginSnapshot):
// laying the sheet out and writing its files happen after it has ended.
class Snapshot
{
public:
    explicit Snapshot(DbRecordset& rs) : rs_(rs) { rs_.BeginSnapshot(); }
    ~Snapshot()
    {
        // Ending a read changes nothing that was read; a connection lost by
        // now is told by whatever the program does next with it.
        try {
            rs_.EndSnapshot();
        } catch (...) {
        }
    }
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;

private:
    DbRecordset& rs_;
};

// Opens a statement; the reason of its failure when it fails.
Result<> open(DbRecordset& rs, const Statement& statement, const char* what)
{
    const Result<> opened = rs.OpenQuery(statement);
    if (opened)
        return {};
    return Result<>::failure(QStringLiteral("the %1 could not be read: %2")
                                 .arg(QLatin1StringView(what), opened.error().trimmed()));
}

// The sums of the current row from a column on: COUNT(*), SUM(net weight), COUNT(net weight).
Total totalAt(const DbRecordset& rs, int column)
{
    Total total;
    total.rolls = rs.FieldValue(column).toLongLong();
    // SUM is NULL when no roll of the line has a weight. A sum the engine
    // gives in another form than plain decimals (SQLite writes a large
    // floating sum with an exponent) is beyond what the paperwork holds.
    const QString sum = rs.FieldValue(column + 1);
    total.grams = sum.isEmpty() ? kg::Grams() : kg::gramsOf(sum).value_or(kg::Grams::outOfRange());
    total.withoutWeight = total.rolls - rs.FieldValue(column + 2).toLongLong();
    return total;
}

// Trucks and worker codes in the order a person looks for them: numbers by
// their value, then any other text.
bool naturalLess(const QString& a, const QString& b)
{
    bool aNumber = false, bNumber = false;
    const qlonglong av = a.trimmed().toLongLong(&aNumber);
    const qlonglong bv = b.trimmed().toLongLong(&bNumber);
    if (aNumber && bNumber && av != bv)
        return av < bv;
    if (aNumber != bNumber)
        return aNumber;
    return a < b;
}

void sortByKey(QList<TotalLine>& lines)
{
    std::stable_sort(lines.begin(), lines.end(), [](const TotalLine& a, const TotalLine& b) {
        return naturalLess(a.key, b.key);
    });
}

// Reads a worker's name; empty when there is none.
Result<QString> workerName(DbRecordset& rs, const QString& code)
{
    if (const Result<> opened = open(rs, ReportQueries::workerNameQuery(code), "worker's name");
        !opened.ok())
        return Result<QString>::failure(opened);
    const QString name = rs.IsEOF() ? QString() : trimSpaces(rs.FieldValue(0));
    return name;
}

Result<> nameWorkers(DbRecordset& rs, QList<TotalLine>& lines)
{
    for (TotalLine& line : lines) {
        const Result<QString> name = workerName(rs, line.key);
        if (!name.ok())
            return Result<>::failure(name);
        line.name = name.value();
    }
    return {};
}

// The check times of the day folded into the plant's shifts. A shift is told
// by the hour of the check time (rules/ShiftRules.h); a check made in a shift
// of another work date than the one it is filed under is named with its own.
QList<TotalLine> shiftLines(const QList<TotalLine>& byCheckTime, const QDate& workDate)
{
    static const QStringList order = {QStringLiteral("(Day)"), QStringLiteral("(Night)"),
                                      QStringLiteral("(Evening)")};
    // Ordered by work date, then Day, Night, Evening; no check time last.
    QMap<std::pair<QDate, int>, TotalLine> shifts;
    for (const TotalLine& line : byCheckTime) {
        const std::optional<QDateTime> time = parseServerDateTime(line.key);
        std::pair<QDate, int> key{QDate(9999, 12, 31), int(order.size())};
        QString name = missing::kNoCheckTime;
        if (time) {
            const WorkShift shift = shiftAt(*time);
            key = {shift.workDate, int(order.indexOf(shift.name))};
            name = shift.workDate == workDate
                       ? shift.name
                       : QStringLiteral("%1 %2").arg(shift.name, checkDateText(shift.workDate));
        }
        TotalLine& folded = shifts[key];
        folded.key = name;
        folded.total.add(line.total);
    }
    return shifts.values();
}

} // namespace

namespace ReportQueries
{

Statement loadRollsQuery(const QString& checkDate, const QString& truckNo)
{
    static const StatementShape shape = {
        lines({QStringLiteral("SELECT ROLL_NUM, EMP_CODE, INS_DATE               "),
               QStringLiteral("FROM MK_CHK_ROLLNUM                               "),
               QStringLiteral("WHERE CHK_DATE = ")}),
        QStringLiteral(" AND TRUCK_NO = "),
        QStringLiteral(" ") + kCrLf + QStringLiteral("ORDER BY INS_DATE, ROLL_NUM"),
    };
    return Statement(shape, {checkDate, truckNo});
}

Statement loadRollsQuery(const QString& checkDate, const QString& truckNo,
                         const QString& workerCode)
{
    static const StatementShape shape = {
        lines({QStringLiteral("SELECT ROLL_NUM, EMP_CODE, INS_DATE               "),
               QStringLiteral("FROM MK_CHK_ROLLNUM                               "),
               QStringLiteral("WHERE CHK_DATE = ")}),
        QStringLiteral(" AND TRUCK_NO = "),
        QStringLiteral(" AND EMP_CODE = "),
        QStringLiteral(" ") + kCrLf + QStringLiteral("ORDER BY INS_DATE, ROLL_NUM"),
    };
    return Statement(shape, {checkDate, truckNo, workerCode});
}

Statement truckKnownQuery(const QString& truckNo)
{
    static const StatementShape shape = {
        QStringLiteral("SELECT COUNT(*) FROM MK_CHK_ROLLNUM WHERE TRUCK_NO = "),
        QStringLiteral(" "),
    };
    return Statement(shape, {truckNo});
}

Statement workerNameQuery(const QString& workerCode)
{
    static const StatementShape shape = {
        QStringLiteral("SELECT EMP_KNAME FROM TCFUSER WHERE EMP_CODE = "),
        QStringLiteral(" "),
    };
    return Statement(shape, {workerCode});
}

// The roll numbers compare as the plant's keys do: trailing blanks do not
// count (RTRIM collation, SQL Server's comparison), and the station writes
// them upper-cased. Comparing the column itself, not an expression of it,
// keeps a million-roll day within the engine's plain index lookups.
Statement dayTotalsQuery(const QString& checkDate)
{
    const QString hourParts = QStringLiteral(
        "DATEPART(YEAR, K.INS_DATE), DATEPART(MONTH, K.INS_DATE), DATEPART(DAY, K.INS_DATE)"
        ", DATEPART(HOUR, K.INS_DATE)");
    static const StatementShape shape = {
        lines({QStringLiteral("SELECT ") + hourParts,
               QStringLiteral("       , K.TRUCK_NO, K.EMP_CODE, B.COM_CODE, F.SNAME"),
               QStringLiteral("       , COUNT(*), SUM((A.WEIGHT - A.BAD_KG) + A.ADD_KG)"
                              ", COUNT((A.WEIGHT - A.BAD_KG) + A.ADD_KG)"),
               QStringLiteral(
                   "FROM MK_CHK_ROLLNUM K                                                    "),
               QStringLiteral(
                   "     LEFT OUTER JOIN MK_DAYMAKE A                                        "),
               QStringLiteral(
                   "          ON A.ROLL_NUM = K.ROLL_NUM                                     "),
               QStringLiteral(
                   "     LEFT OUTER JOIN MK_DAY_ORDER B                                      "),
               QStringLiteral(
                   "          ON A.JOB_DATE = B.ORDER_DATE AND A.MACH_CODE = B.MACH_CODE     "),
               QStringLiteral(
                   "          AND A.ORD_SERL = B.ORD_SERL AND A.DAY_GUBUN = B.DAY_GUBUN      "),
               QStringLiteral(
                   "     LEFT OUTER JOIN TSL15 F                                             "),
               QStringLiteral(
                   "          ON B.COM_CODE = F.CODE                                         "),
               QStringLiteral("WHERE K.CHK_DATE = ")}),
        QStringLiteral(" ") + kCrLf + QStringLiteral("GROUP BY ") + hourParts +
            QStringLiteral(", K.TRUCK_NO, K.EMP_CODE, B.COM_CODE, F.SNAME"),
    };
    return Statement(shape, {checkDate});
}

void prepareEmbeddedReading(DbRecordset& rs, bool embedded)
{
    if (!embedded)
        return;
    // A pragma that does not take leaves the reading as it was: nothing to tell.
    (void)rs.OpenQuery(QString::fromLatin1(kEmbeddedReadingPragma));
}

Result<LoadSheet> readLoadSheet(DbRecordset& rs, const QString& checkDate, const QString& truckNo,
                                const QString& workerCode)
{
    LoadSheet sheet;
    sheet.workDate = checkDate;
    sheet.truck = truckNo;
    sheet.onlyWorker = workerCode;
    const Snapshot snapshot(rs);

    const Statement rollsQuery = workerCode.isEmpty()
                                     ? loadRollsQuery(checkDate, truckNo)
                                     : loadRollsQuery(checkDate, truckNo, workerCode);
    if (const Result<> opened = open(rs, rollsQuery, "load's check rows"); !opened.ok())
        return Result<LoadSheet>::failure(opened);
    for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) {
        RollLine line;
        line.roll = rs.FieldValue(0);
        line.worker = rs.FieldValue(1);
        line.checkedAt = rs.FieldValue(2);
        sheet.rolls.append(line);
    }

    if (sheet.rolls.isEmpty()) {
        if (const Result<> opened = open(rs, truckKnownQuery(truckNo), "truck's check rows");
            !opened.ok())
            return Result<LoadSheet>::failure(opened);
        const bool known = rs.FieldValue(0).toLongLong() > 0;
        if (!known)
            return Result<LoadSheet>::failure(
                QStringLiteral("unknown truck '%1': no roll has ever been checked onto it")
                    .arg(truckNo));
    }

    // Each roll's details exactly as the station shows them: its own detail
    // query, columns 0 to 4 (customer, style, fabric, combination, LOT) and
    // the net weight the operator saw, REAL_KG: (WEIGHT - BAD_KG) + ADD_KG,
    // the weight the customer is billed for.
    QMap<QString, Total> lots;
    QList<QString> workerCodes;
    for (RollLine& line : sheet.rolls) {
        if (const Result<> opened =
                open(rs, RollStatements::rollDetailQuery(line.roll), "roll's details");
            !opened.ok())
            return Result<LoadSheet>::failure(opened);
        line.found = !rs.IsEOF();
        if (line.found) {
            line.customer = rs.FieldValue(0);
            line.style = rs.FieldValue(1);
            line.fabric = rs.FieldValue(2);
            line.combo = rs.FieldValue(3);
            line.lot = rs.FieldValue(4);
            line.weight = kg::gramsOf(rs.FieldValue(RollStatements::kDetailNetWeightColumn));
        }
        sheet.total.add(line.weight);
        lots[line.lot].add(line.weight);
        if (!workerCodes.contains(line.worker))
            workerCodes.append(line.worker);
    }
    for (auto lot = lots.cbegin(); lot != lots.cend(); ++lot)
        sheet.perLot.append({lot.key().isEmpty() ? missing::kNone : lot.key(), {}, lot.value()});

    if (workerCodes.isEmpty() && !workerCode.isEmpty())
        workerCodes.append(workerCode);
    std::sort(workerCodes.begin(), workerCodes.end(), naturalLess);
    for (const QString& code : workerCodes) {
        const Result<QString> name = workerName(rs, code);
        if (!name.ok())
            return Result<LoadSheet>::failure(name);
        sheet.workers.append({code, name.value()});
    }
    return sheet;
}

Result<DayTotals> readDayTotals(DbRecordset& rs, const QString& checkDate)
{
    DayTotals day;
    day.workDate = checkDate;
    const Snapshot snapshot(rs);
    if (const Result<> opened = open(rs, dayTotalsQuery(checkDate), "day's totals"); !opened.ok())
        return Result<DayTotals>::failure(opened);
    // Keys as the plant compares them: trailing blanks do not count.
    QList<TotalLine> byHour;
    QMap<QString, TotalLine> trucks, workers;
    QMap<std::pair<QString, QString>, TotalLine> customers;
    for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) {
        const Total total = totalAt(rs, 8);
        const QDate date(rs.FieldValue(0).toInt(), rs.FieldValue(1).toInt(),
                         rs.FieldValue(2).toInt());
        const QString hour = rs.FieldValue(3);
        byHour.append({date.isValid() && !hour.isEmpty()
                           ? QStringLiteral("%1 %2:00:00")
                                 .arg(date.toString(Qt::ISODate))
                                 .arg(hour.toInt(), 2, 10, QChar(u'0'))
                           : QString(),
                       {},
                       total});
        const auto fold = [&](TotalLine& line, const QString& key, const QString& name) {
            line.key = key;
            line.name = name;
            line.total.add(total);
        };
        const QString truck = trimTrailingSpaces(rs.FieldValue(4));
        fold(trucks[truck], truck, {});
        const QString worker = trimTrailingSpaces(rs.FieldValue(5));
        fold(workers[worker], worker, {});
        const QString customer = trimTrailingSpaces(rs.FieldValue(6));
        fold(customers[{customer, rs.FieldValue(7)}], customer, rs.FieldValue(7));
    }

    day.shifts = shiftLines(byHour, parseWorkDate(checkDate).value_or(QDate()));
    day.trucks = trucks.values();
    sortByKey(day.trucks);
    day.workers = workers.values();
    sortByKey(day.workers);
    if (const Result<> named = nameWorkers(rs, day.workers); !named.ok())
        return Result<DayTotals>::failure(named);
    day.customers = customers.values();
    std::stable_sort(day.customers.begin(), day.customers.end(),
                     [](const TotalLine& a, const TotalLine& b) {
                         // Customers by name; rolls without a customer last.
                         if (a.key.isEmpty() != b.key.isEmpty())
                             return b.key.isEmpty();
                         return std::pair(a.name, a.key) < std::pair(b.name, b.key);
                     });
    for (TotalLine& line : day.customers)
        if (line.key.isEmpty())
            line.key = missing::kNone;

    for (const TotalLine& line : day.trucks)
        day.grand.add(line.total);
    return day;
}

} // namespace ReportQueries
