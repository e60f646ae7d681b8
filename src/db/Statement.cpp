/*
 * Builds statement shapes and statements, and joins several statements into one. A shape holds the
 * fixed texts around the values, and a Statement pairs a shape with its values. together() glues
 * each statement's first text onto the previous last text with CRLF, so the joined shape still has
 * one text more than the values it carries.
 */
#include "db/Statement.h"

StatementShape::StatementShape(const QString& text) : fixedTexts_{text}
{
}

StatementShape::StatementShape(std::initializer_list<QString> fixedTexts) : fixedTexts_(fixedTexts)
{
}

StatementShape StatementShape::fromTexts(QStringList fixedTexts)
{
    StatementShape shape;
    shape.fixedTexts_ = std::move(fixedTexts);
    return shape;
}

bool StatementShape::operator==(const StatementShape& other) const
{
    // Copies that share one list's data compare equal by pointer alone, without their texts being
    // read.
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

Statement Statement::together(const std::vector<Statement>& statements, const QString& head,
                              const QString& tail)
{
    const QString newLine = QStringLiteral("\r\n");
    QStringList texts;
    QStringList values;
    if (!head.isEmpty())
        texts.append(head);
    for (const Statement& statement : statements) {
        const QStringList& fixed = statement.shape().fixedTexts();
        // Only the first piece is taken whole, when there is no head. Later pieces join at the
        // seam, e.g. [a, b] followed by [c] gives [a, b\r\nc].
        if (texts.isEmpty()) {
            texts = fixed;
        } else {
            texts.last() += newLine + fixed.first();
            texts += fixed.mid(1);
        }
        values += statement.values();
    }
    if (!tail.isEmpty())
        texts.last() += newLine + tail;
    return Statement(StatementShape::fromTexts(texts), values);
}
