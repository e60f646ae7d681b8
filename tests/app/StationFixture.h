#pragma once

#include <QString>
#include <QTemporaryDir>

// A private system folder with a configuration file naming an embedded plant
// database, and private copies of the ODBC and FreeTDS files, so a station can
// start for real without touching the machine's own files.
class StationFixture
{
public:
    StationFixture();
    ~StationFixture();

    QString path(const QString& name) const { return dir_.filePath(name); }
    QString databasePath() const { return path(QStringLiteral("plant.db")); }

    // Writes TALVIX_VIET.DAT for the embedded engine on the given database file
    // (relative to the fixture's folder).
    void writeConfig(const QString& database, const QString& exitPassword = QString());
    void removeConfig();

private:
    QTemporaryDir dir_;
    QByteArray oldSystemDir_, oldOdbc_, oldFreeTds_;
};
