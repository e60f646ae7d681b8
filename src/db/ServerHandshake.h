#pragma once

#include "db/ServerAddress.h"
#include "db/ServerSecurity.h"

#include <QString>

// What a plant's SQL Server answers at the start of a connection, before any
// login: its pre-login (its version, the encryption it offers) and, where it
// offers any, the TLS handshake with its certificate. The station looks at it
// where FreeTDS alone would leave the administrator guessing (the encryption
// a server offers, why a connection failed), and `rollcheck-config check`
// shows it. No login is sent: nothing secret crosses the network.
struct ServerHandshake {
    enum class Reach { Unreachable, PreLoginRefused, Answered };
    // What the server's pre-login answer offers: no encryption (no
    // certificate), the login only, the whole session when asked, or the
    // whole session always ("force encryption").
    enum class Offer { None, LoginOnly, Session, Required };

    Reach reach = Reach::Unreachable;
    QString error;          // why it was not reached, or why the TLS handshake failed
    QString productVersion; // "15.0.2000", from the pre-login answer
    Offer offer = Offer::None;
    bool tlsTried = false;
    bool tlsDone = false;
    QString tlsVersion; // "TLS1.2"
    QString cipher;     // "AES-256-GCM"
    QString subject;    // the server certificate's subject
    QString sha256;     // its SHA-256 fingerprint, "AB:CD:..."
    bool verified = false;
    QString verifyProblem;  // why it does not verify; empty when it does or was not checked
    bool onlyTlsV1 = false; // the handshake fails, and succeeds once TLS 1.0 is allowed

    // The TDS version the server speaks, from its product version ("7.3" for
    // SQL Server 2008); empty when unknown.
    QString serverTdsVersion() const;
};

enum class HandshakeDepth { PreLogin, Tls };

// Connects to the server, sends the pre-login FreeTDS would send with these
// settings and, at depth Tls where the server offers encryption, makes the
// TLS handshake and checks the certificate as the settings ask. Every wait
// is bounded by timeoutSeconds.
ServerHandshake lookAtHandshake(const ServerAddress& address, const ServerSecurity& security,
                                int timeoutSeconds, HandshakeDepth depth);

// Why the settings refuse a server with this handshake, in words that name
// the setting that changes it; empty when they take it (or it was not reached).
QString handshakeRefusal(const ServerHandshake& handshake, const ServerSecurity& security);

// Why the settings alone refuse every server; empty when they can reach one.
QString settingsRefusal(const ServerSecurity& security);

// One line of what was negotiated: "TDS 7.4 (SQL Server 15.0.2000), TLS1.3
// AES-256-GCM, certificate CN=sql01 (SHA-256 AB:..) verified".
QString handshakeSummary(const ServerHandshake& handshake, const ServerSecurity& security);
