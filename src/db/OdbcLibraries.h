#pragma once

#include <odbcinst.h>
#include <sql.h>
#include <sqlext.h>

// unixODBC's driver manager (libodbc) and its installer library
// (libodbcinst), loaded when first used instead of linked. Linked, both lay
// in the program's global symbol scope from its start, and every symbol the
// loader bound for Qt and the system libraries looked past them: a cost
// paid at each start, also by a station on the embedded engine, which uses
// neither. The ODBC engine (db/OdbcConnection.h) opens its connections
// through the driver manager; a library that cannot be loaded ends the
// program with the loader's reason, as a missing one linked would have kept
// it from starting.

// The driver manager's functions the ODBC connections call.
struct OdbcDriverManager {
    decltype(&::SQLAllocHandle) SQLAllocHandle;
    decltype(&::SQLBindParameter) SQLBindParameter;
    decltype(&::SQLDescribeCol) SQLDescribeCol;
    decltype(&::SQLDisconnect) SQLDisconnect;
    decltype(&::SQLDriverConnectW) SQLDriverConnectW;
    decltype(&::SQLExecDirect) SQLExecDirect;
    decltype(&::SQLExecute) SQLExecute;
    decltype(&::SQLFetch) SQLFetch;
    decltype(&::SQLFreeHandle) SQLFreeHandle;
    decltype(&::SQLFreeStmt) SQLFreeStmt;
    decltype(&::SQLGetConnectAttr) SQLGetConnectAttr;
    decltype(&::SQLGetData) SQLGetData;
    decltype(&::SQLGetDiagRec) SQLGetDiagRec;
    decltype(&::SQLMoreResults) SQLMoreResults;
    decltype(&::SQLNumParams) SQLNumParams;
    decltype(&::SQLNumResultCols) SQLNumResultCols;
    decltype(&::SQLPrepare) SQLPrepare;
    decltype(&::SQLSetConnectAttr) SQLSetConnectAttr;
    decltype(&::SQLSetEnvAttr) SQLSetEnvAttr;
    decltype(&::SQLSetStmtAttr) SQLSetStmtAttr;
};
const OdbcDriverManager& odbcDriverManager();

// The installer library's functions: the drivers odbcinst.ini lists and
// the folder of the system odbc.ini.
struct OdbcInstaller {
    decltype(&::SQLGetInstalledDrivers) SQLGetInstalledDrivers;
    decltype(&::SQLGetPrivateProfileString) SQLGetPrivateProfileString;
    // odbcinst_system_file_path: exported (odbcinst -j prints it), declared
    // only for unixODBC's own sources.
    char* (*systemFilePath)(char* buffer);
};
const OdbcInstaller& odbcInstaller();
