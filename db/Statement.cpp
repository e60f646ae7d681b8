/*
 * A statement is a shape, its fixed texts, plus the values that go between them. text() writes
 * each value as a quoted literal between consecutive fixed texts. Shapes compare first by shared
 * list data, then by content.
 */
#include "db/Statement.h"

#include "db/SqlText.h"

StatementShape::StatementShape(const QString& text) : fixedTexts_{text}
{
}

StatementShape::StatementShape(std::initializer_list<QString> fixedTexts) : fixedTexts_(fixedTexts)
{
}

bool StatementShape::operator==(const StatementShape& other) const
{
    // Copies of one shape share their list data, so equal pointers settle equality without
    // comparing any text.
    return fixedTexts_.constData() == other.fixedTexts_.constData() ||
           fixedTexts_ == other.fixedTexts_;
}

Statement::Statement(const QString& text) : shape_(text)
{
}

Statement::Statement(const StatementShape& shape, QStringList values)
    : shape_(shape), values_(std::move(values))
{
}

QString Statement::text() const
{
    const QStringList& fixed = shape_.fixedTexts();
    // A plain text with no values comes back as it is, with nothing built.
    if (values_.isEmpty() && fixed.size() == 1)
        return fixed.first();
    QString text;
    qsizetype size = 0;
    for (const QString& part : fixed)
        size += part.size();
    for (const QString& value : values_)
        size += value.size() + 2;
    text.reserve(size);
    for (qsizetype i = 0; i < fixed.size(); ++i) {
        text += fixed[i];
        if (i + 1 < fixed.size()) {
            text += u'\'';
            // value(i) gives the empty text when there are fewer values than places.
            text += sqlQuoted(values_.value(i));
            text += u'\'';
        }
    }
    return text;
}
