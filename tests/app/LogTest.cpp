// One log line per box: line breaks and backslashes in a box's text are
// escaped, so a line of the log is always one whole message.
#include "base/Log.h"
#include "base/MessageBox.h"

#include <gtest/gtest.h>

namespace
{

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

TEST(StationLog, ABoxIsOneLineWithIconTitleAndText)
{
    const Message box{QStringLiteral("First\r\nSecond"), MsgIcon::Critical,
                      QStringLiteral("Server Error")};
    EXPECT_EQ(
        messageLogLine(box),
        QStringLiteral("message icon=critical title=\"Server Error\" text=\"First\\r\\nSecond\""));
}

} // namespace
