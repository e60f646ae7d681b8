/*
 * Probes a SQL Server's first exchange without logging in. A Wire opens a non-blocking socket
 * under one deadline, sends a pre-login packet and parses the answer for the product version and
 * the encryption offered. Where the depth, the settings and the offer allow, the same Wire carries
 * a GnuTLS handshake, each record wrapped in a pre-login packet by pushRecord and read back by
 * pullRecord, and the peer certificate is described and verified. lookAtHandshake gathers this in
 * a ServerHandshake and retries on a second connection with TLS 1.0 allowed when TLS fails.
 * handshakeRefusal, settingsRefusal and handshakeSummary turn that record and the settings into
 * text.
 */
#include "db/ServerHandshake.h"

#include "db/TlsLibrary.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QStringList>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

constexpr quint8 PreLoginPacket = 0x12;
// The ENCRYPTION option's values.
constexpr quint8 EncryptOff = 0, EncryptOn = 1, EncryptNotSupported = 2, EncryptRequired = 3;

// A socket to the server with every wait bounded by one deadline.
class Wire
{
public:
    // The deadline starts when the Wire is built, so connecting, sending and reading all share one
    // budget rather than each getting its own. A timeout of zero seconds gives a deadline already
    // expired, so every wait fails at once.
    explicit Wire(int timeoutSeconds) : deadline_(qint64(timeoutSeconds) * 1000) {}
    ~Wire()
    {
        // The socket is owned by the Wire and closed here. Copying is deleted because a copy would
        // close the same descriptor a second time.
        if (fd_ >= 0)
            ::close(fd_);
    }
    Wire(const Wire&) = delete;
    Wire& operator=(const Wire&) = delete;

    bool open(const ServerAddress& address, QString* error);
    bool writeAll(const char* data, qsizetype size);
    // Exactly size bytes; false when the server closed, failed or kept silent.
    bool readAll(char* into, qsizetype size);
    bool sendPacket(const QByteArray& body);
    bool readPacket(QByteArray* body);
    bool closedByPeer() const { return closed_; }

    // The TLS records of the handshake travel inside pre-login packets.
    QByteArray pending;

private:
    bool wait(short events);

    int fd_ = -1;
    QDeadlineTimer deadline_;
    bool closed_ = false;
};

// Blocks until the socket is ready for the given events or the shared deadline runs out. Both a
// wait that runs out and a poll error other than EINTR return false.
bool Wire::wait(short events)
{
    for (;;) {
        const qint64 left = deadline_.remainingTime();
        if (left == 0)
            return false;
        pollfd watch{fd_, events, 0};
        // Each poll waits at most 60 s, so the remaining time always fits poll's int argument. A
        // poll that times out returns 0, and the loop then measures the deadline again.
        const int r = ::poll(&watch, 1, int(std::min<qint64>(left, 60000)));
        if (r > 0)
            return true;
        if (r < 0 && errno != EINTR)
            return false;
    }
}

