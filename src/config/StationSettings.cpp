#include "config/StationSettings.h"

#include "config/ConfigFile.h"

#include <QDir>
#include <QSettings>
#include <algorithm>

QString StationSettingsPath()
{
    return QDir(GetSystemDir()).filePath(QString::fromLatin1(StationSettingsFileName));
}

SoundSettings ReadSoundSettings()
{
    return ReadSoundSettingsFrom(StationSettingsPath());
}

SoundSettings ReadSoundSettingsFrom(const QString& path)
{
    SoundSettings sound;
    const QSettings ini(path, QSettings::IniFormat);
    const QString enabled =
        ini.value(QStringLiteral("sound/enabled")).toString().trimmed().toLower();
    if (enabled == QLatin1String("false") || enabled == QLatin1String("no") ||
        enabled == QLatin1String("off") || enabled == QLatin1String("0"))
        sound.enabled = false;
    bool isNumber = false;
    const int volume =
        ini.value(QStringLiteral("sound/volume")).toString().trimmed().toInt(&isNumber);
    if (isNumber)
        sound.volume = std::clamp(volume, 0, 100);
    return sound;
}

DatabaseSettings ReadDatabaseSettingsFrom(const QString& path)
{
    DatabaseSettings database;
    const QSettings ini(path, QSettings::IniFormat);
    const auto seconds = [&ini](const char* key, int& value) {
        bool isNumber = false;
        const int read = ini.value(QLatin1StringView(key)).toString().trimmed().toInt(&isNumber);
        if (isNumber && read >= 1 && read <= 3600)
            value = read;
    };
    seconds("database/login_timeout", database.loginTimeout);
    seconds("database/statement_timeout", database.statementTimeout);

    // QSettings splits a value at its commas: a path may hold one.
    const auto text = [&ini](const char* key) {
        const QVariant value = ini.value(QLatin1StringView(key));
        return value.typeId() == QMetaType::QStringList ? value.toStringList().join(u',')
                                                        : value.toString().trimmed();
    };
    const auto truth = [&text](const char* key, bool& value) {
        const QString word = text(key).toLower();
        if (word == u"true" || word == u"yes" || word == u"on" || word == u"1")
            value = true;
        else if (word == u"false" || word == u"no" || word == u"off" || word == u"0")
            value = false;
    };
    ServerSecurity& security = database.security;
    ServerSecurity::parseEncryption(text("database/encryption"), &security.encryption);
    if (ini.contains(QStringLiteral("database/ca_file")))
        security.caFile = text("database/ca_file");
    truth("database/check_certificate_hostname", security.checkHostname);
    truth("database/enable_tls_v1", security.enableTlsV1);
    if (const QString version = text("database/tds_version");
        ServerSecurity::tdsVersions().contains(version))
        security.tdsVersion = version;
    return database;
}

PrintSettings ReadPrintSettingsFrom(const QString& path)
{
    PrintSettings print;
    const QSettings ini(path, QSettings::IniFormat);
    print.printer = ini.value(QStringLiteral("print/printer")).toString().trimmed();
    bool isNumber = false;
    const int copies =
        ini.value(QStringLiteral("print/copies")).toString().trimmed().toInt(&isNumber);
    if (isNumber && copies >= 1 && copies <= 9)
        print.copies = copies;
    return print;
}
