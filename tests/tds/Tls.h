#pragma once

#include <QString>
#include <QtGlobal>
#include <gnutls/gnutls.h>
#include <optional>

// What the server offers a client that would encrypt, as SQL Server does in
// TDS 7.x: its stance, the certificate it presents and the TLS versions it
// accepts.

// The stance, as an administrator sets up SQL Server:
// - None: no certificate; encryption is not supported.
// - Login: the login alone is encrypted, the session goes on in the clear.
// - Session: a certificate, no force: the client chooses (its login only, or
//   the whole session).
// - Force: "force encryption": the whole session, or no connection.
enum class Encryption { None, Login, Session, Force };

std::optional<Encryption> encryptionNamed(const QString& name);

// The pre-login's ENCRYPTION byte, the client's wish and the server's answer.
enum EncryptByte : quint8 {
    EncryptOff = 0,    // only the login encrypted
    EncryptOn = 1,     // the whole session encrypted
    EncryptNotSup = 2, // no encryption at all
    EncryptReq = 3,    // the server requires the whole session encrypted
};

// How the server answers a client's ENCRYPTION byte, and the road the
// connection then takes.
struct EncryptionAnswer {
    enum Road { Clear, LoginOnly, WholeSession, HangUp };
    quint8 answer = EncryptNotSup;
    Road road = Clear;
};
EncryptionAnswer answerEncryption(Encryption stance, quint8 client);

// The certificate and key, and the TLS versions accepted, for every
// client's handshake; read once at start, shared by every client's thread.
class TlsConfig
{
public:
    TlsConfig();
    ~TlsConfig();
    TlsConfig(const TlsConfig&) = delete;
    TlsConfig& operator=(const TlsConfig&) = delete;

    // versions: "1.0" (TLS 1.0 only, as an unpatched SQL Server 2008),
    // "1.2", "1.3", or "any" (1.2 and 1.3). False with the reason.
    bool load(const QString& certificate, const QString& key, const QString& versions,
              QString* error);

    bool loaded() const { return credentials_ != nullptr; }
    gnutls_certificate_credentials_t credentials() const { return credentials_; }
    // The priorities for a client, by its first handshake record (its
    // ClientHello). Accepting 1.2 and 1.3, the server agrees on TLS 1.2 with
    // a client that offers it, as SQL Server does in TDS 7.x (TLS 1.3 comes
    // with TDS 8 only), and on 1.3 with a client that offers nothing older.
    gnutls_priority_t prioritiesFor(const QByteArray& clientHello) const;

private:
    gnutls_certificate_credentials_t credentials_ = nullptr;
    gnutls_priority_t priorities_ = nullptr;
    gnutls_priority_t tls12_ = nullptr; // with "any": for a client that offers 1.2
};

// Whether a ClientHello (a TLS record) offers TLS 1.2: in its
// supported_versions extension, or, without one, by its version.
bool offersTls12(const QByteArray& record);