// Tries each address getaddrinfo returns, in order, until one connects. On failure *error names
// the host and port and carries the reason of the last address tried.
bool Wire::open(const ServerAddress& address, QString* error)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const QByteArray host = address.host.toUtf8();
    const QByteArray port = QByteArray::number(address.port);
    if (const int rc = ::getaddrinfo(host.constData(), port.constData(), &hints, &found); rc != 0) {
        *error = QStringLiteral("%1 is not found: %2")
                     .arg(address.host, QString::fromLocal8Bit(gai_strerror(rc)));
        return false;
    }
    QString last = QStringLiteral("no address");
    // The loop ends at the first address that connects, because success sets fd_.
    for (addrinfo* a = found; a && fd_ < 0; a = a->ai_next) {
        const int fd =
            ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0)
            continue;
        int rc = ::connect(fd, a->ai_addr, a->ai_addrlen);
        // A non-blocking connect normally returns EINPROGRESS. fd_ is set for the moment so that
        // wait() polls this socket, and SO_ERROR then tells whether the connection succeeded.
        if (rc != 0 && errno == EINPROGRESS) {
            fd_ = fd;
            int soError = 0;
            socklen_t len = sizeof soError;
            rc = wait(POLLOUT) && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) == 0 &&
                         soError == 0
                     ? 0
                     : -1;
            // errno carries the socket's own error, or ETIMEDOUT when none was reported. The
            // strerror below reads it only when rc is not 0, which makes it the reason for this
            // address.
            errno = soError ? soError : ETIMEDOUT;
            fd_ = -1;
        }
        // Either an immediate connect or a completed asynchronous one lands here. Otherwise the
        // descriptor is closed and the next address is tried.
        if (rc == 0) {
            fd_ = fd;
            break;
        }
        last = QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
    }
    ::freeaddrinfo(found);
    if (fd_ < 0)
        *error = QStringLiteral("%1 port %2 is not reached: %3")
                     .arg(address.host)
                     .arg(address.port)
                     .arg(last);
    return fd_ >= 0;
}

