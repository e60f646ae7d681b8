/*
 * Turns rollcheck-report's arguments into a `Request`, then opens the plant session named by the
 * configuration file. `make` builds the sheet and the bytes of every requested file in memory
 * through a recordset on that session. Only `writeFiles` touches the disk, so a failed read or
 * layout leaves no file behind.
 */
#include "report/ReportCommand.h"

#include "base/AtomicFile.h"
#include "base/CommandLine.h"
#include "config/ConfigFile.h"
#include "config/PlantSession.h"
#include "db/DbRecordset.h"
#include "db/DbSession.h"
#include "report/ReportQueries.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>

namespace ReportCommand
{

QString usage()
{
    return QStringLiteral(
        "usage: rollcheck-report load --date YYYY/MM/DD --truck TEXT [--worker CODE]"
        " [--pdf FILE] [--csv FILE] [--print [QUEUE]] [--dir DIR]\n"
        "       rollcheck-report day --date YYYY/MM/DD [--pdf FILE] [--csv FILE] [--dir DIR]\n"
        "\n"
        "load  the load sheet of one truck on one work date: every roll checked onto it\n"
        "      (by every worker, or by one), with totals and totals per LOT.\n"
        "day   the work date's rolls and kg per shift, truck, customer and worker.\n"
        "\n"
        "--print sends the load sheet to the CUPS queue QUEUE, or to the queue the\n"
        "station prints on ([print] printer in DIR/rollcheck.ini), as many copies as\n"
        "it sets there; a sheet printed again is the same sheet.\n"
        "Without --pdf, --csv or --print the sheet goes to standard output as text. The plant\n"
        "database is the one named in DIR/TALVIX_VIET.DAT (DIR: the station's system\n"
        "folder, /etc or STATION_SYSTEM_DIR). No row is ever written to the database; an\n"
        "embedded plant file is put in WAL mode, as the station puts it.\n");
}

Result<Request> parse(const QStringList& args)
{
    const auto wrong = [](const QString& why) { return Result<Request>::failure(why); };
    if (args.isEmpty())
        return wrong(QStringLiteral("no command given"));
    Request request;
    const QString command = args.first();
    // These are the options both commands take; only load adds `--truck`, `--worker` and `--print`
    // to them below.
    QStringList known = {"--date", "--pdf", "--csv", "--dir"};
    if (command == u"load") {
        request.kind = Request::Kind::Load;
        known << "--truck"
              << "--worker";
    } else if (command == u"day") {
        request.kind = Request::Kind::Day;
    } else {
        return wrong(QStringLiteral("unknown command '%1'").arg(command));
    }

    // "--print" may stand without its queue (then rollcheck.ini names it).
    QStringList options = args.mid(1);
    // A bare `--print`, one that is last or followed by another option, becomes `--print=`, so it
    // carries an empty queue instead of taking the next option as its value. For example,
    // `[--date, D, --print, --truck, 7]` becomes `[--date, D, --print=, --truck, 7]`, while
    // `--print Q` keeps `Q` as its queue.
    if (request.kind == Request::Kind::Load) {
        known << "--print";
        for (qsizetype i = 0; i < options.size(); ++i) {
            if (options[i] == u"--print" &&
                (i + 1 == options.size() || options[i + 1].startsWith(QLatin1StringView("--"))))
                options[i] = QStringLiteral("--print=");
        }
    }
    // The parser's reason gets the command appended, e.g. "... for load".
    const Result<QMap<QString, QString>> parsed = parseOptions(options, known);
    if (!parsed.ok())
        return wrong(parsed.error() + QStringLiteral(" for %1").arg(command));
    const QMap<QString, QString>& values = parsed.value();

    if (!values.contains("--date"))
        return wrong(QStringLiteral("%1 needs --date YYYY/MM/DD").arg(command));
    request.date = values.value("--date");
    // Both the form and the calendar are checked: 2024/3/01 fails the form, 2024/02/30 the
    // calendar.
    if (!parseWorkDate(request.date))
        return wrong(
            QStringLiteral("bad date '%1': a work date is written YYYY/MM/DD, e.g. 2024/03/01")
                .arg(request.date));
    if (request.kind == Request::Kind::Load) {
        // An empty truck number is a truck: the station opens a load without one too.
        if (!values.contains("--truck"))
            return wrong(QStringLiteral("load needs --truck"));
        request.truck = values.value("--truck");
        request.worker = values.value("--worker");
        // An absent `--worker` means all workers, but one given with an empty value is refused.
        if (values.contains("--worker") && request.worker.isEmpty())
            return wrong(QStringLiteral("--worker needs a worker code"));
    }
    request.pdfFile = values.value("--pdf");
    request.csvFile = values.value("--csv");
    if ((values.contains("--pdf") && request.pdfFile.isEmpty()) ||
        (values.contains("--csv") && request.csvFile.isEmpty()))
        return wrong(QStringLiteral("--pdf and --csv need a file name"));
    // Paths are compared in absolute form, so `out.pdf` and `./out.pdf` count as one file that
    // would otherwise be written twice, the CSV replacing the PDF.
    if (!request.pdfFile.isEmpty() && QFileInfo(request.pdfFile).absoluteFilePath() ==
                                          QFileInfo(request.csvFile).absoluteFilePath())
        return wrong(QStringLiteral("--pdf and --csv name the same file"));
    request.print = values.contains("--print");
    // Trimmed, so a queue of only blanks counts as no queue named.
    request.printQueue = values.value("--print").trimmed();
    request.configDir = values.value("--dir");
    return request;
}

Result<> openSession(DbSession& session, const QString& configDir)
{
    // With no folder given, `ConfigFilePath()` decides where the configuration file is; otherwise
    // `ConfigFileName` is looked up in that folder.
    const QString path = configDir.isEmpty()
                             ? ConfigFilePath()
                             : QDir(configDir).filePath(QLatin1StringView(ConfigFileName));
    const Result<PlantDatabase> plant = ReadPlantDatabase(path);
    if (!plant.ok())
        return Result<>::failure(plant);
    const Result<> opened = OpenPlantSession(session, plant.value());
    if (opened) {
        // A short-lived recordset on the session's connection, used only for
        // `prepareEmbeddedReading`, which does nothing unless the session is embedded.
        DbRecordset rs;
        rs.SetConnection(session.Connection());
        ReportQueries::prepareEmbeddedReading(rs, session.isEmbedded());
        return {};
    }
    // The driver's text follows a colon only when it is not empty, so the message never ends in a
    // bare ": ".
    const QString error = opened.error().trimmed();
    return Result<>::failure(
        QStringLiteral("cannot reach the plant database (server %1, database %2)%3")
            .arg(plant.value().server, plant.value().database,
                 error.isEmpty() ? QString() : QStringLiteral(": ") + error));
}

Result<Output> make(const Request& request, DbRecordset& rs, const QDateTime& printedAt,
                    const PdfMaker& pdf)
{
    Output output;
    Sheet sheet;
    QByteArray csv;
    qint64 rolls = 0;
    QString what;
    if (request.kind == Request::Kind::Load) {
        const Result<LoadSheet> read =
            ReportQueries::readLoadSheet(rs, request.date, request.truck, request.worker);
        if (!read.ok())
            return Result<Output>::failure(read);
        const LoadSheet& load = read.value();
        sheet = loadSheetLayout(load, printedAt);
        // CSV bytes are built only when a CSV file is asked for; otherwise `csv` stays empty and
        // unused.
        if (!request.csvFile.isEmpty())
            csv = loadSheetCsv(load);
        rolls = load.total.rolls;
        what = QStringLiteral("truck %1 on %2").arg(request.truck, request.date);
        if (!request.worker.isEmpty())
            what += QStringLiteral(", worker %1").arg(request.worker);
    } else {
        const Result<DayTotals> read = ReportQueries::readDayTotals(rs, request.date);
        if (!read.ok())
            return Result<Output>::failure(read);
        const DayTotals& day = read.value();
        sheet = dayTotalsLayout(day, printedAt);
        if (!request.csvFile.isEmpty())
            csv = dayTotalsCsv(day);
        rolls = day.grand.rolls;
        what = QStringLiteral("work date %1").arg(request.date);
    }

    output.sheet = sheet;
    // Text is returned only when nothing else is asked for. `--print` alone takes the path below:
    // a summary line and no files, with the sheet passed on in `output.sheet`.
    if (request.pdfFile.isEmpty() && request.csvFile.isEmpty() && !request.print) {
        output.text = sheetText(sheet);
        return output;
    }
    if (!request.pdfFile.isEmpty())
        output.files.append({request.pdfFile, pdf(sheet)});
    if (!request.csvFile.isEmpty())
        output.files.append({request.csvFile, csv});
    // With `rolls` at 1, 12 or 0 this gives "truck 7 on 2024/03/01: 1 roll", "...: 12 rolls" or
    // "...: no rolls".
    output.text = rolls == 1 ? QStringLiteral("%1: 1 roll\n").arg(what)
                  : rolls    ? QStringLiteral("%1: %2 rolls\n").arg(what).arg(rolls)
                             : QStringLiteral("%1: no rolls\n").arg(what);
    // The "wrote" lines are composed before anything is written.
    for (const auto& [file, bytes] : output.files)
        output.text += QStringLiteral("wrote %1\n").arg(file);
    return output;
}

Result<> writeFiles(const Output& output)
{
    for (const auto& [file, bytes] : output.files) {
        // Stops at the first failure: earlier files stay replaced, and later ones are not
        // attempted.
        if (const Result<> written = atomicReplace(file, bytes, 0644, false); !written.ok())
            return written;
    }
    return {};
}

} // namespace ReportCommand
