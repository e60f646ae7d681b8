// rollcheck-report: the dispatch paperwork from the station's check table.
//
//   rollcheck-report load --date YYYY/MM/DD --truck TEXT [--worker CODE] [--pdf FILE] [--csv FILE]
//                         [--print [QUEUE]]
//   rollcheck-report day --date YYYY/MM/DD [--pdf FILE] [--csv FILE]
//   rollcheck-report --version
//
// Reads the plant database the station's configuration file names, through
// the station's database components; never writes to it. Status 0 on
// success, 1 with a message on standard error otherwise.
#include "RollcheckVersion.h"
#include "base/StationError.h"
#include "config/ConfigFile.h"
#include "config/StationSettings.h"
#include "db/DbRecordset.h"
#include "db/DbSession.h"
#include "faces/StationFaces.h"
#include "print/SheetPdf.h"
#include "printing/SheetPrinter.h"
#include "report/ReportCommand.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <cstdio>
#include <memory>

namespace
{

int fail(const QString& text, bool withUsage = false)
{
    std::fprintf(stderr, "rollcheck-report: %s\n", text.toLocal8Bit().constData());
    if (withUsage)
        std::fputs(ReportCommand::usage().toLocal8Bit().constData(), stderr);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && qstrcmp(argv[1], "--version") == 0) {
        std::printf("rollcheck-report %s\n", ROLLCHECK_VERSION);
        return 0;
    }
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    if (args.size() == 1 && (args[0] == u"--help" || args[0] == u"-h")) {
        std::fputs(ReportCommand::usage().toLocal8Bit().constData(), stdout);
        return 0;
    }
    const Result<ReportCommand::Request> parsed = ReportCommand::parse(args);
    if (!parsed.ok())
        return fail(parsed.error(), true);
    const ReportCommand::Request& request = parsed.value();

    // A PDF or a printed sheet is drawn with the station's faces, on no screen at all.
    std::unique_ptr<QCoreApplication> app;
    if (!request.pdfFile.isEmpty() || request.print) {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        addStationFaces();
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }

    // Every failure is told the same way, also the error that ends the
    // program (a connection lost while the sheet is read).
    try {
        DbSession session;
        if (const Result<> opened = ReportCommand::openSession(session, request.configDir);
            !opened.ok())
            return fail(opened.error());
        DbRecordset rs;
        rs.SetConnection(session.Connection());
        const Result<ReportCommand::Output> made =
            ReportCommand::make(request, rs, QDateTime::currentDateTime(), sheetPdf);
        if (!made.ok())
            return fail(made.error());
        if (const Result<> written = ReportCommand::writeFiles(made.value()); !written.ok())
            return fail(written.error());
        QString said = made.value().text;
        if (request.print) {
            // The queue the station prints on, unless one is named.
            const QString dir = request.configDir.isEmpty() ? GetSystemDir() : request.configDir;
            const QString settingsPath =
                QDir(dir).filePath(QLatin1StringView(StationSettingsFileName));
            const PrintSettings settings = ReadPrintSettingsFrom(settingsPath);
            const PrintTarget target{request.printQueue.isEmpty() ? settings.printer
                                                                  : request.printQueue,
                                     settings.copies};
            if (target.queue.isEmpty())
                return fail(QStringLiteral("--print names no queue, and %1 sets no [print] printer")
                                .arg(settingsPath));
            if (const Result<> printed = printSheet(made.value().sheet, target); !printed.ok())
                return fail(QStringLiteral("the sheet was not printed: ") + printed.error());
            said += QStringLiteral("printed on queue %1\n").arg(target.queue);
        }
        std::fputs(said.toUtf8().constData(), stdout);
    } catch (const StationError& error) {
        return fail(error.message());
    }
    return 0;
}
