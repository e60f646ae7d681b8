/*
 * Builds the roster's query and texts: the team's worker query with the team code as its one
 * value, the two-line worker label, and the two bilingual error texts. workerDisplayText strips
 * plain spaces from both ends of the name and code. It writes the label straight into a buffer of
 * the exact size.
 */
#include "rules/RosterText.h"

#include "base/MessageBox.h"
#include "base/PlantText.h"

#include <algorithm>

Statement rosterStatement(const QString& teamCode)
{
    // Fixed lines padded to one width, as the plant's statements are written;
    // the team code is the statement's one value.
    static const StatementShape shape = {
        QStringLiteral("SELECT TEAM_CODE, EMP_CODE, EMP_KNAME                   \r\n"
                       "FROM TCFUSER A                                          \r\n"
                       "WHERE USE_OX = '0' AND TEAM_CODE = "),
        QStringLiteral(" \r\n"
                       "ORDER BY TEAM_CODE, EMP_KNAME"),
    };
    return Statement(shape, {teamCode});
}

namespace
{

QStringView withoutOuterSpaces(QStringView text)
{
    // Only the plain space is removed, not tabs or other whitespace as QString::trimmed would.
    while (!text.isEmpty() && text.front() == u' ')
        text = text.sliced(1);
    while (!text.isEmpty() && text.back() == u' ')
        text.chop(1);
    return text;
}

} // namespace

QString workerDisplayText(const QString& name, const QString& code)
{
    // Built in one piece: a roster load makes one for every worker.
    const QStringView n = withoutOuterSpaces(name);
    const QStringView c = withoutOuterSpaces(code);
    // The size is name plus code plus 4, for CR, LF, "(" and ")". For example, " AB " and "07"
    // give 2 + 2 + 4 = 8 characters, "AB\r\n(07)".
    QString text(n.size() + c.size() + 4, Qt::Uninitialized);
    QChar* out = std::copy(n.begin(), n.end(), text.data());
    // The literal's array includes its terminating zero, which the test skips, so exactly three
    // characters are written.
    for (const char16_t ch : u"\r\n(")
        if (ch)
            *out++ = QChar(ch);
    out = std::copy(c.begin(), c.end(), out);
    *out = u')';
    return text;
}

QString rosterServerErrorText()
{
    // The blanks around each text are part of it and reach bilingual unchanged.
    return bilingual(
        QStringLiteral(" 서버와의 연결이 원활하지 않습니다.  관리자에게 문의 하십시오.     "),
        QStringLiteral(" Server not connected, please contact the administrator     "));
}

QString rosterTooManyText()
{
    return bilingual(
        QStringLiteral("등록된 작업자가 너무 많습니다.  관리자에게 문의 하십시오.     "),
        QStringLiteral("Too many registered workers, please contact the administrator     "));
}
