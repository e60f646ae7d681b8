// The day report on a big plant against the engine's own floor: the same
// aggregate statement prepared, stepped to their end and finalized through
// the SQLite C API on a direct connection. The two sides alternate.
//
//   rollcheck-bench-report PLANT.db YYYY/MM/DD RUNS
//
// Prints "report-ms M" and "floor-ms F", the medians of the reading thread's
// processor time, and "rolls N".
#include "bench/BenchPlant.h"
#include "db/DbRecordset.h"
#include "db/DbSession.h"
#include "db/SqliteDialect.h"
#include "report/ReportQueries.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace
{

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double threadMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The processor time the reading thread spends on the work (both sides read
// on this one thread): on a shared machine the wall time of these
// eight-second reads moved by a quarter from one run to the next, with the
// time the machine gave to others.
double millisecondsOf(const auto& work)
{
    const double start = threadMilliseconds();
    work();
    return threadMilliseconds() - start;
}

// The statement's text with each value written in as a literal, as a person
// runs it by hand: the floor's statement has no values to bind (the report's
// are dates, with no quote to double).
QString withLiterals(const Statement& statement)
{
    const QStringList& fixed = statement.shape().fixedTexts();
    QString text = fixed.first();
    for (qsizetype i = 1; i < fixed.size(); ++i)
        text += u'\'' + statement.values().value(i - 1) + u'\'' + fixed[i];
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: rollcheck-bench-report PLANT.db YYYY/MM/DD RUNS\n");
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[1]);
    const QString date = QString::fromLocal8Bit(argv[2]);
    const int runs = std::max(1, atoi(argv[3]));

    DbSession session;
    session.setServerName(QStringLiteral("sqlite"));
    session.setDatabaseName(file);
    if (const Result<> connected = session.Connect(); !connected) {
        std::fprintf(stderr, "%s\n", qPrintable(connected.error()));
        return 1;
    }
    DbRecordset rs;
    rs.SetConnection(session.Connection());
    ReportQueries::prepareEmbeddedReading(rs, true);
    // The floor's connection reads the file the same way.
    RawPlant floor(file);
    floor.run(ReportQueries::kEmbeddedReadingPragma);
    const std::vector<std::string> statements = {
        sqlitedialect::toSqlite(withLiterals(ReportQueries::dayTotalsQuery(date))).toStdString(),
    };

    std::vector<double> report, engine;
    qint64 rolls = 0;
    for (int run = 0; run < runs; ++run) {
        report.push_back(millisecondsOf([&] {
            const Result<DayTotals> day = ReportQueries::readDayTotals(rs, date);
            if (!day.ok()) {
                std::fprintf(stderr, "%s\n", qPrintable(day.error()));
                std::exit(1);
            }
            rolls = day.value().grand.rolls;
        }));
        engine.push_back(millisecondsOf([&] {
            for (const std::string& sql : statements)
                floor.run(sql);
        }));
    }
    std::printf("report-ms %.1f\nfloor-ms %.1f\nrolls %lld\n", median(report), median(engine),
                static_cast<long long>(rolls));
    return 0;
}
