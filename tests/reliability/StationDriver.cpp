// rollcheck-station-driver: the real station (start-up, window, event loop) on
// the offscreen screen, steered line by line from standard input as an
// operator would steer it, so tests can run several stations as separate
// processes on one database, kill them, and starve them of their disk.
//
//   rollcheck-station-driver [--busy-timeout-ms N]
//
// Commands (arguments percent-encoded UTF-8):
//   worker CODE   a team-group button, then the worker's cell in the roster
//   truck TEXT    the truck number typed into the truck field, then Enter
//   scan ROLL     the scanner types the roll into the open roll field, then Enter
//   ok | cancel   the OK or Cancel button of the load
//   count         the count label
//   screen        what the operator reads: work date and shift, worker, both
//                 rolls' values, the last merge roll, the count (fields
//                 joined by '|', one reply line)
//   team N        the team-group button N (1..4) alone: the roster is loaded
//   roster        the roster grid's cells as shown (joined by '|')
//   page          the roster's forward page button
//   exit PW       double touch on the shift label, PW on the keypad, the Exit button
//   fault N       raises error N outside every handler, as a fault of the
//                 program would reach the event loop's edge (no reply)
// One reply line per command: "accepted" when no box was shown, else "box"
// and the names of the boxes shown (W2, V3, ... as the plant numbers them;
// "other" for a box no name is known for). "ready" once the station is up.
// Every box is also logged on standard error by the station itself.
#include "app/StationApplication.h"
#include "app/StationMain.h"
#include "base/MessageBox.h"
#include "base/StationError.h"
#include "db/SqliteDialect.h"
#include "rules/RollMessages.h"
#include "station/FunctionButtons.h"
#include "station/Keypad.h"
#include "station/RollChecking.h"
#include "station/Station.h"
#include "station/WorkerRoster.h"
#include "ui/StationForm.h"

#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <cstdio>
#include <unistd.h>

