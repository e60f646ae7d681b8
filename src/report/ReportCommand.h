#pragma once

#include "base/Result.h"
#include "report/ReportSheet.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class DbRecordset;
class DbSession;

// rollcheck-report's commands, apart from its main: what the command line
// asks for, the database it reads, and what it hands back to write.
namespace ReportCommand
{

QString usage();

struct Request {
    enum class Kind { Load, Day };
    Kind kind = Kind::Load;
    QString date;  // "YYYY/MM/DD", checked
    QString truck; // load only
    QString worker;
    QString pdfFile;
    QString csvFile;
    bool print = false; // --print: the sheet on a CUPS queue
    QString printQueue; // the queue named with --print; empty: rollcheck.ini's [print] printer
    QString configDir;  // empty: the station's system folder
};

// The request, or what is wrong with the command line.
Result<Request> parse(const QStringList& args);

// Opens the plant database the configuration file names, as the station
// does (config/PlantSession.h). The reason when it cannot, also when the
// configuration file cannot be read.
Result<> openSession(DbSession& session, const QString& configDir);

struct Output {
    Sheet sheet;  // the sheet as laid out (for --print)
    QString text; // for standard output
    QList<std::pair<QString, QByteArray>> files;
};

// Makes everything the request asks for, before anything is written: the
// sheet as text when no file is asked for, else the files' contents. The
// reason when the report cannot be made.
using PdfMaker = std::function<QByteArray(const Sheet&)>;
Result<Output> make(const Request& request, DbRecordset& rs, const QDateTime& printedAt,
                    const PdfMaker& pdf);

// Writes each file whole or not at all (a fresh file renamed over the old
// one). The first failure's reason.
Result<> writeFiles(const Output& output);

} // namespace ReportCommand
