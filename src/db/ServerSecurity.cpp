/*
 * Turns a ServerSecurity's settings into two outputs: the warning lines for each opt-out in force,
 * and a section of freetds.conf text. encryptionWord and parseEncryption map the enum to FreeTDS's
 * words and back. freeTdsValues lists the key and value pairs in file order. freeTdsSection first
 * checks every free text with confSafe and the version against tdsVersions, then writes those
 * pairs under a bracketed header. warnings() reads the same fields on its own and shares no state
 * with the writer.
 */
#include "db/ServerSecurity.h"

namespace
{

// A text FreeTDS would read back as written: no line break to start a line
// of its own, no bracket to start a section, no comment sign to cut it short.
bool confSafe(const QString& text)
{
    // Any control character below 0x20, tab and line breaks among them, refuses the text, as does
    // each of the four signs; characters above ASCII pass.
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c == u'[' || c == u']' || c == u';' || c == u'#')
            return false;
    // Leading or trailing whitespace refuses it too, so " db1" fails while "a b" passes; an empty
    // text passes here, and only the section name is checked for emptiness by the caller.
    return text.trimmed() == text;
}

QString yesNo(bool value)
{
    return value ? QStringLiteral("yes") : QStringLiteral("no");
}

} // namespace

QStringList ServerSecurity::tdsVersions()
{
    return {QStringLiteral("7.0"), QStringLiteral("7.1"), QStringLiteral("7.2"),
            QStringLiteral("7.3"), QStringLiteral("7.4")};
}

QString ServerSecurity::encryptionWord(Encryption encryption)
{
    // Require breaks out to the return below, so it and any value outside the three enumerators
    // yield "require".
    switch (encryption) {
    case Encryption::Off:
        return QStringLiteral("off");
    case Encryption::Request:
        return QStringLiteral("request");
    case Encryption::Require:
        break;
    }
    return QStringLiteral("require");
}

bool ServerSecurity::parseEncryption(const QString& word, Encryption* encryption)
{
    // Tries the words in enum order against the trimmed input, ignoring case, so " Request " gives
    // Request; on no match *encryption is left as it was and false is returned.
    for (const Encryption e : {Encryption::Off, Encryption::Request, Encryption::Require})
        if (word.trimmed().compare(encryptionWord(e), Qt::CaseInsensitive) == 0) {
            *encryption = e;
            return true;
        }
    return false;
}

QStringList ServerSecurity::warnings() const
{
    QStringList lines;
    switch (encryption) {
    case Encryption::Off:
        lines << QStringLiteral("encryption = off: the password (in TDS's reversible login "
                                "encoding), every roll and every worker cross the network in "
                                "the clear");
        break;
    case Encryption::Request:
        lines << QStringLiteral("encryption = request: a server that offers only the login's "
                                "encryption, or none, gets the rolls and workers (and then the "
                                "password) in the clear");
        break;
    case Encryption::Require:
        break;
    }
    // These lines apply to Request and Require alike. The hostname line appears only when a CA
    // file is set, because of the else: with caFile empty there is no certificate check for a name
    // check to narrow. Example: Request, caFile "" and enableTlsV1 true give three lines.
    if (encryption != Encryption::Off) {
        if (!verifiesCertificate())
            lines << QStringLiteral("ca_file is empty: the server's certificate is not "
                                    "verified, any machine that answers at its address is "
                                    "taken for it");
        else if (!checkHostname)
            lines << QStringLiteral("check_certificate_hostname = false: a certificate of "
                                    "another server that the CAs trust is taken for this one");
        if (enableTlsV1)
            lines << QStringLiteral("enable_tls_v1 = true: TLS 1.0, which an attacker on the "
                                    "network may weaken, is accepted");
    }
    // With encryption Off only the Off line appears, since 7.0 then matches what the setting asks
    // for.
    if (tdsVersion == u"7.0" && encryption != Encryption::Off)
        lines << QStringLiteral("tds_version = 7.0 has no pre-login: nothing is encrypted");
    return lines;
}

QList<std::pair<QString, QString>> ServerSecurity::freeTdsValues(const QString& host,
                                                                 int port) const
{
    // The port becomes decimal text; an empty caFile stays in the list and is left out by
    // freeTdsSection.
    return {{QStringLiteral("host"), host},
            {QStringLiteral("port"), QString::number(port)},
            {QStringLiteral("tds version"), tdsVersion},
            {QStringLiteral("encryption"), encryptionWord(encryption)},
            {QStringLiteral("ca file"), caFile},
            {QStringLiteral("check certificate hostname"), yesNo(checkHostname)},
            {QStringLiteral("enable tls v1"), yesNo(enableTlsV1)}};
}

QString ServerSecurity::freeTdsSection(const QString& section, const QString& host, int port) const
{
    // Any failure gives an empty string. tdsVersion must equal one of the five texts exactly, so
    // "7.4 " fails. The port is not checked, and an empty host passes and then gets no line.
    if (!confSafe(section) || section.isEmpty() || !confSafe(host) || !confSafe(caFile) ||
        !tdsVersions().contains(tdsVersion))
        return {};
    // Example: section "plant", host "db1", port 1433 and the defaults give "[plant]" followed by
    // tab-indented lines host = db1, port = 1433, tds version = 7.4, encryption = require, ca file
    // = system, check certificate hostname = yes, enable tls v1 = no.
    QString text = QStringLiteral("[%1]\n").arg(section);
    // A file of its own starts empty: no CA file is no line.
    for (const auto& [key, value] : freeTdsValues(host, port))
        if (!value.isEmpty())
            text += QStringLiteral("\t%1 = %2\n").arg(key, value);
    return text;
}
