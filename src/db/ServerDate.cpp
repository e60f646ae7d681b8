#include "db/ServerDate.h"

#include "db/DbRecordset.h"
#include "db/DbSession.h"

QString GetServerDateTime(DbSession& session)
{
    // One shape for every tick: the connection's kept statement is found by
    // the shape alone, without its text being read.
    static const Statement serverDate(QStringLiteral(" SELECT GETDATE() "));
    // A query object of its own, released on return.
    DbRecordset rs;
    rs.SetConnection(session.Connection());
    const bool opened = rs.OpenQuery(serverDate).ok();
    const bool eof = rs.IsEOF(); // asked whatever OpenQuery returned
    if (opened && !eof)
        return rs.FieldValue(0);
    return QString();
}
