/*
 * Opens unixODBC's driver manager and installer library with dlopen when first asked, and fills
 * each function table from the library's exported symbols. Each table is built once, in a
 * function-local static, so concurrent first callers share one load. A missing library or symbol
 * ends the program through qFatal.
 */
#include "db/OdbcLibraries.h"

#include <QtGlobal>
#include <dlfcn.h>

namespace
{

void* openLibrary(const char* file)
{
    // RTLD_LOCAL keeps the library's symbols out of the global scope, so they are reached only
    // through dlsym; RTLD_NOW resolves the library's own references before dlopen returns, so a
    // gap fails here rather than at a first call.
    void* library = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        qFatal("unixODBC cannot be loaded: %s", dlerror());
    return library;
}

template <typename Function> void resolve(void* library, const char* name, Function& function)
{
    // A null result is read from dlerror straight after, so the message is this lookup's.
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (!function)
        qFatal("unixODBC has no %s: %s", name, dlerror());
}

} // namespace

const OdbcDriverManager& odbcDriverManager()
{
    static const OdbcDriverManager functions = [] {
        // Never closed: the resolved pointers stay valid for the program's life.
        void* library = openLibrary("libodbc.so.2");
        OdbcDriverManager f{};
        resolve(library, "SQLAllocHandle", f.SQLAllocHandle);
        resolve(library, "SQLBindParameter", f.SQLBindParameter);
        resolve(library, "SQLDescribeCol", f.SQLDescribeCol);
        resolve(library, "SQLDisconnect", f.SQLDisconnect);
        resolve(library, "SQLDriverConnectW", f.SQLDriverConnectW);
        resolve(library, "SQLExecDirect", f.SQLExecDirect);
        resolve(library, "SQLExecute", f.SQLExecute);
        resolve(library, "SQLFetch", f.SQLFetch);
        resolve(library, "SQLFreeHandle", f.SQLFreeHandle);
        resolve(library, "SQLFreeStmt", f.SQLFreeStmt);
        resolve(library, "SQLGetConnectAttr", f.SQLGetConnectAttr);
        resolve(library, "SQLGetData", f.SQLGetData);
        resolve(library, "SQLGetDiagRec", f.SQLGetDiagRec);
        resolve(library, "SQLMoreResults", f.SQLMoreResults);
        resolve(library, "SQLNumParams", f.SQLNumParams);
        resolve(library, "SQLNumResultCols", f.SQLNumResultCols);
        resolve(library, "SQLPrepare", f.SQLPrepare);
        resolve(library, "SQLSetConnectAttr", f.SQLSetConnectAttr);
        resolve(library, "SQLSetEnvAttr", f.SQLSetEnvAttr);
        resolve(library, "SQLSetStmtAttr", f.SQLSetStmtAttr);
        return f;
    }();
    return functions;
}

const OdbcInstaller& odbcInstaller()
{
    static const OdbcInstaller functions = [] {
        void* library = openLibrary("libodbcinst.so.2");
        OdbcInstaller f{};
        resolve(library, "SQLGetInstalledDrivers", f.SQLGetInstalledDrivers);
        resolve(library, "SQLGetPrivateProfileString", f.SQLGetPrivateProfileString);
        resolve(library, "odbcinst_system_file_path", f.systemFilePath);
        return f;
    }();
    return functions;
}
