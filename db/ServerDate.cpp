#include "db/ServerDate.h"

#include "db/DbRecordset.h"
#include "db/DbSession.h"

#include <memory>

QString GetServerDateTime(DbSession& session)
{
    // A query object of its own, released on return; no CloseQuery.
    auto rs = std::make_unique<DbRecordset>();
    rs->SetConnection(session.Connection());
    const bool opened = rs->OpenQuery(QStringLiteral(" SELECT GETDATE() "), 1, 3);
    const bool eof = rs->IsEOF(); // asked whatever OpenQuery returned
    if (opened && !eof)
        return rs->FieldValue(0);
    return QString();
}
