#pragma once

#include <QString>
#include <QStringList>
#include <initializer_list>
#include <vector>

// The fixed text of one of the plant's statements: the T-SQL before, between
// and after the places where a value from the screen goes as a text literal.
// Every roll of a scan, every worker of a team, meets the same shape; only
// the values differ. Both engines prepare a shape once per connection and
// bind each statement's values to it (db/StatementCache.h,
// db/OdbcConnection.h): a value is never part of the SQL text.
//
// A builder keeps its shape in a static, so every statement it makes shares
// the one list of texts and is recognised by that alone.
class StatementShape
{
public:
    // A text without values: the whole text is the shape.
    explicit StatementShape(const QString& text = {});
    // The fixed texts around the values, in order: one more than there are
    // values. The quotes of a value's literal are not part of them.
    StatementShape(std::initializer_list<QString> fixedTexts);
    // The same from a list made at run time (statements sent together).
    static StatementShape fromTexts(QStringList fixedTexts);

    const QStringList& fixedTexts() const { return fixedTexts_; }
    qsizetype valueCount() const { return fixedTexts_.size() - 1; }

    // The same fixed texts. Copies of one shape are equal without their
    // texts being read.
    bool operator==(const StatementShape& other) const;

private:
    QStringList fixedTexts_;
};

// A statement with its values kept apart from its text until the engine
// needs them: the values never pass through a scanner of SQL text.
class Statement
{
public:
    // A statement without values (the clock's, a transaction's, a tool's).
    explicit Statement(const QString& text);
    // One value for every place of the shape, in order.
    Statement(const StatementShape& shape, QStringList values);

    // Statements one after another, each on lines of its own, between lines
    // that take no values, as one statement: one request to a server, one
    // round trip. Each text is as it stands; the values follow in order.
    static Statement together(const std::vector<Statement>& statements, const QString& head = {},
                              const QString& tail = {});

    const StatementShape& shape() const { return shape_; }
    const QStringList& values() const { return values_; }
    // As many values as the shape has places; a statement made otherwise is
    // refused by the query object rather than run with a value missing.
    bool complete() const { return values_.size() == shape_.valueCount(); }

private:
    StatementShape shape_;
    QStringList values_;
};
