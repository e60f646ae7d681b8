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
