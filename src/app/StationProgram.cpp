#include "app/StationProgram.h"

#include "base/Log.h"
#include "base/MessageBox.h"
#include "config/ConfigFile.h"
#include "config/PlantSession.h"
#include "config/StationSettings.h"
#include "db/DbRecordset.h"
#include "db/DbSession.h"
#include "db/ServerClockReader.h"
#include "db/ServerDate.h"
#include "printing/LoadSheetPrinting.h"
#include "rules/ShiftRules.h"
#include "station/StartupTexts.h"
#include "ui/StationForm.h"

#include <QDate>
#include <QDir>
#include <QStandardPaths>
#include <QTimer>

using namespace StartupTexts;

StationProgram::StationProgram(MessageBox& messages, QObject* parent) : Station(messages, parent)
{
}

StationProgram::~StationProgram()
{
    // The sheets asked for go out first, and the clock's reading ends (a
    // read under way is waited for); the handlers and the form refer to
    // QueryRs and the session: they go next.
    printing_.reset();
    clockReader_.reset();
    releaseHandlers();
    printRs_.reset();
    QueryRs_.reset();
    session_.reset();
}

QString StationProgram::lockFilePath() const
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return QDir(dir).filePath(QStringLiteral("rollcheck.lock"));
}

void StationProgram::Form_Load()
{
    // 1. Only one station program per workstation and user session.
    instanceLock_ = std::make_unique<QLockFile>(lockFilePath());
    instanceLock_->setStaleLockTime(0);
    if (!instanceLock_->tryLock(0)) {
        instanceLock_.reset();
        messages().show(
            {bilingual(kAlreadyRunningKo, kAlreadyRunningEn), MsgIcon::Information, kTitleWarning});
        endProgram(1);
        return;
    }

    // 2. The database session from the configuration file.
    if (!OpenDatabaseSession())
        return;

    // Steps 3 to 5 trap no error of their own: one stops the program with its report.
    const bool set = runTrapped(
        [this] {
            // 3. The form's query object, bound to the session's connection.
            QueryRs_ = std::make_unique<DbRecordset>();
            QueryRs_->SetConnection(session_->Connection());
            StationSetup setup{*QueryRs_, [this] { return GetServerDateTime(*session_); },
                               configurationOrEnd(ReadExitPassword()), ReadSoundSettings()};
            setup.clockReader = clockReader_.get();
            setUpPrinting(setup);
            createHandlers(setup);

            // 4. The data source and server alias for the plant's report tools.
            configurationOrEnd(RegisterDataSource());

            // 5. Panels to their working places, the idle panel in front, the first date caption.
            placeAtStartup(workDateCaption(QDate::currentDate()));
        },
        this);
    if (!set)
        return;
    // A setting the station could not take is named with what it uses instead.
    for (const QString& problem : StationSettingsProblems(StationSettingsPath()))
        stationLog(QStringLiteral("settings: rollcheck.ini: ") + problem);
    stationLog(QStringLiteral("started"));
}

void StationProgram::setUpPrinting(StationSetup& setup)
{
    const PrintSettings print = ReadPrintSettingsFrom(StationSettingsPath());
    if (print.printer.isEmpty())
        return;
    stationLog(QStringLiteral("print: load sheets at OK go to queue %1 (copies: %2)")
                   .arg(print.printer)
                   .arg(print.copies));
    // Its own query object: the sheet is read between two scans, never inside one.
    printRs_ = std::make_unique<DbRecordset>();
    printRs_->SetConnection(session_->Connection());
    printing_ =
        std::make_unique<LoadSheetPrinting>(PrintTarget{print.printer, print.copies}, *printRs_,
                                            [] { return QDateTime::currentDateTime(); });
    // The operator is never held up by the printer: a sheet that does not come
    // out is logged and noted on the screen until the next one does.
    connect(printing_.get(), &LoadSheetPrinting::printed, this,
            [this](const QString& what, const QString& queue) {
                stationLog(
                    QStringLiteral("print: load sheet of %1 sent to queue %2").arg(what, queue));
                form().LBL_PRINT_NOTE()->hide();
            });
    connect(printing_.get(), &LoadSheetPrinting::failed, this,
            [this](const QString& what, const QString& why) {
                stationLog(QStringLiteral("print: load sheet of %1 not printed: %2")
                               .arg(what, escapeForLog(why)),
                           LogPriority::Warning);
                form().LBL_PRINT_NOTE()->show();
            });
    setup.loadConfirmed = [printing = printing_.get()](const LoadKey& load) {
        printing->print(load.checkDate, load.truck, load.workerCode);
    };
}

void StationProgram::setOdbcConnectionForBench(const QString& connectionString)
{
    benchOdbcConnection_ = connectionString;
}

bool StationProgram::OpenDatabaseSession()
{
    session_ = std::make_unique<DbSession>();
    // A session that cannot be opened is a failed initialisation: a station
    // that comes up without its database would only refuse every scan.
    const auto failed = [this](const QString& why, int status) {
        stationLog(QStringLiteral("initialisation failed: %1").arg(escapeForLog(why)),
                   LogPriority::Error);
        messages().show(
            {kInitFailedFirst + u'\n' + kInitFailedSecond, MsgIcon::Exclamation, kTitleError});
        endProgram(status);
        return false;
    };
    // How the session is opened; the clock's own connection is opened the same way.
    ServerClockReader::OpenSession open;
    if (!benchOdbcConnection_.isEmpty()) {
        open = [connection = benchOdbcConnection_](DbSession& session) {
            return session.ConnectOdbc(connection);
        };
    } else {
        // Without a configuration it can use the station cannot start however
        // often it is started: it says so and ends with a status of its own,
        // which the kiosk's unit does not restart.
        const QString path = ConfigFilePath();
        const Result<PlantDatabase> plant = ReadPlantDatabase(path);
        QString unusable;
        if (!plant.ok())
            unusable = plant.error();
        else if (plant.value().server.isEmpty() || plant.value().database.isEmpty())
            unusable = QStringLiteral("%1 names no server or no database").arg(path);
        if (!unusable.isEmpty()) {
            failed(unusable, kNoConfigurationStatus);
            stationLog(QStringLiteral("ended: no configuration the station can use in %1; write "
                                      "it with rollcheck-config write, give it to the station's "
                                      "user and check it with rollcheck-config check (status %2: "
                                      "not started again until then)")
                           .arg(path)
                           .arg(kNoConfigurationStatus),
                       LogPriority::Error);
            return false;
        }
        open = [plant = plant.value()](DbSession& session) {
            return OpenPlantSession(session, plant);
        };
    }
    // A server out of reach may come back: status 1, and the unit tries again.
    if (const Result<> opened = open(*session_); !opened.ok())
        return failed(opened.error(), 1);
    // The embedded engine's GETDATE() is this machine's clock, no round trip:
    // its tick reads it itself. A server's is read off the screen's thread.
    if (!session_->isEmbedded())
        clockReader_ = std::make_unique<ServerClockReader>(open, steadyClock());
    // Support reads in the log what the road to the server leaves open.
    if (!session_->isEmbedded())
        for (const QString& warning : session_->security().warnings())
            stationLog(QStringLiteral("database: ") + warning);
    return true;
}

void StationProgram::showStation()
{
    form().setWindowTitle(applicationTitle());
    form().showStation();
    form().activateWindow();
    // The first showing activates the form, also where no window manager
    // hands out activation (a kiosk display, a virtual X server).
    Form_Activate();
    form().Timer1()->start();
    if (clockReader_)
        clockReader_->start(std::chrono::milliseconds(form().Timer1()->interval()));
}
