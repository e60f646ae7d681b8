// One log line per box: line breaks and backslashes in a box's text are
// escaped, so a line of the log is always one whole message.
#include "base/Log.h"
#include "base/MessageBox.h"
#include "tests/app/CapturedLog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Each backslash is doubled and each CR or LF becomes a backslash followed by r or n, so an
// escaped line break cannot be confused with a logged backslash. For example, the text
// \\server\share plus a newline is logged as \\\\server\\share\n, and empty text stays empty.
TEST(StationLog, TextsAreEscapedToOneLine)
{
    const struct {
        QString text;
        QString logged;
    } cases[] = {
        {QString(), QString()},
        {QStringLiteral("Roll 2403010000002 accepted"),
         QStringLiteral("Roll 2403010000002 accepted")},
        {QStringLiteral("등록된 작업자가\r\n\r\nToo many"),
         QStringLiteral("등록된 작업자가\\r\\n\\r\\nToo many")},
        {QStringLiteral("\\\\server\\share\n"), QStringLiteral("\\\\\\\\server\\\\share\\n")},
        {QStringLiteral("\r"), QStringLiteral("\\r")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(escapeForLog(c.text), c.logged) << qPrintable(c.text);
}

// The line names the icon in lower case and quotes the title and the text, with the text escaped
// as in the test above.
TEST(StationLog, ABoxIsOneLineWithIconTitleAndText)
{
    const Message box{QStringLiteral("First\r\nSecond"), MsgIcon::Critical,
                      QStringLiteral("Server Error")};
    EXPECT_EQ(
        messageLogLine(box),
        QStringLiteral("message icon=critical title=\"Server Error\" text=\"First\\r\\nSecond\""));
}

// Both exclamation boxes here log at different priorities, Error for the failed start and Warning
// for the unrecorded roll, so the icon alone does not decide. A box with no icon and an
// information box log as Info.
TEST(StationLog, ABoxIsLoggedAtThePriorityOfWhatItSays)
{
    const struct {
        const char* name;
        Message box;
        LogPriority priority;
    } cases[] = {
        {"server error", serverErrorBox(QStringLiteral("[FreeTDS] link lost")), LogPriority::Error},
        {"fatal end", fatalErrorBox(3001, QStringLiteral("lost")), LogPriority::Error},
        {"trapped database error", dataManagementBox(QStringLiteral("Timeout")),
         LogPriority::Error},
        {"failed initialisation",
         {QStringLiteral("초기화 실패"), MsgIcon::Exclamation, QStringLiteral("에러")},
         LogPriority::Error},
        {"roll not recorded",
         {QStringLiteral("not saved"), MsgIcon::Exclamation, QStringLiteral("Warning")},
         LogPriority::Warning},
        {"roll refused", {QStringLiteral("LOT NO"), MsgIcon::None, QString()}, LogPriority::Info},
        {"second copy",
         {QStringLiteral("running"), MsgIcon::Information, QStringLiteral("Warning")},
         LogPriority::Info},
    };
    for (const auto& c : cases)
        EXPECT_EQ(messageLogPriority(c.box), c.priority) << c.name;
}

TEST(StationLog, LinesCarryTheirPriorityOnlyWhereStandardErrorIsTheJournal)
{
    // systemd names its stream in JOURNAL_STREAM; standard error is that
    // stream only when its device and inode agree. Read once per process:
    // set before the first line.
    CapturedLog log;
    struct stat st {
    };
    ASSERT_EQ(::fstat(STDERR_FILENO, &st), 0);
    // JOURNAL_STREAM is given the device and inode of the capture file itself, written as dev:ino,
    // so standard error counts as the journal.
    qputenv("JOURNAL_STREAM", QByteArray::number(qulonglong(st.st_dev)) + ':' +
                                  QByteArray::number(qulonglong(st.st_ino)));
    ASSERT_TRUE(logGoesToJournal());
    stationLog(QStringLiteral("initialisation failed: no server"), LogPriority::Error);
    stationLog(QStringLiteral("database: roll 1 not recorded"), LogPriority::Warning);
    stationLog(QStringLiteral("started"));
    // Journal lines begin with the syslog level in angle brackets: 3 for error, 4 for warning, and
    // 6 (info) when no priority is given.
    EXPECT_EQ(log.text(), QStringLiteral("<3>initialisation failed: no server\n"
                                         "<4>database: roll 1 not recorded\n<6>started\n"));
}

TEST(StationLog, ATerminalOrAFileGetsThePlainLine)
{
    // The pair 1:1 does not match the capture file's device and inode, so the line goes out
    // without a priority prefix.
    qputenv("JOURNAL_STREAM", "1:1");
    CapturedLog log;
    stationLog(QStringLiteral("initialisation failed: no server"), LogPriority::Error);
    EXPECT_FALSE(logGoesToJournal());
    EXPECT_EQ(log.text(), QStringLiteral("initialisation failed: no server\n"));
}

} // namespace
