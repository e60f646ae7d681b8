#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

// How the road to the plant's SQL Server is protected: what FreeTDS is told
// about encryption, the server's certificate and the TDS version. The
// default is the safe form current SQL Server drivers ship: the login and
// every statement encrypted, and the server's certificate verified against
// the system's CAs and its name checked, so neither the password nor a
// roll crosses the plant network readable, and no other machine can stand
// in for the server. Each opt-out is a setting of its own (rollcheck.ini's
// [database] section, config/StationSettings.h), and `rollcheck-config
// check` warns while one is in force.
struct ServerSecurity {
    // FreeTDS's own words. Off: nothing encrypted, not even the login.
    // Request: encrypted where the server can (a server without a
    // certificate gets the password in TDS's reversible login encoding).
    // Require: the whole session encrypted, or no connection.
    enum class Encryption { Off, Request, Require };

    Encryption encryption = Encryption::Require;
    // The CAs the server's certificate is verified with: a PEM file, or
    // "system" (the system's store); empty: the certificate is not verified.
    QString caFile = QStringLiteral("system");
    // Whether the certificate must name the server as the configuration names it.
    bool checkHostname = true;
    // TLS 1.0, all an unpatched SQL Server 2008 or older speaks; FreeTDS
    // refuses it unless told.
    bool enableTlsV1 = false;
    // The TDS version asked for. 7.4 reaches every SQL Server from 2000
    // (7.1) on: the server answers its own version in its login answer and
    // FreeTDS speaks that one. SQL Server 7.0 (TDS 7.0) knows no pre-login,
    // where encryption is agreed: it is reached only with "7.0" and
    // encryption off.
    QString tdsVersion = QStringLiteral("7.4");

    bool verifiesCertificate() const { return !caFile.isEmpty(); }

    // The TDS versions a setting may name, oldest first.
    static QStringList tdsVersions();
    // FreeTDS's word for an encryption ("off", "request", "require"), and back.
    static QString encryptionWord(Encryption encryption);
    static bool parseEncryption(const QString& word, Encryption* encryption);

    // What an opt-out in force exposes, one line each (empty: the safe form).
    QStringList warnings() const;

    // FreeTDS's settings for a server at host:port, as freetds.conf names
    // them ("ca file" empty: not verified).
    QList<std::pair<QString, QString>> freeTdsValues(const QString& host, int port) const;

    // The section of a freetds.conf that tells FreeTDS these choices for a
    // server at host:port. Empty when a text cannot go into the file as it is
    // (a line break, a bracket or a comment sign would add lines of its own).
    QString freeTdsSection(const QString& section, const QString& host, int port) const;
};
