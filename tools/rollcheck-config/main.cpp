// rollcheck-config: the administrator's tool for the station's scrambled
// configuration file.
//
//   rollcheck-config write --dir DIR --server S --login L --database D [--exit-password-file F]
//   rollcheck-config show --dir DIR
//   rollcheck-config check [--dir DIR]
//
// The login password comes from the first line of standard input, never from
// the command line (where every user of the machine could read it). The exit
// password comes from the first line of file F, or with F = "-" from the
// second line of standard input.
#include "RollcheckVersion.h"
#include "base/CommandLine.h"
#include "base/StationError.h"
#include "config/ConfigFile.h"
#include "config/ConfigWriter.h"
#include "config/PlantSession.h"
#include "db/DataSourceRegistration.h"
#include "preflight/PlantCheck.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace
{

// Exit statuses: 2 for a bad command line, which also prints the usage on standard error, 1 for
// any other failure, 0 for success.
constexpr int UsageError = 2;
constexpr int Failure = 1;

// Printed on standard error after a usage error, and on standard output for --help or -h.
const char Usage[] =
    "usage: rollcheck-config write --dir DIR --server S --login L --database D"
    " [--exit-password-file F]\n"
    "       rollcheck-config show --dir DIR\n"
    "       rollcheck-config check [--dir DIR]\n"
    "       rollcheck-config register [--dir DIR]\n"
    "       rollcheck-config --version\n"
    "\n"
    "write  writes DIR/TALVIX_VIET.DAT (mode 0600). The login password is read from the\n"
    "       first line of standard input. The exit password, if given, is the first line\n"
    "       of F, or the second line of standard input when F is \"-\"; it is typed on\n"
    "       the station's keypad, so it may hold only A to Z, 0 to 9, \"-\" and \".\".\n"
    "show   prints the fields of DIR/TALVIX_VIET.DAT with the passwords masked.\n"
    "check  reads DIR/TALVIX_VIET.DAT as the station does (DIR: the station's, /etc unless\n"
    "       STATION_SYSTEM_DIR names another), connects, and checks the server's clock, the\n"
    "       tables and columns, the check table's unique index and every statement the\n"
    "       station runs (writes rolled back); one line per item, status 1 if any FAILED.\n"
    "register  writes the report tools' data source TALVIX_VIET (odbc.ini, and the server's\n"
    "       alias in freetds.conf) from DIR/TALVIX_VIET.DAT and rollcheck.ini, as the station\n"
    "       does at its start; run as root where the station's user may not write them.\n";

void err(const QString& text)
{
    std::fprintf(stderr, "rollcheck-config: %s\n", text.toLocal8Bit().constData());
}

int usageError(const QString& text)
{
    err(text);
    std::fputs(Usage, stderr);
    return UsageError;
}

// Drops a trailing carriage return, so CRLF input gives the same text as LF: "abc\r" becomes
// "abc". The newline itself is already gone, removed by getline or by the caller cutting at it.
QString stripLineEnd(std::string line)
{
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromLocal8Bit(line.data(), qsizetype(line.size()));
}

// One line of standard input; on a terminal, prompted and not echoed.
std::optional<QString> readSecretLine(const char* prompt)
{
    // Only a terminal gets the prompt and the echo change; piped input is read as it is.
    const bool terminal = isatty(STDIN_FILENO);
    termios saved{};
    if (terminal) {
        std::fprintf(stderr, "%s", prompt);
        // The saved settings are put back below, whether or not a line was read.
        tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        // With TCSAFLUSH, input that was typed before the prompt and not yet read is discarded.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    // got is false only when nothing at all could be read. An empty line still counts, as an empty
    // password, and a last line without a newline counts too.
    const bool got = bool(std::getline(std::cin, line)) || !line.empty();
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        // Replaces the newline of the Enter key, which was not echoed.
        std::fputc('\n', stderr);
    }
    if (!got)
        return std::nullopt;
    return stripLineEnd(line);
}

// Options as --name VALUE or --name=VALUE, or what is wrong with them. The
// password is never an option: a command line is seen by every user of the
// machine.
Result<QMap<QString, QString>> optionsOf(const QStringList& args, const QStringList& known)
{
    // Every argument is checked before parsing, so --password, in either form and in any place, is
    // a usage error.
    for (const QString& arg : args) {
        if (arg == QLatin1StringView("--password") ||
            arg.startsWith(QLatin1StringView("--password=")))
            return Result<QMap<QString, QString>>::failure(QStringLiteral(
                "the password is read from standard input, never from the command line"));
    }
    return parseOptions(args, known);
}

QString configPath(const QString& dir)
{
    QString folder = dir;
    // Trailing slashes are dropped but a lone "/" is kept: "/etc//" gives "/etc/" +
    // ConfigFileName, and "/" gives "/" + ConfigFileName rather than "//".
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    return (folder == QLatin1StringView("/") ? QString() : folder) + u'/' +
           QLatin1StringView(ConfigFileName);
}

// Steps run in order: options, folder, login password, exit password, layout, file. Nothing is
// written unless every step succeeds.
int write(const QStringList& args)
{
    const QStringList known = {"--dir", "--server", "--login", "--database",
                               "--exit-password-file"};
    const Result<QMap<QString, QString>> parsed = optionsOf(args, known);
    if (!parsed.ok())
        return usageError(parsed.error());
    const QMap<QString, QString>& opts = parsed.value();
    // --exit-password-file is optional; the four options checked here are required.
    for (const char* required : {"--dir", "--server", "--login", "--database"}) {
        if (!opts.contains(QLatin1StringView(required)))
            return usageError(QStringLiteral("write needs %1").arg(QLatin1StringView(required)));
    }
    const QString dir = opts.value("--dir");
    // Checked before any prompt, so no password is typed for a folder that does not exist.
    if (!QFileInfo(dir).isDir()) {
        err(QStringLiteral("%1 is not a folder").arg(dir));
        return Failure;
    }

    ConfigRecord record;
    record.server = opts.value("--server");
    record.login = opts.value("--login");
    record.database = opts.value("--database");
    // This read comes first, so with --exit-password-file - the exit password is the second line
    // of standard input.
    const std::optional<QString> password = readSecretLine("Login password: ");
    if (!password) {
        err(QStringLiteral(
            "no password on standard input (an empty line gives an empty password)"));
        return Failure;
    }
    record.password = *password;

    // Without the option, record.exitPassword is left as ConfigRecord sets it.
    if (opts.contains("--exit-password-file")) {
        const QString source = opts.value("--exit-password-file");
        std::optional<QString> exitPassword;
        if (source == QLatin1StringView("-")) {
            exitPassword = readSecretLine("Exit password: ");
        } else {
            QFile file(source);
            if (!file.open(QIODevice::ReadOnly)) {
                err(QStringLiteral("cannot read %1: %2").arg(source, file.errorString()));
                return Failure;
            }
            // Only the text before the first newline is used, with any carriage return removed; a
            // file without a newline is used whole, and an empty file gives an empty password,
            // which is refused below.
            const QByteArray content = file.readAll();
            const qsizetype end = content.indexOf('\n');
            exitPassword = stripLineEnd(content.left(end < 0 ? content.size() : end).toStdString());
        }
        // Only the standard-input branch can leave this empty.
        if (!exitPassword) {
            err(QStringLiteral("no exit password on standard input"));
            return Failure;
        }
        // An empty one would leave the default in force, the one README prints.
        if (exitPassword->isEmpty()) {
            err(QStringLiteral("the exit password in %1 is empty: the station would keep its "
                               "default, which anyone who reads README knows")
                    .arg(source == QLatin1StringView("-") ? QStringLiteral("standard input")
                                                          : source));
            return Failure;
        }
        record.exitPassword = *exitPassword;
    }

    const QString path = configPath(dir);
    // If LayOutConfigFile refuses the record, its reason is reported with the path, and nothing is
    // written.
    const Result<QByteArray> text = LayOutConfigFile(record);
    if (!text.ok()) {
        err(QStringLiteral("%1 not written: %2").arg(path, text.error()));
        return Failure;
    }
    if (const Result<> written = WriteConfigFile(path, text.value()); !written.ok()) {
        err(written.error());
        return Failure;
    }
    std::printf("wrote %s\n", path.toLocal8Bit().constData());
    return 0;
}

int show(const QStringList& args)
{
    // show accepts --dir only, and needs it.
    const Result<QMap<QString, QString>> parsed = optionsOf(args, {"--dir"});
    if (!parsed.ok())
        return usageError(parsed.error());
    if (!parsed.value().contains("--dir"))
        return usageError(QStringLiteral("show needs --dir"));
    const QString path = configPath(parsed.value().value("--dir"));
    const Result<QString> record = ReadConfigRecordFrom(path);
    if (!record.ok()) {
        err(QStringLiteral("%1: %2").arg(path, record.error()));
        return Failure;
    }
    QStringList fields;
    // The five fields are taken by number; the output below shows them in the order server, login,
    // password, database, exit password.
    for (int n = 1; n <= 5; ++n)
        fields << CutConfigField(record.value(), n);
    // Any non-empty secret prints as eight stars, whatever its length.
    const auto masked = [](const QString& secret) {
        return secret.isEmpty() ? QStringLiteral("(empty)") : QStringLiteral("********");
    };
    // An empty exit password is reported as not set, not as "(empty)".
    const QString exitPassword = fields[4].isEmpty()
                                     ? QStringLiteral("(not set: the station's default applies)")
                                     : masked(fields[4]);
    const QString out =
        QStringLiteral("file:          %1\n"
                       "server:        %2\n"
                       "login:         %3\n"
                       "password:      %4\n"
                       "database:      %5\n"
                       "exit password: %6\n")
            .arg(path, fields[0], fields[1], masked(fields[2]), fields[3], exitPassword);
    std::fputs(out.toLocal8Bit().constData(), stdout);
    return 0;
}

// The configuration file --dir names, else the station's own.
Result<QString> stationConfigPath(const QStringList& args)
{
    // Used by both check and register; a bad option is passed on as a failure that carries the
    // parse error.
    const Result<QMap<QString, QString>> parsed = optionsOf(args, {"--dir"});
    if (!parsed.ok())
        return Result<QString>::failure(parsed);
    const QMap<QString, QString>& opts = parsed.value();
    // Without --dir, ConfigFilePath() gives the station's own file.
    return opts.contains("--dir") ? configPath(opts.value("--dir")) : ConfigFilePath();
}

// The report tools' data source, as the station writes it at its start: run
// as root, this writes what a station that is not root may not.
int registerDataSource(const QStringList& args)
{
    // A bad option is a usage error (status 2); a file that cannot be read is a failure (status
    // 1).
    const Result<QString> chosen = stationConfigPath(args);
    if (!chosen.ok())
        return usageError(chosen.error());
    const QString& path = chosen.value();
    const Result<PlantDatabase> plant = ReadPlantDatabase(path);
    if (!plant.ok()) {
        err(QStringLiteral("%1: %2").arg(path, plant.error()));
        return Failure;
    }
    const Result<QStringList> written = RegisterDataSourceOf(plant.value());
    if (!written) {
        err(QStringLiteral("data source TALVIX_VIET: %1").arg(written.error()));
        return Failure;
    }
    // On success, the names of what was written are printed on one line, joined by commas.
    std::printf("data source TALVIX_VIET: %s\n",
                written.value().join(QStringLiteral(", ")).toLocal8Bit().constData());
    return 0;
}

int check(const QStringList& args)
{
    const Result<QString> chosen = stationConfigPath(args);
    if (!chosen.ok())
        return usageError(chosen.error());
    const QString& path = chosen.value();
    // Each line is printed and flushed as soon as it comes, so progress shows and the lines
    // already printed survive an abort.
    PlantCheck plant([](const CheckLine& line) {
        std::printf("%s\n", checkLineText(line).toLocal8Bit().constData());
        std::fflush(stdout);
    });
    try {
        // run returns false when any item failed, which gives status 1.
        return plant.run(path) ? 0 : Failure;
    } catch (const StationError& e) {
        // The connection went away in the middle of the check.
        std::printf("%s\n",
                    checkLineText({false, QStringLiteral("connection"),
                                   QStringLiteral("lost during the check: %1").arg(e.message())})
                        .toLocal8Bit()
                        .constData());
        return Failure;
    }
}

} // namespace

int main(int argc, char** argv)
{
    // --version is handled only as the sole argument, before any Qt application exists.
    if (argc == 2 && std::string(argv[1]) == "--version") {
        std::printf("rollcheck-config %s\n", ROLLCHECK_VERSION);
        return 0;
    }
    // The database drivers are Qt plug-ins, found through the application.
    QCoreApplication app(argc, argv);
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    if (args.isEmpty())
        return usageError(QStringLiteral("no command given"));
    // The first argument names the command; the rest are passed to that command's option parsing.
    const QString command = args.takeFirst();
    if (command == QLatin1StringView("write"))
        return write(args);
    if (command == QLatin1StringView("show"))
        return show(args);
    if (command == QLatin1StringView("check"))
        return check(args);
    if (command == QLatin1StringView("register"))
        return registerDataSource(args);
    // Help goes to standard output with status 0, unlike the usage shown after an error.
    if (command == QLatin1StringView("--help") || command == QLatin1StringView("-h")) {
        std::fputs(Usage, stdout);
        return 0;
    }
    return usageError(QStringLiteral("unknown command '%1'").arg(command));
}
