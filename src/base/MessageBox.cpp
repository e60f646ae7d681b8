#include "base/MessageBox.h"

#include "base/Log.h"

static int g_openBoxes = 0;

void MessageBox::show(const Message& message)
{
    stationLog(messageLogLine(message), messageLogPriority(message));
    ++g_openBoxes;
    struct Close {
        ~Close() { --g_openBoxes; }
    } close;
    present(message);
}

int MessageBox::openBoxes()
{
    return g_openBoxes;
}

QString applicationTitle()
{
    return QStringLiteral("TALVIX Roll Check");
}

QString bilingual(const QString& first, const QString& second)
{
    return first + QStringLiteral("\r\n\r\n") + second;
}

Message serverErrorBox(const QString& text)
{
    return {text, MsgIcon::Critical, QStringLiteral("Server Error")};
}

Message dataManagementBox(const QString& errorText)
{
    return {errorText, MsgIcon::Exclamation, QStringLiteral("자료 관리")};
}

Message fatalErrorBox(int number, const QString& text)
{
    const QString shown =
        number ? QStringLiteral("Run-time error '%1':\n\n%2").arg(number).arg(text) : text;
    return {shown, MsgIcon::Critical, QString()};
}

static QString iconName(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Critical:
        return QStringLiteral("critical");
    case MsgIcon::Exclamation:
        return QStringLiteral("exclamation");
    case MsgIcon::Information:
        return QStringLiteral("information");
    case MsgIcon::None:
        break;
    }
    return QStringLiteral("none");
}

QString messageLogLine(const Message& message)
{
    const QString title = message.title.isEmpty() ? applicationTitle() : message.title;
    return QStringLiteral("message icon=%1 title=\"%2\" text=\"%3\"")
        .arg(iconName(message.icon), escapeForLog(title), escapeForLog(message.text));
}

LogPriority messageLogPriority(const Message& message)
{
    // A failed write (a roll not recorded) warns; the server's and the
    // program's errors, and every other box with a warning sign (the failed
    // initialisation, a trapped database error), are errors; the operator's
    // answers (a refused roll) are the plant's everyday.
    if (message.icon == MsgIcon::Critical)
        return LogPriority::Error;
    if (message.icon == MsgIcon::Exclamation)
        return message.title == u"Warning" ? LogPriority::Warning : LogPriority::Error;
    return LogPriority::Info;
}