namespace
{

// Logs (through MessageBox::show) and is dismissed at once; remembers the
// boxes of the command in progress.
class DismissingMessageBox : public MessageBox
{
public:
    QList<Message> shown;

protected:
    void present(const Message& message) override { shown << message; }
};

DismissingMessageBox* g_boxes = nullptr;
QByteArray g_pending;

QString boxName(const Message& m)
{
    using namespace RollMessages;
    const std::pair<const char*, Message> known[] = {
        {"B1", noBaseRoll()},           {"V1", noRollNumber()},        {"V2", sameRollTwice()},
        {"S1", existenceQueryFailed()}, {"S2", detailQueryFailed()},   {"V3", rollNotFound()},
        {"V4", alreadyShipped()},       {"V5", alreadyMerged()},       {"V6", notInspected()},
        {"V7", lotDiffers()},           {"W1", registerQueryFailed()}, {"W2", alreadyRecorded()},
        {"W3", insertFailed()},         {"W4", deleteFailed()},        {"M1", codesDiffer()},
        {"M2", loopLengthsDiffer()},
    };
    for (const auto& [name, message] : known)
        if (message.text == m.text)
            return QString::fromLatin1(name);
    return QStringLiteral("other");
}

void reply(const QString& line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

// A reply is one line: a caption's line breaks are written as "\n".
QString oneLine(QString text)
{
    return text.replace(u'\\', QStringLiteral("\\\\")).replace(u'\n', QStringLiteral("\\n"));
}

// The roll field a scan goes to: the one the load has open.
QLineEdit* openRollField(StationForm& form)
{
    for (int i : {0, 1})
        if (form.TXTMEG_BARCODE(i)->isEnabled() && form.TXTMEG_BARCODE(i)->isVisibleTo(&form))
            return form.TXTMEG_BARCODE(i);
    return nullptr;
}

void typeAndEnter(QLineEdit* field, const QString& text)
{
    field->setFocus();
    // One key event per character, carrying it, as a scanner in keyboard mode sends it.
    for (const QChar c : text) {
        const bool ascii = c.unicode() > 0x20 && c.unicode() < 0x7f;
        QTest::sendKeyEvent(QTest::Click, field,
                            ascii ? Qt::Key(c.toUpper().unicode()) : Qt::Key_unknown, QString(c),
                            Qt::NoModifier);
    }
    QTest::keyClick(field, Qt::Key_Return);
}

QString run(Station& station, const QString& verb, const QString& arg)
{
    StationForm& form = station.form();
    if (verb == QLatin1String("worker")) {
        form.BTN_S(1)->click();
        for (int col = 1; col <= 16; col += 2)
            for (int row = 1; row <= 5; ++row)
                if (form.SS2()->cellText(col, row).trimmed() == arg) {
                    station.workers().SS2_Click(col + 1, row);
                    return {};
                }
        return QStringLiteral("no-such-worker");
    }
    if (verb == QLatin1String("truck")) {
        if (!form.TXTTRUCK_NO()->isEnabled())
            return QStringLiteral("closed");
        typeAndEnter(form.TXTTRUCK_NO(), arg);
        return {};
    }
    if (verb == QLatin1String("scan")) {
        QLineEdit* field = openRollField(form);
        if (!field)
            return QStringLiteral("closed");
        typeAndEnter(field, arg);
        return {};
    }
    if (verb == QLatin1String("ok")) {
        form.CmdMer_OK()->click();
        return {};
    }
    if (verb == QLatin1String("cancel")) {
        form.CmdMer_Cancel()->click();
        return {};
    }
    if (verb == QLatin1String("count"))
        return QStringLiteral("count ") + form.LBLROLL1()->text();
    if (verb == QLatin1String("screen")) {
        QStringList shown = {form.LBLDATE1()->text(), form.LBLDN()->text(),
                             form.LBLWORKER()->text()};
        for (int n = 8; n <= 19; ++n)
            shown << form.LBLSTD(n)->text();
        for (int i : {0, 1})
            shown << form.LblLL_F(i)->text() << form.LblLL_B(i)->text() << form.LblLL_T(i)->text();
        for (int n = 8; n <= 19; ++n)
            shown << form.LBLMRG(n)->text();
        shown << form.Rev_barcode()->text() << form.LBLROLL1()->text();
        return QStringLiteral("screen ") + oneLine(shown.join(u'|'));
    }
    if (verb == QLatin1String("team")) {
        form.BTN_S(qBound(1, arg.toInt(), 4))->click();
        return {};
    }
    if (verb == QLatin1String("page")) {
        form.cmdMOVE(0)->click();
        return {};
    }
    if (verb == QLatin1String("roster")) {
        QStringList cells;
        for (int col = 1; col <= 16; ++col)
            for (int row = 1; row <= 5; ++row)
                cells << form.SS2()->cellText(col, row);
        return QStringLiteral("roster ") + oneLine(cells.join(u'|'));
    }
    if (verb == QLatin1String("exit")) {
        station.buttons().LBL_DblClick();
        for (const QChar c : arg)
            if (c.isDigit())
                station.keypad().BTN_NUM_Click(qint16(c.digitValue()));
        form.cmdEXIT()->click(); // the right password ends the program here
        return QStringLiteral("still-running");
    }
    if (verb == QLatin1String("fault"))
        throw StationError(arg.toInt(), QStringLiteral("a fault outside the handlers"));
    return QStringLiteral("unknown-command");
}

void readCommands(Station& station)
{
    char buffer[4096];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) {
        // The test hung up: leave as a closed window would.
        station.Form_Unload();
        return;
    }
    g_pending.append(buffer, n);
    qsizetype end;
    while ((end = g_pending.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(g_pending.left(end));
        g_pending.remove(0, end + 1);
        const qsizetype space = line.indexOf(u' ');
        const QString verb = space < 0 ? line : line.left(space);
        const QString arg =
            space < 0 ? QString() : QUrl::fromPercentEncoding(line.mid(space + 1).toUtf8());
        g_boxes->shown.clear();
        const QString outcome = run(station, verb, arg);
        QStringList names;
        for (const Message& m : g_boxes->shown)
            names << boxName(m);
        if (!outcome.isEmpty())
            reply(outcome +
                  (names.isEmpty() ? QString() : QStringLiteral(" box ") + names.join(u' ')));
        else
            reply(names.isEmpty() ? QStringLiteral("accepted")
                                  : QStringLiteral("box ") + names.join(u' '));
    }
}

void started(Station& station)
{
    auto* notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &station);
    QObject::connect(notifier, &QSocketNotifier::activated, &station,
                     [&station] { readCommands(station); });
    reply(QStringLiteral("ready"));
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (qstrcmp(argv[i], "--busy-timeout-ms") == 0)
            sqlitedialect::setBusyTimeoutMs(QByteArray(argv[i + 1]).toInt());

    // One 1024 x 768 offscreen screen, as the kiosk has.
    QTemporaryDir screenDir;
    const QString screenConfig = screenDir.filePath(QStringLiteral("screen.json"));
    QFile json(screenConfig);
    if (json.open(QIODevice::WriteOnly))
        json.write(
            R"({"screens":[{"name":"station","x":0,"y":0,"width":1024,"height":768,"logicalDpi":96,"logicalWidth":1024,"logicalHeight":768}]})");
    json.close();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screenConfig).toUtf8());

    StationApplication app(argc, argv);
    DismissingMessageBox boxes;
    g_boxes = &boxes;
    const int status = runStation(app, boxes, started);
    std::fflush(stdout);
    return status;
}
