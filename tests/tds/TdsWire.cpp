/*
 * Implements the wire side of a TDS test server. It maps protocol versions to names, login fields
 * and LOGINACK values, and converts text to and from little-endian UCS-2. Link reads and writes
 * messages as 8-byte-header packets on a socket, optionally through a GnuTLS session whose
 * handshake travels inside PRELOGIN packets. startTls runs the handshake through buffering
 * callbacks, then switches GnuTLS to the socket so readFully and writeFully go through TLS. Cursor
 * reads little-endian fields from a body and fails for good at the first overrun, while Tokens
 * builds reply token streams whose layout depends on the session version.
 */
#include "TdsWire.h"

#include "Tls.h"

#include <QElapsedTimer>
#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tds
{

// Tds74 leaves the switch for the final return, so the function returns a name even for a value
// outside the enum.
QString versionName(Version version)
{
    switch (version) {
    case Version::Tds70:
        return QStringLiteral("7.0");
    case Version::Tds71:
        return QStringLiteral("7.1");
    case Version::Tds72:
        return QStringLiteral("7.2");
    case Version::Tds73:
        return QStringLiteral("7.3");
    case Version::Tds74:
        break;
    }
    return QStringLiteral("7.4");
}

// Tries each of the five versions against versionName, so only the exact strings "7.0" to "7.4"
// match and anything else gives nullopt.
std::optional<Version> versionNamed(const QString& name)
{
    for (Version v :
         {Version::Tds70, Version::Tds71, Version::Tds72, Version::Tds73, Version::Tds74})
        if (versionName(v) == name)
            return v;
    return std::nullopt;
}

Version versionOfLogin(quint32 field)
{
    // SQL Server 2000's first clients wrote 7.1 as 0x07010000, 7.0 as
    // 0x07000000; every later one the high byte as 0x7N.
    const quint8 high = quint8(field >> 24);
    // Traces: 0x07010000 has high 0x07, so minor comes from bits 16-23, giving 1 and Tds71;
    // 0x72090002 has high 0x72, so minor is 2 and the result is Tds72. Any high byte from 0x74
    // upward reaches the default and gives Tds74.
    const quint8 minor = high == 0x07 ? quint8(field >> 16) : quint8(high - 0x70);
    // High bytes below 0x70 other than 0x07 fall back to the oldest version.
    if (high != 0x07 && high < 0x70)
        return Version::Tds70;
    switch (minor) {
    case 0:
        return Version::Tds70;
    case 1:
        return Version::Tds71;
    case 2:
        return Version::Tds72;
    case 3:
        return Version::Tds73;
    default:
        return Version::Tds74;
    }
}

// loginAck writes these values high byte first.
quint32 loginAckVersion(Version version)
{
    switch (version) {
    case Version::Tds70:
        return 0x07000000;
    case Version::Tds71:
        return 0x71000001;
    case Version::Tds72:
        return 0x72090002;
    case Version::Tds73:
        return 0x730B0003;
    case Version::Tds74:
        break;
    }
    return 0x74000004;
}

// Four bytes: major, minor, then the build high byte first. The fallback 15.0.2000 gives 0x0F 0x00
// 0x07 0xD0.
QByteArray productVersion(Version version)
{
    // SQL Server 7.0 7.00.623, 2000 8.00.194, 2005 9.00.1399, 2008
    // 10.00.1600, and 2019's 15.0.2000 for every later one.
    struct {
        quint8 major, minor;
        quint16 build;
    } v = {15, 0, 2000};
    switch (version) {
    case Version::Tds70:
        v = {7, 0, 623};
        break;
    case Version::Tds71:
        v = {8, 0, 194};
        break;
    case Version::Tds72:
        v = {9, 0, 1399};
        break;
    case Version::Tds73:
        v = {10, 0, 1600};
        break;
    case Version::Tds74:
        break;
    }
    QByteArray out;
    out.append(char(v.major)).append(char(v.minor));
    out.append(char(v.build >> 8)).append(char(v.build & 0xff));
    return out;
}

// Two bytes per UTF-16 code unit, low byte first. Surrogate pairs pass through as their two units.
QByteArray toUcs2(const QString& text)
{
    QByteArray out;
    out.reserve(text.size() * 2);
    for (const QChar c : text)
        out.append(char(c.unicode() & 0xff)).append(char(c.unicode() >> 8));
    return out;
}

// Reads whole pairs only, so an odd trailing byte is dropped.
QString fromUcs2(const char* data, qsizetype bytes)
{
    QString out;
    out.reserve(bytes / 2);
    for (qsizetype i = 0; i + 1 < bytes; i += 2)
        out.append(QChar(char16_t(quint8(data[i]) | (quint8(data[i + 1]) << 8))));
    return out;
}

// The TLS session of a link. While the handshake runs, its records travel in
// PRELOGIN packets: what GnuTLS writes waits in `out` until it wants to read,
// then goes as one PRELOGIN message; what the client sent in its PRELOGIN
// messages waits in `in`.
struct Link::Tls {
    // Stays null until gnutls_init succeeds, so the destructor deinitialises only a created
    // session.
    gnutls_session_t session = nullptr;
    bool records = false;   // the handshake done: TLS records bare on the socket
    bool loginOnly = false; // one packet through TLS, then the clear
    QByteArray in;
    QByteArray out;
    QString broken; // why the handshake's transport failed, in TDS's words
    ~Tls()
    {
        if (session)
            gnutls_deinit(session);
    }
};

Link::Link(int fd) : fd_(fd)
{
}

// A negative descriptor means no socket is owned, and nothing is closed.
Link::~Link()
{
    tls_.reset();
    if (fd_ >= 0)
        ::close(fd_);
}

// Shuts both directions without closing. The descriptor stays owned until the destructor.
void Link::shutdown()
{
    ::shutdown(fd_, SHUT_RDWR);
}

// Loops until exactly size bytes arrive and retries EINTR. A closed peer (0) or an error returns
// false and leaves the buffer partly filled.
bool Link::readRaw(char* into, qsizetype size)
{
    qsizetype got = 0;
    while (got < size) {
        const ssize_t n = ::recv(fd_, into + got, size_t(size - got), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += n;
    }
    return true;
}

bool Link::writeRaw(const char* from, qsizetype size)
{
    qsizetype sent = 0;
    while (sent < size) {
        // MSG_NOSIGNAL makes a write to a closed peer fail with an error instead of raising
        // SIGPIPE.
        const ssize_t n = ::send(fd_, from + sent, size_t(size - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

// Reads the plain socket until the handshake has finished. After that it reads through
// gnutls_record_recv and retries its non-fatal AGAIN and INTERRUPTED codes.
bool Link::readFully(char* into, qsizetype size)
{
    if (!tls_ || !tls_->records)
        return readRaw(into, size);
    qsizetype got = 0;
    while (got < size) {
        const ssize_t n = gnutls_record_recv(tls_->session, into + got, size_t(size - got));
        if (n == GNUTLS_E_AGAIN || n == GNUTLS_E_INTERRUPTED)
            continue;
        if (n <= 0)
            return false;
        got += n;
    }
    return true;
}

bool Link::writeFully(const char* from, qsizetype size)
{
    if (!tls_ || !tls_->records)
        return writeRaw(from, size);
    qsizetype sent = 0;
    while (sent < size) {
        const ssize_t n = gnutls_record_send(tls_->session, from + sent, size_t(size - sent));
        if (n == GNUTLS_E_AGAIN || n == GNUTLS_E_INTERRUPTED)
            continue;
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

// A message that waitWatching read and held back comes out before anything new is read.
bool Link::read(Message& message)
{
    if (hasPending_) {
        message = std::move(pending_);
        hasPending_ = false;
        return true;
    }
    return readMessage(message);
}

// Joins packet bodies until a header's status has bit 0x01 (end of message). The type comes from
// the last packet.
bool Link::readMessage(Message& message)
{
    message = Message();
    for (;;) {
        char header[8];
        if (!readFully(header, 8))
            return false;
        // The length is big-endian and includes the header: 0x0010 means 8 body bytes. A length
        // below 8 ends the read as a failure.
        const int length = (quint8(header[2]) << 8) | quint8(header[3]);
        if (length < 8)
            return false;
        const qsizetype at = message.body.size();
        message.body.resize(at + length - 8);
        if (!readFully(message.body.data() + at, length - 8))
            return false;
        message.type = quint8(header[0]);
        if (tls_ && tls_->records && tls_->loginOnly) {
            // The client encrypted its first packet only: the rest of the
            // session is in the clear.
            tls_.reset();
        }
        if (quint8(header[1]) & 0x01)
            return true;
    }
}

bool Link::readable(int ms)
{
    // GnuTLS may already hold decrypted bytes taken off the socket, which poll would not see.
    if (tls_ && tls_->records && gnutls_record_check_pending(tls_->session) > 0)
        return true;
    pollfd watch{fd_, POLLIN, 0};
    return ::poll(&watch, 1, ms) > 0;
}

// Feeds GnuTLS from tls.in during the handshake. When tls.in is empty, it first sends the flight
// GnuTLS queued, then reads the client's next PRELOGIN message as the reply.
long Link::tlsPullHandshake(void* link, void* data, size_t size)
{
    Link& self = *static_cast<Link*>(link);
    Tls& tls = *self.tls_;
    if (tls.in.isEmpty()) {
        // GnuTLS has said all it had to say for now: it goes to the client,
        // whose next PRELOGIN message is the answer.
        // A client that ends its handshake without sending its last flight
        // (FreeTDS with GnuTLS after TLS 1.3) sends TLS records bare here:
        // their first byte, 0x17, reads as the packet type. Looked at before
        // the packet is read, whose length would be made up.
        char type = 0;
        // MSG_PEEK leaves the type byte on the socket so readMessage still reads the whole header.
        if (!self.flushHandshake() || ::recv(self.fd_, &type, 1, MSG_PEEK) != 1) {
            tls.broken = QStringLiteral("the client closed the connection");
            gnutls_transport_set_errno(tls.session, ECONNRESET);
            return -1;
        }
        Message message;
        if (quint8(type) != PreLogin) {
            tls.broken = QStringLiteral("a packet of type %1 came where the handshake's "
                                        "PRELOGIN was due")
                             .arg(quint8(type));
            gnutls_transport_set_errno(tls.session, EPROTO);
            return -1;
        }
        // tls_->records is still false here, so readMessage reads the plain socket.
        if (!self.readMessage(message)) {
            tls.broken = QStringLiteral("the client closed the connection");
            gnutls_transport_set_errno(tls.session, ECONNRESET);
            return -1;
        }
        tls.in = message.body;
    }
    // Hands out at most size bytes and keeps the rest for the next pull: 12 buffered and 5 asked
    // leaves 7.
    const qsizetype n = std::min(qsizetype(size), tls.in.size());
    memcpy(data, tls.in.constData(), size_t(n));
    tls.in.remove(0, n);
    return long(n);
}

// Used once the handshake is done. It returns recv's result, so 0 tells GnuTLS the peer closed,
// and a failure passes errno to the session.
long Link::tlsPullSocket(void* link, void* data, size_t size)
{
    Link& self = *static_cast<Link*>(link);
    for (;;) {
        const ssize_t n = ::recv(self.fd_, data, size, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            gnutls_transport_set_errno(self.tls_->session, errno);
        return n;
    }
}

long Link::tlsPushSocket(void* link, const void* data, size_t size)
{
    Link& self = *static_cast<Link*>(link);
    for (;;) {
        const ssize_t n = ::send(self.fd_, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            gnutls_transport_set_errno(self.tls_->session, errno);
        return n;
    }
}

// Never touches the socket. Records collect in tls_->out until flushHandshake wraps them, and the
// full size is always reported as accepted.
long Link::tlsPushHandshake(void* link, const void* data, size_t size)
{
    static_cast<Link*>(link)->tls_->out.append(static_cast<const char*>(data), qsizetype(size));
    return long(size);
}

// Buffered PRELOGIN bytes count as readable. Otherwise it polls the socket, with GnuTLS's
// indefinite timeout mapped to poll's -1.
int Link::tlsPullTimeout(void* link, unsigned int ms)
{
    Link& self = *static_cast<Link*>(link);
    if (!self.tls_->in.isEmpty())
        return 1;
    pollfd watch{self.fd_, POLLIN, 0};
    return ::poll(&watch, 1, ms == GNUTLS_INDEFINITE_TIMEOUT ? -1 : int(ms));
}

bool Link::flushHandshake()
{
    if (tls_->out.isEmpty())
        return true;
    // packets() also advances packetId_, so handshake packets share the numbering of later
    // replies.
    const QByteArray out = packets(tls_->out, PreLogin);
    tls_->out.clear();
    return writeRaw(out.constData(), out.size());
}

// error must point to a string, as every failure path writes through it. On failure tls_ is reset,
// so the link stays in the clear.
bool Link::startTls(const TlsConfig& config, bool loginOnly, QString* error)
{
    tls_ = std::make_unique<Tls>();
    tls_->loginOnly = loginOnly;
    // No session tickets: a client that encrypts its login only reads the
    // clear right after the handshake, where a ticket would be a stray record.
    // The client speaks first: its ClientHello, whose versions choose the
    // server's priorities.
    Message hello;
    // The ClientHello has to be read before gnutls_init because the priorities are chosen from its
    // body.
    if (!readMessage(hello) || hello.type != PreLogin) {
        *error = QStringLiteral("no ClientHello in a PRELOGIN packet");
        tls_.reset();
        return false;
    }
    tls_->in = hello.body;
    int rc = gnutls_init(&tls_->session, GNUTLS_SERVER | GNUTLS_NO_TICKETS);
    if (rc == GNUTLS_E_SUCCESS)
        rc = gnutls_priority_set(tls_->session, config.prioritiesFor(hello.body));
    if (rc == GNUTLS_E_SUCCESS)
        rc = gnutls_credentials_set(tls_->session, GNUTLS_CRD_CERTIFICATE, config.credentials());
    if (rc != GNUTLS_E_SUCCESS) {
        *error = QString::fromUtf8(gnutls_strerror(rc));
        tls_.reset();
        return false;
    }
    gnutls_certificate_server_set_request(tls_->session, GNUTLS_CERT_IGNORE);
    gnutls_transport_set_ptr(tls_->session, this);
    gnutls_transport_set_pull_function(tls_->session, &tlsPullHandshake);
    gnutls_transport_set_push_function(tls_->session, &tlsPushHandshake);
    gnutls_transport_set_pull_timeout_function(tls_->session, &tlsPullTimeout);
    // Non-fatal codes only mean a callback had to wait, so the handshake is resumed until it
    // finishes or fails fatally.
    do {
        rc = gnutls_handshake(tls_->session);
    } while (rc < 0 && !gnutls_error_is_fatal(rc));
    // The handshake's last flight (or the alert of a failed one) still waits.
    const bool flushed = flushHandshake();
    if (rc < 0 || !flushed) {
        *error = rc < 0 ? QString::fromUtf8(gnutls_strerror(rc))
                        : QStringLiteral("the client went away");
        // A transport failure seen by the pull callback is appended to GnuTLS's message, for
        // example the PRELOGIN type mismatch.
        if (!tls_->broken.isEmpty())
            *error += QStringLiteral(" (%1)").arg(tls_->broken);
        tls_.reset();
        return false;
    }
    tlsVersion_ =
        QString::fromLatin1(gnutls_protocol_get_name(gnutls_protocol_get_version(tls_->session)));
    // From now on the records go bare on the socket.
    gnutls_transport_set_pull_function(tls_->session, &tlsPullSocket);
    gnutls_transport_set_push_function(tls_->session, &tlsPushSocket);
    tls_->records = true;
    tls_->in.clear();
    return true;
}

// Waits up to ms milliseconds for an Attention message. A failed read gives Closed. Any other
// message is stored for read() and counts as Elapsed.
Link::Waited Link::waitWatching(int ms)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        const qint64 left = ms - timer.elapsed();
        if (left <= 0)
            return Waited::Elapsed;
        // A poll that times out loops back, and the recomputed time left then ends the wait.
        if (!readable(int(left)))
            continue;
        Message m;
        if (!readMessage(m))
            return Waited::Closed;
        if (m.type == Attention)
            return Waited::Attention;
        // A client does not send a request while one is answered; kept all the same.
        pending_ = std::move(m);
        hasPending_ = true;
        return Waited::Elapsed;
    }
}

// Splits the reply into chunks of packetSize_ - 8 bytes, each with its own header. With a
// packetSize_ of 4096, a 5000-byte reply gives 4088 bytes with status 0, then 912 bytes with
// status 0x01. An empty reply still yields one header-only packet.
QByteArray Link::packets(const QByteArray& reply, quint8 type)
{
    QByteArray out;
    const qsizetype room = packetSize_ - 8;
    qsizetype at = 0;
    do {
        const qsizetype size = std::min(room, reply.size() - at);
        const bool last = at + size >= reply.size();
        const int length = int(size) + 8;
        out.append(char(type)).append(char(last ? 0x01 : 0x00));
        out.append(char(length >> 8)).append(char(length & 0xff));
        // The SPID goes high byte first. The packet id is one byte, so it wraps after 255.
        out.append(char(spid_ >> 8)).append(char(spid_ & 0xff));
        out.append(char(packetId_++)).append(char(0));
        out.append(reply.constData() + at, size);
        at += size;
    } while (at < reply.size());
    return out;
}

bool Link::send(const QByteArray& reply, quint8 type)
{
    const QByteArray out = packets(reply, type);
    return writeFully(out.constData(), out.size());
}

// Writes only the first bytes of the packetised reply and ignores any write failure. packetId_
// still advances for every packet built.
void Link::sendPart(const QByteArray& reply, qsizetype bytes)
{
    const QByteArray out = packets(reply, Reply);
    writeFully(out.constData(), std::min(bytes, out.size()));
}

// Failure is sticky: once ok_ is false, every later read fails even if it would fit. A check moves
// no position.
bool Cursor::take(qsizetype n)
{
    if (!ok_ || n < 0 || pos_ + n > data_.size()) {
        ok_ = false;
        return false;
    }
    return true;
}

quint8 Cursor::u8()
{
    if (!take(1))
        return 0;
    return quint8(data_[pos_++]);
}

quint16 Cursor::u16()
{
    if (!take(2))
        return 0;
    const quint16 v = quint8(data_[pos_]) | (quint8(data_[pos_ + 1]) << 8);
    pos_ += 2;
    return v;
}

quint32 Cursor::u32()
{
    // The low half is read in its own statement, so the two u16 reads happen in stream order.
    const quint32 low = u16();
    return low | (quint32(u16()) << 16);
}

quint64 Cursor::u64()
{
    const quint64 low = u32();
    return low | (quint64(u32()) << 32);
}

QByteArray Cursor::bytes(qsizetype n)
{
    if (!take(n))
        return {};
    const QByteArray out = data_.mid(pos_, n);
    pos_ += n;
    return out;
}

// chars counts UTF-16 code units, each taking two bytes.
QString Cursor::ucs2(qsizetype chars)
{
    if (!take(chars * 2))
        return {};
    const QString out = fromUcs2(data_.constData() + pos_, chars * 2);
    pos_ += chars * 2;
    return out;
}

// Writes the low byte, then the high byte.
void Tokens::u16(quint32 v)
{
    u8(v);
    u8(v >> 8);
}

void Tokens::u32(quint32 v)
{
    u16(v);
    u16(v >> 16);
}

void Tokens::u64(quint64 v)
{
    u32(quint32(v));
    u32(quint32(v >> 32));
}

// The length prefix counts code units after cutting to 255: a 300-unit string writes 255, then 510
// bytes.
void Tokens::bVarchar(const QString& text)
{
    const QString cut = text.left(255);
    u8(cut.size());
    raw(toUcs2(cut));
}

void Tokens::usVarchar(const QString& text)
{
    const QString cut = text.left(65535);
    u16(cut.size());
    raw(toUcs2(cut));
}

// The length covers the type byte plus both values. Types 8 to 10 are skipped entirely for
// versions before 7.2.
void Tokens::envChange(quint8 type, const QByteArray& newValue, const QByteArray& oldValue)
{
    // SQL Server 2000 and 7.0 tell a client no transaction descriptors.
    if (type >= 8 && type <= 10 && version < Version::Tds72)
        return;
    u8(EnvChange);
    u16(1 + newValue.size() + oldValue.size());
    u8(type);
    raw(newValue);
    raw(oldValue);
}

// Both B_VARCHARs are built in scratch Tokens and split where the first ends.
void Tokens::envChangeText(quint8 type, const QString& newValue, const QString& oldValue)
{
    Tokens values;
    values.bVarchar(newValue);
    const qsizetype split = values.bytes.size();
    values.bVarchar(oldValue);
    envChange(type, values.bytes.left(split), values.bytes.mid(split));
}

void Tokens::message(int number, int state, int cls, const QString& text, const QString& server,
                     const QString& procedure, int line)
{
    Tokens body;
    body.u32(quint32(number));
    body.u8(state);
    body.u8(cls);
    body.usVarchar(text);
    body.bVarchar(server);
    body.bVarchar(procedure);
    if (version >= Version::Tds72)
        body.u32(quint32(line));
    else
        body.u16(quint32(line));
    u8(cls > 10 ? Error : Info);
    u16(body.bytes.size());
    raw(body.bytes);
}

// The interface byte, the four version bytes, the program name and the product version make up the
// body, with its length written before it.
void Tokens::loginAck(const QString& program)
{
    Tokens body;
    body.u8(1); // the T-SQL interface
    // The session's version, written high byte first.
    const quint32 ack = loginAckVersion(version);
    for (int shift = 24; shift >= 0; shift -= 8)
        body.u8(ack >> shift);
    body.bVarchar(program);
    body.raw(productVersion(version));
    u8(LoginAck);
    u16(body.bytes.size());
    raw(body.bytes);
}

// From 7.2 the row count takes 8 bytes. Before that it is capped to 32 bits: 5000000000 rows
// become 0xffffffff.
void Tokens::done(Token token, quint16 status, quint16 command, quint64 rows)
{
    u8(token);
    u16(status);
    u16(command);
    if (version >= Version::Tds72)
        u64(rows);
    else
        u32(quint32(std::min<quint64>(rows, 0xffffffff)));
}

// The signed status is written as its 32-bit two's complement, low byte first.
void Tokens::returnStatus(qint32 status)
{
    u8(ReturnStatus);
    u32(quint32(status));
}

} // namespace tds
