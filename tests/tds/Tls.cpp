/*
 * Decides how the server answers a client's pre-login ENCRYPTION byte, loads the certificate, key
 * and GnuTLS priority sets, and picks which priority set each client's handshake uses.
 * answerEncryption maps the configured stance and the client's byte to the byte sent back and the
 * road the connection takes. load must succeed before credentials or prioritiesFor are used.
 * prioritiesFor reads the client's first TLS record through offersTls12 to choose between the TLS
 * 1.2-only set and the general one.
 */
#include "Tls.h"

#include <algorithm>

// Exact lowercase names only; any other text gives no stance.
std::optional<Encryption> encryptionNamed(const QString& name)
{
    if (name == u"none")
        return Encryption::None;
    if (name == u"login")
        return Encryption::Login;
    if (name == u"session")
        return Encryption::Session;
    if (name == u"force")
        return Encryption::Force;
    return std::nullopt;
}

EncryptionAnswer answerEncryption(Encryption stance, quint8 client)
{
    // A client that cannot encrypt says NOT_SUP; FreeTDS says so when it is
    // set to encryption off. ON and REQ both ask for the whole session.
    const bool clientCannot = client == EncryptNotSup;
    const bool clientWantsAll = client == EncryptOn || client == EncryptReq;
    // EncryptOff is in neither flag, so under Session it gets OFF and LoginOnly, e.g. client 0
    // gives {EncryptOff, LoginOnly}.
    switch (stance) {
    case Encryption::None:
        return {EncryptNotSup, EncryptionAnswer::Clear};
    case Encryption::Login:
        if (clientCannot)
            return {EncryptNotSup, EncryptionAnswer::Clear};
        // Under Login any client byte but NOT_SUP, even ON or REQ, gets OFF back, so only the
        // login goes through TLS.
        return {EncryptOff, EncryptionAnswer::LoginOnly};
    case Encryption::Session:
        if (clientCannot)
            return {EncryptNotSup, EncryptionAnswer::Clear};
        if (clientWantsAll)
            return {EncryptOn, EncryptionAnswer::WholeSession};
        return {EncryptOff, EncryptionAnswer::LoginOnly};
    case Encryption::Force:
        // SQL Server answers REQ even to a client that cannot encrypt, then
        // hangs up on it.
        if (clientCannot)
            return {EncryptReq, EncryptionAnswer::HangUp};
        return {EncryptReq, EncryptionAnswer::WholeSession};
    }
    // Reached only for a stance outside the enum's four values: the defaults, NOT_SUP and Clear.
    return {};
}

TlsConfig::TlsConfig() = default;

TlsConfig::~TlsConfig()
{
    if (tls12_)
        gnutls_priority_deinit(tls12_);
    if (priorities_)
        gnutls_priority_deinit(priorities_);
    if (credentials_)
        gnutls_certificate_free_credentials(credentials_);
}

// error must point somewhere, because each failure writes its reason through it.
bool TlsConfig::load(const QString& certificate, const QString& key, const QString& versions,
                     QString* error)
{
    // GnuTLS's defaults, narrowed to the TLS versions this server accepts.
    const char* priority = nullptr;
    if (versions == u"1.0")
        priority = "NORMAL:-VERS-ALL:+VERS-TLS1.0";
    else if (versions == u"1.2")
        priority = "NORMAL:-VERS-ALL:+VERS-TLS1.2";
    else if (versions == u"1.3")
        priority = "NORMAL:-VERS-ALL:+VERS-TLS1.3";
    else if (versions == u"any")
        priority = "NORMAL:-VERS-ALL:+VERS-TLS1.3:+VERS-TLS1.2";
    if (!priority) {
        *error = QStringLiteral("--tls is 1.0, 1.2, 1.3 or any");
        return false;
    }
    if (certificate.isEmpty() || key.isEmpty()) {
        *error = QStringLiteral("encryption needs --certificate and --key");
        return false;
    }
    int rc = gnutls_certificate_allocate_credentials(&credentials_);
    if (rc == GNUTLS_E_SUCCESS)
        rc = gnutls_certificate_set_x509_key_file(
            credentials_, certificate.toLocal8Bit().constData(), key.toLocal8Bit().constData(),
            GNUTLS_X509_FMT_PEM);
    // A failure in either the allocation or the key load lands here; credentials already allocated
    // stay in credentials_ and are freed by the destructor.
    if (rc < 0) {
        *error = QStringLiteral("the certificate %1 and key %2: %3")
                     .arg(certificate, key, QString::fromUtf8(gnutls_strerror(rc)));
        return false;
    }
    rc = gnutls_priority_init(&priorities_, priority, nullptr);
    // Only "any" builds the second, TLS 1.2-only set; prioritiesFor hands it to a client whose
    // hello offers 1.2, so a client offering both 1.2 and 1.3 settles on 1.2.
    if (rc == GNUTLS_E_SUCCESS && versions == u"any")
        rc = gnutls_priority_init(&tls12_, "NORMAL:-VERS-ALL:+VERS-TLS1.2", nullptr);
    if (rc < 0) {
        *error = QStringLiteral("TLS priorities: %1").arg(QString::fromUtf8(gnutls_strerror(rc)));
        return false;
    }
    return true;
}

gnutls_priority_t TlsConfig::prioritiesFor(const QByteArray& clientHello) const
{
    return tls12_ && offersTls12(clientHello) ? tls12_ : priorities_;
}

bool offersTls12(const QByteArray& record)
{
    // Bytes past the record's end read as zero, so a short or cut record ends the walks below
    // rather than reading outside the array.
    const auto byte = [&](qsizetype at) { return at < record.size() ? quint8(record[at]) : 0; };
    const auto u16 = [&](qsizetype at) { return (byte(at) << 8) | byte(at + 1); };
    // A handshake record (22) holding a ClientHello (1).
    if (byte(0) != 22 || byte(5) != 1)
        return false;
    // The record header is 5 bytes and the handshake header 4 more (type, 3 bytes of length), so
    // the hello begins at 9 with its 2-byte legacy version.
    qsizetype at = 9; // the hello's body
    const int legacyVersion = u16(at);
    at += 2 + 32;       // version, random
    at += 1 + byte(at); // session id
    at += 2 + u16(at);  // cipher suites
    at += 1 + byte(at); // compression methods
    const qsizetype end = std::min(record.size(), at + 2 + u16(at));
    // Each extension is 2 bytes of type and 2 of length, then its data; the walk stops at the
    // extensions' end, clipped to the record's size.
    for (at += 2; at + 4 <= end; at += 4 + u16(at + 2)) {
        if (u16(at) != 43) // supported_versions
            continue;
        // The list opens with one length byte; 0x0303 is TLS 1.2's wire number. A list without it
        // gives false even when the legacy version says 1.2.
        const qsizetype listEnd = std::min(end, at + 5 + byte(at + 4));
        for (qsizetype v = at + 5; v + 2 <= listEnd; v += 2)
            if (u16(v) == 0x0303)
                return true;
        return false;
    }
    // Without supported_versions, a legacy version of 0x0303 or higher counts as offering 1.2.
    return legacyVersion >= 0x0303;
}
