// The embedded engine's GETDATE() as a loadable SQLite extension, for SQLite
// files reached through an ODBC driver (the SQLite3 ODBC driver's LoadExt=).
// Local time as "yyyy-MM-dd HH:mm:ss", the form the station reads back.
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT1

#include "db/LocalTimeText.h"

namespace
{

void getDate(sqlite3_context* context, int, sqlite3_value**)
{
    const LocalTimeText now = localTimeText();
    sqlite3_result_text(context, now.text, int(now.size), SQLITE_TRANSIENT);
}

} // namespace

extern "C" __attribute__((visibility("default"))) int
sqlite3_extension_init(sqlite3* db, char**, const sqlite3_api_routines* api)
{
    SQLITE_EXTENSION_INIT2(api);
    return sqlite3_create_function_v2(db, "GETDATE", 0, SQLITE_UTF8, nullptr, getDate, nullptr,
                                      nullptr, nullptr);
}