bool Wire::writeAll(const char* data, qsizetype size)
{
    // send may write only part of the buffer, so the loop advances past what was sent until
    // nothing is left. EAGAIN after a ready poll simply polls again.
    while (size > 0) {
        if (!wait(POLLOUT))
            return false;
        const ssize_t n = ::send(fd_, data, size_t(size), MSG_NOSIGNAL);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

bool Wire::readAll(char* into, qsizetype size)
{
    while (size > 0) {
        if (!wait(POLLIN))
            return false;
        const ssize_t n = ::recv(fd_, into, size_t(size), 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        // A recv of 0 means the peer closed. It is recorded in closed_ so callers can tell a
        // refusal from silence, which times out in wait() without setting the flag.
        if (n <= 0) {
            closed_ = true;
            return false;
        }
        into += n;
        size -= n;
    }
    return true;
}

// Frames one body as a single pre-login packet with an 8-byte header: type, a status byte with its
// low bit set, the length in two big-endian bytes, then four zero bytes.
bool Wire::sendPacket(const QByteArray& body)
{
    // The length counts the header. For example, a 40-byte body gives 48, written as the bytes
    // 0x00 0x30.
    const int length = int(body.size()) + 8;
    QByteArray packet;
    packet.append(char(PreLoginPacket)).append(char(0x01));
    packet.append(char(length >> 8)).append(char(length & 0xff));
    packet.append(4, '\0');
    packet.append(body);
    return writeAll(packet.constData(), packet.size());
}

// Reads one whole message, which may span several packets. The bodies are joined in *body, and any
// packet header is dropped.
bool Wire::readPacket(QByteArray* body)
{
    body->clear();
    for (;;) {
        char header[8];
        if (!readAll(header, 8))
            return false;
        // The length is big-endian and includes the 8-byte header. A header byte pair 0x00 0x30
        // gives 48, so 40 bytes of body follow. A length below 8 cannot frame a packet and fails
        // the read.
        const int length = (quint8(header[2]) << 8) | quint8(header[3]);
        if (length < 8)
            return false;
        const qsizetype at = body->size();
        // Grows the buffer first, then reads straight into the new tail, so earlier packets of the
        // same message stay in front.
        body->resize(at + length - 8);
        if (!readAll(body->data() + at, length - 8))
            return false;
        // The status byte's low bit marks the last packet. Without it, the loop reads the next
        // packet's header.
        if (quint8(header[1]) & 0x01)
            return true;
    }
}

// The pre-login FreeTDS sends for TDS 7.2 and later: its version, the
// encryption it asks for, no instance, a thread id, MARS off.
QByteArray preLogin(quint8 encryption)
{
    const quint8 options[] = {0x00, 0x00, 26,   0x00, 6,    0x01, 0x00, 32,   0x00,
                              1,    0x02, 0x00, 33,   0x00, 1,    0x03, 0x00, 34,
                              0x00, 4,    0x04, 0x00, 38,   0x00, 1,    0xff};
    QByteArray body(reinterpret_cast<const char*>(options), sizeof options);
    body.append("\x01\x03\x00\x11\x00\x00", 6); // FreeTDS 1.3.17
    body.append(char(encryption));
    body.append('\0');    // the default instance
    body.append(4, '\0'); // thread id
    body.append('\0');    // MARS off
    return body;
}

// The value of one option of a pre-login answer; empty when it is not there.
QByteArray option(const QByteArray& answer, quint8 type)
{
    // Walks the option list in 5-byte entries (type, offset in two bytes, length in two bytes) up
    // to the 0xff terminator. The i + 4 bound keeps all five bytes of an entry inside the answer.
    for (qsizetype i = 0; i + 4 < answer.size() && quint8(answer[i]) != 0xff; i += 5) {
        if (quint8(answer[i]) != type)
            continue;
        const int offset = (quint8(answer[i + 1]) << 8) | quint8(answer[i + 2]);
        const int length = (quint8(answer[i + 3]) << 8) | quint8(answer[i + 4]);
        // An entry whose data would run past the answer is skipped rather than read. For example,
        // offset bytes 0x01 0x02 give 258, and with length 4 the answer needs at least 262 bytes.
        if (offset + length <= answer.size())
            return answer.mid(offset, length);
    }
    return {};
}

quint8 encryptionAsked(ServerSecurity::Encryption encryption)
{
    // As FreeTDS asks: "off" claims no support at all, "request" asks for the
    // login only (the server may encrypt more), "require" for the whole session.
    switch (encryption) {
    case ServerSecurity::Encryption::Off:
        return EncryptNotSupported;
    case ServerSecurity::Encryption::Request:
        return EncryptOff;
    case ServerSecurity::Encryption::Require:
        break;
    }
    return EncryptOn;
}

// GnuTLS's send callback. Each TLS record it hands over becomes one pre-login packet on the wire,
// and a failed write is reported as EIO with -1.
ssize_t pushRecord(gnutls_transport_ptr_t wire, const void* data, size_t size)
{
    auto* w = static_cast<Wire*>(wire);
    if (!w->sendPacket(QByteArray(static_cast<const char*>(data), qsizetype(size)))) {
        errno = EIO;
        return -1;
    }
    return ssize_t(size);
}

ssize_t pullRecord(gnutls_transport_ptr_t wire, void* data, size_t size)
{
    auto* w = static_cast<Wire*>(wire);
    // GnuTLS's receive callback. It serves bytes from pending and reads a whole packet only when
    // pending is empty. Returning 0 when the server closed lets GnuTLS see end of stream; any
    // other failure is EIO.
    if (w->pending.isEmpty() && !w->readPacket(&w->pending)) {
        if (w->closedByPeer())
            return 0;
        errno = EIO;
        return -1;
    }
    // GnuTLS may ask for fewer bytes than a packet holds. For example, with 100 bytes pending and
    // a request for 5, it gets 5 and 95 stay for the next call.
    const size_t n = std::min(size, size_t(w->pending.size()));
    std::memcpy(data, w->pending.constData(), n);
    w->pending.remove(0, qsizetype(n));
    return ssize_t(n);
}

// Formats each byte as two upper-case hex digits joined by colons. The bytes 0xab and 0x0c give
// "AB:0C".
QString hexFingerprint(const QByteArray& digest)
{
    QStringList bytes;
    for (const char b : digest)
        bytes << QStringLiteral("%1").arg(quint8(b), 2, 16, QLatin1Char('0')).toUpper();
    return bytes.join(u':');
}

// The TLS handshake inside pre-login packets, the certificate looked at.
// Returns false (with *error) when the handshake itself fails.
bool handshakeTls(const TlsLibrary& tls, Wire& wire, const ServerAddress& address,
                  const ServerSecurity& security, bool allowTlsV1, ServerHandshake& out,
                  QString* error)
{
    // The credentials and the session are released after run() returns on every path. done becomes
    // true only when run() reaches its end.
    gnutls_certificate_credentials_t credentials = nullptr;
    gnutls_session_t session = nullptr;
    bool done = false;
    const auto failed = [&](int rc, const QString& step) {
        *error = QStringLiteral("%1: %2").arg(step, QString::fromUtf8(tls.strerror(rc)));
        return false;
    };
    const auto run = [&]() {
        if (const int rc = tls.certificate_allocate_credentials(&credentials); rc != 0)
            return failed(rc, QStringLiteral("TLS credentials"));
        // When neither "system" nor a CA file applies, trusted stays 1, so no problem is recorded.
        int trusted = 1;
        if (security.caFile.compare(u"system", Qt::CaseInsensitive) == 0)
            trusted = tls.certificate_set_x509_system_trust(credentials);
        else if (security.verifiesCertificate())
            trusted = tls.certificate_set_x509_trust_file(
                credentials, security.caFile.toLocal8Bit().constData(), GNUTLS_X509_FMT_PEM);
        // A result of zero or less counts as no readable CA. Setting verifyProblem here also skips
        // verification further down, so verified stays false, while the handshake still goes
        // ahead.
        if (trusted <= 0) {
            out.verifyProblem =
                QStringLiteral("ca_file %1 holds no CA certificate that can be read")
                    .arg(security.caFile);
        }
        if (const int rc = tls.init(&session, GNUTLS_CLIENT); rc != 0)
            return failed(rc, QStringLiteral("TLS session"));
        // FreeTDS's own choice of versions: TLS 1.0 only when told.
        const char* priority =
            allowTlsV1 ? "NORMAL:%COMPAT:-VERS-SSL3.0" : "NORMAL:%COMPAT:-VERS-SSL3.0:-VERS-TLS1.0";
        if (const int rc = tls.priority_set_direct(session, priority, nullptr); rc != 0)
            return failed(rc, QStringLiteral("TLS priorities"));
        tls.credentials_set(session, GNUTLS_CRD_CERTIFICATE, credentials);
        // The Wire itself is the transport pointer, and the push and pull callbacks cast it back.
        tls.transport_set_ptr(session, &wire);
        tls.transport_set_push_function(session, pushRecord);
        tls.transport_set_pull_function(session, pullRecord);
        // The wire's own deadline bounds every wait: GnuTLS's handshake
        // timeout would poll the transport as if it were a socket.
        int rc;
        // Retries the handshake for as long as GnuTLS reports it should be called again. Any other
        // non-zero result ends it as a failure.
        do {
            rc = tls.handshake(session);
        } while (rc == GNUTLS_E_AGAIN || rc == GNUTLS_E_INTERRUPTED);
        if (rc != 0)
            return failed(rc, QStringLiteral("TLS handshake"));
        out.tlsVersion =
            QString::fromLatin1(tls.protocol_get_name(tls.protocol_get_version(session)));
        out.cipher = QString::fromLatin1(tls.cipher_get_name(tls.cipher_get(session)));
        unsigned int count = 0;
        // Only the first certificate of the peer's chain supplies the subject and the fingerprint.
        const gnutls_datum_t* chain = tls.certificate_get_peers(session, &count);
        if (chain && count > 0) {
            gnutls_x509_crt_t certificate = nullptr;
            if (tls.x509_crt_init(&certificate) == 0) {
                if (tls.x509_crt_import(certificate, &chain[0], GNUTLS_X509_FMT_DER) == 0) {
                    gnutls_datum_t dn{};
                    if (tls.x509_crt_get_dn3(certificate, &dn, 0) == 0) {
                        out.subject =
                            QString::fromUtf8(reinterpret_cast<const char*>(dn.data), int(dn.size));
                        (*tls.free)(dn.data);
                    }
                    // A SHA-256 digest is 32 bytes. size is updated to the number of bytes
                    // written.
                    unsigned char digest[32];
                    size_t size = sizeof digest;
                    if (tls.x509_crt_get_fingerprint(certificate, GNUTLS_DIG_SHA256, digest,
                                                     &size) == 0)
                        out.sha256 = hexFingerprint(
                            QByteArray(reinterpret_cast<const char*>(digest), qsizetype(size)));
                }
                tls.x509_crt_deinit(certificate);
            }
        }
        // Verification runs only when the settings ask for it and no CA problem was recorded. A
        // non-zero vr is an error from the call itself, while a non-zero status lists the reasons
        // the certificate was rejected.
        if (security.verifiesCertificate() && out.verifyProblem.isEmpty()) {
            const QByteArray host = address.host.toUtf8();
            unsigned int status = 0;
            const int vr = tls.certificate_verify_peers3(
                session, security.checkHostname ? host.constData() : nullptr, &status);
            if (vr != 0) {
                out.verifyProblem = QString::fromUtf8(tls.strerror(vr));
            } else if (status != 0) {
                gnutls_datum_t text{};
                if (tls.verification_status_print(status, GNUTLS_CRT_X509, &text, 0) == 0) {
                    out.verifyProblem =
                        QString::fromUtf8(reinterpret_cast<const char*>(text.data), int(text.size))
                            .trimmed();
                    (*tls.free)(text.data);
                } else {
                    out.verifyProblem = QStringLiteral("status %1").arg(status);
                }
            } else {
                out.verified = true;
            }
        }
        done = true;
        return true;
    };
    run();
    if (session)
        tls.deinit(session);
    if (credentials)
        tls.certificate_free_credentials(credentials);
    return done;
}

} // namespace

// Maps the major number of the product version to a TDS version. "15.0.2000" gives 15, which is 11
// or more, so "7.4". "10.50.1600" gives 10, so "7.3". A text that does not start with a positive
// number gives empty.
QString ServerHandshake::serverTdsVersion() const
{
    const int major = productVersion.section(u'.', 0, 0).toInt();
    if (major <= 0)
        return {};
    if (major <= 7)
        return QStringLiteral("7.0");
    if (major >= 11)
        return QStringLiteral("7.4");
    return QStringLiteral("7.%1").arg(major - 7); // 2000: 7.1, 2005: 7.2, 2008: 7.3
}

namespace
{

// One connection: the pre-login, then the TLS handshake where asked and offered.
void attemptHandshake(const ServerAddress& address, const ServerSecurity& security,
                      int timeoutSeconds, HandshakeDepth depth, bool allowTlsV1,
                      ServerHandshake& out)
{
    // A failed open leaves reach at Unreachable, with the reason in out.error.
    Wire wire(timeoutSeconds);
    if (!wire.open(address, &out.error))
        return;
    QByteArray answer;
    if (!wire.sendPacket(preLogin(encryptionAsked(security.encryption))) ||
        !wire.readPacket(&answer)) {
        // Only a close by the peer counts as a refusal. A timeout or a write error leaves reach at
        // Unreachable.
        if (wire.closedByPeer()) {
            out.reach = ServerHandshake::Reach::PreLoginRefused;
            out.error = QStringLiteral("the server closed the connection at the pre-login");
        } else {
            out.error = QStringLiteral("the server did not answer the pre-login");
        }
        return;
    }
    out.reach = ServerHandshake::Reach::Answered;
    const QByteArray version = option(answer, 0x00);
    // The version option's first bytes are the major and minor versions, then the build in two
    // big-endian bytes. For example, 15, 0, 0x07, 0xD0 gives "15.0.2000".
    if (version.size() >= 4)
        out.productVersion = QStringLiteral("%1.%2.%3")
                                 .arg(quint8(version[0]))
                                 .arg(quint8(version[1]))
                                 .arg((quint8(version[2]) << 8) | quint8(version[3]));
    const QByteArray encryption = option(answer, 0x01);
    // A missing encryption option is read as no support, so the offer is None.
    const quint8 flag = encryption.isEmpty() ? EncryptNotSupported : quint8(encryption[0]);
    out.offer = flag == EncryptRequired ? ServerHandshake::Offer::Required
                : flag == EncryptOn     ? ServerHandshake::Offer::Session
                : flag == EncryptOff    ? ServerHandshake::Offer::LoginOnly
                                        : ServerHandshake::Offer::None;
    // A client that claims no support of its own gets no handshake.
    if (depth == HandshakeDepth::PreLogin || out.offer == ServerHandshake::Offer::None ||
        security.encryption == ServerSecurity::Encryption::Off)
        return;
    // When no TLS library is available, the TLS step is skipped and tlsTried stays false, so no
    // TLS failure is reported.
    const TlsLibrary* tls = tlsLibrary();
    if (!tls)
        return;
    out.tlsTried = true;
    QString error;
    // handshakeTls fills in the version, cipher, certificate and verification fields of out as it
    // goes, even on the path that fails.
    out.tlsDone = handshakeTls(*tls, wire, address, security, allowTlsV1, out, &error);
    if (!out.tlsDone)
        out.error = error;
}

} // namespace

ServerHandshake lookAtHandshake(const ServerAddress& address, const ServerSecurity& security,
                                int timeoutSeconds, HandshakeDepth depth)
{
    ServerHandshake out;
    attemptHandshake(address, security, timeoutSeconds, depth, security.enableTlsV1, out);
    // The retry runs only when TLS was tried and failed with TLS 1.0 not yet allowed. It opens a
    // second connection.
    if (out.tlsTried && !out.tlsDone && !security.enableTlsV1) {
        // Does the server speak only TLS 1.0? A second look with it allowed.
        ServerHandshake again;
        attemptHandshake(address, security, timeoutSeconds, depth, true, again);
        // Only onlyTlsV1 comes from the second attempt. Every other field describes the first one.
        out.onlyTlsV1 = again.tlsDone && again.tlsVersion == u"TLS1.0";
    }
    return out;
}

QString settingsRefusal(const ServerSecurity& security)
{
    if (security.tdsVersion == u"7.0" && security.encryption == ServerSecurity::Encryption::Require)
        return QStringLiteral("tds_version = 7.0 has no pre-login and cannot encrypt, and "
                              "encryption = require refuses a session in the clear "
                              "(rollcheck.ini, [database])");
    return {};
}

QString handshakeRefusal(const ServerHandshake& handshake, const ServerSecurity& security)
{
    using Offer = ServerHandshake::Offer;
    const bool require = security.encryption == ServerSecurity::Encryption::Require;
    // The checks run in order, and the first match wins. A refusal at the pre-login counts only
    // when tds_version is not 7.0.
    if (handshake.reach == ServerHandshake::Reach::PreLoginRefused && security.tdsVersion != u"7.0")
        return QStringLiteral(
                   "the server closed the connection at the pre-login, as a server older than "
                   "SQL Server 2000 (TDS 7.0) does: tds_version = %1 asks for more; "
                   "tds_version = 7.0 with encryption = off reaches it, without any encryption "
                   "(rollcheck.ini, [database]); a server that insists on TDS 8.0's strict "
                   "encryption does the same, and FreeTDS 1.3 does not speak it")
            .arg(security.tdsVersion);
    // An unreachable server yields no refusal here; its reason is in handshake.error.
    if (handshake.reach != ServerHandshake::Reach::Answered)
        return {};
    if (require && handshake.offer == Offer::None)
        return QStringLiteral("the server offers no encryption (it has no certificate), and "
                              "encryption = require refuses it: give the server a certificate, "
                              "or set encryption = request and let the rolls and the password "
                              "cross in the clear (rollcheck.ini, [database])");
    if (require && handshake.offer == Offer::LoginOnly)
        return QStringLiteral("the server encrypts the login only, the rolls and workers would "
                              "cross in the clear, and encryption = require refuses it: have the "
                              "server encrypt the session, or set encryption = request "
                              "(rollcheck.ini, [database])");
    // With the retry's answer, a failure that TLS 1.0 would cure gets its own advice. Any other
    // failure passes on the handshake's error.
    if (handshake.tlsTried && !handshake.tlsDone) {
        if (handshake.onlyTlsV1)
            return QStringLiteral("the server speaks only TLS 1.0 (an unpatched SQL Server 2008 "
                                  "or older), which is refused: update the server for TLS 1.2, "
                                  "or set enable_tls_v1 = true (rollcheck.ini, [database])");
        return QStringLiteral("the TLS handshake with the server failed (%1)").arg(handshake.error);
    }
    // Verification failing because of an unreadable CA file lands here as well, with verifyProblem
    // naming the file.
    if (handshake.tlsDone && security.verifiesCertificate() && !handshake.verified)
        return QStringLiteral("the server's certificate does not verify (%1): subject %2, "
                              "SHA-256 %3; ca_file = %4 names the CAs it is verified with%5 "
                              "(rollcheck.ini, [database])")
            .arg(handshake.verifyProblem,
                 handshake.subject.isEmpty() ? QStringLiteral("none") : handshake.subject,
                 handshake.sha256, security.caFile,
                 security.checkHostname
                     ? QStringLiteral(", and check_certificate_hostname = true has it name the "
                                      "server as the configuration does")
                     : QString());
    // Debian 12's FreeTDS (1.3) sends its last TLS 1.3 handshake message in
    // front of the login, where the server waits for a pre-login packet.
    if (handshake.tlsDone && handshake.tlsVersion == u"TLS1.3")
        return QStringLiteral("the server agrees only TLS 1.3, which FreeTDS 1.3 cannot carry "
                              "inside TDS 7.x's pre-login: have the server offer TLS 1.2 as well");
    return {};
}

QString handshakeSummary(const ServerHandshake& handshake, const ServerSecurity& security)
{
    using Offer = ServerHandshake::Offer;
    // Reports the lower of the configured and the server's TDS versions. Both have the form "7.x"
    // with one digit, so comparing them as strings matches the numeric order. Configured 7.4 and a
    // 2008 server ("7.3") give "TDS 7.3".
    QString tds = security.tdsVersion;
    const QString server = handshake.serverTdsVersion();
    if (!server.isEmpty() && server < tds)
        tds = server;
    QString line = QStringLiteral("TDS %1").arg(tds);
    if (!handshake.productVersion.isEmpty())
        line += QStringLiteral(" (SQL Server %1)").arg(handshake.productVersion);
    // These cases exit before any TLS detail, so tlsVersion and the certificate fields are not
    // read for them.
    if (security.tdsVersion == u"7.0" || security.encryption == ServerSecurity::Encryption::Off ||
        handshake.offer == Offer::None)
        return line + QStringLiteral(", not encrypted");
    if (!handshake.tlsDone)
        return line + QStringLiteral(", TLS not looked at");
    // The whole session counts as encrypted when the server forces it, or when it offers it and
    // require asked for it. A Session offer under request is reported as the login only.
    const bool wholeSession = handshake.offer == Offer::Required ||
                              (handshake.offer == Offer::Session &&
                               security.encryption == ServerSecurity::Encryption::Require);
    line += QStringLiteral(", %1 %2 (%3), certificate %4 (SHA-256 %5) ")
                .arg(handshake.tlsVersion, handshake.cipher,
                     wholeSession ? QStringLiteral("the whole session")
                                  : QStringLiteral("the login only"),
                     handshake.subject, handshake.sha256);
    if (!security.verifiesCertificate())
        return line + QStringLiteral("not verified (ca_file is empty)");
    return line + (handshake.verified ? QStringLiteral("verified")
                                      : QStringLiteral("not verified: ") + handshake.verifyProblem);
}
