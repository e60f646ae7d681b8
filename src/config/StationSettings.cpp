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

namespace
{

// rollcheck.ini read key by key: each value that is not understood, or lies
// outside its range, keeps what is used instead and is noted with both, so
// the station's log and `rollcheck-config check` can say so.
class IniReader
{
public:
    IniReader(const QString& path, QStringList* problems)
        : ini_(path, QSettings::IniFormat), problems_(problems)
    {
    }

    // The text of a key, trimmed; a value QSettings split at its commas joined again.
    QString text(const QString& key) const
    {
        const QVariant value = ini_.value(key);
        return value.typeId() == QMetaType::QStringList ? value.toStringList().join(u',')
                                                        : value.toString().trimmed();
    }
    bool has(const QString& key) const { return ini_.contains(key); }

    void truth(const QString& key, bool& value) const
    {
        if (!has(key))
            return;
        const QString word = text(key).toLower();
        if (word == u"true" || word == u"yes" || word == u"on" || word == u"1")
            value = true;
        else if (word == u"false" || word == u"no" || word == u"off" || word == u"0")
            value = false;
        else
            note(key, QStringLiteral("is not true or false"),
                 value ? QStringLiteral("true") : QStringLiteral("false"));
    }

    // A number in lo .. hi; outside it, clamped where that is what the
    // setting means (a volume), else the default kept.
    void number(const QString& key, int& value, int lo, int hi, bool clamp = false) const
    {
        if (!has(key))
            return;
        bool isNumber = false;
        const int read = text(key).toInt(&isNumber);
        if (!isNumber) {
            note(key, QStringLiteral("is not a number"), QString::number(value));
            return;
        }
        if (read >= lo && read <= hi) {
            value = read;
            return;
        }
        if (clamp)
            value = std::clamp(read, lo, hi);
        note(key, QStringLiteral("is outside %1 to %2").arg(lo).arg(hi), QString::number(value));
    }

    // One of the words a setting knows, in any case.
    void choice(const QString& key, QString& value, const QStringList& words) const
    {
        if (!has(key))
            return;
        const QString read = text(key);
        for (const QString& word : words)
            if (word.compare(read, Qt::CaseInsensitive) == 0) {
                value = word;
                return;
            }
        note(key, QStringLiteral("is not one of %1").arg(words.join(QStringLiteral(", "))), value);
    }

private:
    void note(const QString& key, const QString& why, const QString& used) const
    {
        if (!problems_)
            return;
        const qsizetype slash = key.indexOf(u'/');
        problems_->append(QStringLiteral("[%1] %2 = %3 %4; %5 is used")
                              .arg(key.left(slash), key.mid(slash + 1), text(key), why,
                                   used.isEmpty() ? QStringLiteral("nothing") : used));
    }

    const QSettings ini_;
    QStringList* problems_;
};

SoundSettings readSound(const IniReader& ini)
{
    SoundSettings sound;
    ini.truth(QStringLiteral("sound/enabled"), sound.enabled);
    ini.number(QStringLiteral("sound/volume"), sound.volume, 0, 100, true);
    return sound;
}

DatabaseSettings readDatabase(const IniReader& ini)
{
    DatabaseSettings database;
    // A station must never wait on a server without bound: 0, which ODBC
    // takes as "wait for ever", is out of range.
    ini.number(QStringLiteral("database/login_timeout"), database.loginTimeout, 1, 3600);
    ini.number(QStringLiteral("database/statement_timeout"), database.statementTimeout, 1, 3600);

    // What is not understood keeps the safe default, never a weaker one.
    ServerSecurity& security = database.security;
    QString encryption = ServerSecurity::encryptionWord(security.encryption);
    ini.choice(QStringLiteral("database/encryption"), encryption,
               {QStringLiteral("off"), QStringLiteral("request"), QStringLiteral("require")});
    ServerSecurity::parseEncryption(encryption, &security.encryption);
    if (ini.has(QStringLiteral("database/ca_file")))
        security.caFile = ini.text(QStringLiteral("database/ca_file"));
    ini.truth(QStringLiteral("database/check_certificate_hostname"), security.checkHostname);
    ini.truth(QStringLiteral("database/enable_tls_v1"), security.enableTlsV1);
    ini.choice(QStringLiteral("database/tds_version"), security.tdsVersion,
               ServerSecurity::tdsVersions());
    return database;
}

PrintSettings readPrint(const IniReader& ini)
{
    PrintSettings print;
    print.printer = ini.text(QStringLiteral("print/printer"));
    ini.number(QStringLiteral("print/copies"), print.copies, 1, 9);
    return print;
}

} // namespace

SoundSettings ReadSoundSettingsFrom(const QString& path)
{
    return readSound(IniReader(path, nullptr));
}

DatabaseSettings ReadDatabaseSettingsFrom(const QString& path)
{
    return readDatabase(IniReader(path, nullptr));
}

PrintSettings ReadPrintSettingsFrom(const QString& path)
{
    return readPrint(IniReader(path, nullptr));
}

QStringList StationSettingsProblems(const QString& path)
{
    QStringList problems;
    const IniReader ini(path, &problems);
    readSound(ini);
    readDatabase(ini);
    readPrint(ini);
    return problems;
}
