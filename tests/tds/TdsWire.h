#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <memory>
#include <optional>

class TlsConfig;

// The bytes of TDS 7.0 to 7.4 as the test server reads and writes them:
// packets on a socket (in the clear or in TLS), the tokens of a reply, and a
// cursor over a client's message.
namespace tds
{

// The TDS versions of SQL Server's eras, in order: 7.0 SQL Server 7.0, 7.1
// SQL Server 2000, 7.2 SQL Server 2005, 7.3 SQL Server 2008, 7.4 SQL Server
// 2012 and later. A session speaks the lower of the client's and the
// server's.
enum class Version : quint8 { Tds70, Tds71, Tds72, Tds73, Tds74 };

// "7.0" .. "7.4", as the command line and the record write them.
QString versionName(Version version);
std::optional<Version> versionNamed(const QString& name);
// The version a LOGIN7 asks for (its TDSVersion field, read little-endian:
// 0x70000000 for 7.0 .. 0x74000004 for 7.4). Above 7.4: 7.4.
Version versionOfLogin(quint32 field);
// The version as LOGINACK carries it (SQL Server writes 7.0 as 0x07000000).
quint32 loginAckVersion(Version version);
// The product version of the era's server, as LOGINACK and the pre-login's
// VERSION carry it: major, minor, build (two bytes, high first).
QByteArray productVersion(Version version);

enum PacketType : quint8 {
    SqlBatch = 1,
    Rpc = 3,
    Reply = 4,
    Attention = 6,
    TransactionManager = 14,
    Login7 = 16,
    PreLogin = 18,
};

enum Token : quint8 {
    ReturnStatus = 0x79,
    ColMetadata = 0x81,
    Error = 0xAA,
    Info = 0xAB,
    ReturnValue = 0xAC,
    LoginAck = 0xAD,
    Row = 0xD1,
    EnvChange = 0xE3,
    Done = 0xFD,
    DoneProc = 0xFE,
    DoneInProc = 0xFF,
};

enum DoneStatus : quint16 {
    DoneFinal = 0x0000,
    DoneMore = 0x0001,
    DoneError = 0x0002,
    DoneCount = 0x0010,
    DoneAttention = 0x0020,
    DoneServerError = 0x0100,
};

// The statement kinds a DONE names (its CurCmd).
enum DoneCommand : quint16 {
    CmdNone = 0,
    CmdSelect = 0xC1,
    CmdInsert = 0xC3,
    CmdDelete = 0xC4,
    CmdUpdate = 0xC5,
    CmdBeginTran = 0xD4,
    CmdCommit = 0xD5,
    CmdRollback = 0xD6,
    CmdExecute = 0xE0,
};

// UCS-2 little-endian, as every text of the protocol's own travels.
QByteArray toUcs2(const QString& text);
QString fromUcs2(const char* data, qsizetype bytes);

// A whole message of the client: its packets' bodies joined.
struct Message {
    quint8 type = 0;
    QByteArray body;
};

// One client's socket. Replies are cut into packets of the size agreed at login.
//
// With TLS the handshake travels inside PRELOGIN packets (type 18), as SQL
// Server's does in TDS 7.x; once it is done the TLS records go bare on the
// socket and carry the TDS packets, for the login only (one packet, then the
// clear again) or for the whole session.
class Link
{
public:
    explicit Link(int fd);
    ~Link();
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    int fd() const { return fd_; }

    // The TLS handshake in PRELOGIN packets, then every packet in TLS
    // records; with loginOnly, the next packet the client sends only (its
    // LOGIN7), the rest of the session in the clear. False with the reason
    // when the handshake fails.
    bool startTls(const TlsConfig& config, bool loginOnly, QString* error);
    // The TLS version agreed ("TLS1.2"), empty without TLS.
    QString tlsVersion() const { return tlsVersion_; }

    // The next whole message; false when the client has gone (or sent nonsense).
    bool read(Message& message);

    // Waits ms milliseconds watching the client, as a busy server does: an
    // attention (a cancel) ends the wait early and is consumed.
    enum class Waited { Elapsed, Attention, Closed };
    Waited waitWatching(int ms);

    // A whole reply as packets of type 4.
    bool send(const QByteArray& reply, quint8 type = Reply);
    // The first bytes of a reply in packets, the last one cut short: what a
    // client sees of a server that dies while it answers.
    void sendPart(const QByteArray& reply, qsizetype bytes);

    void setPacketSize(int size) { packetSize_ = size; }
    void setSpid(quint16 spid) { spid_ = spid; }
    void shutdown();

private:
    struct Tls;
    QByteArray packets(const QByteArray& reply, quint8 type);
    bool readMessage(Message& message);
    bool readFully(char* into, qsizetype size);
    bool writeFully(const char* from, qsizetype size);
    bool readRaw(char* into, qsizetype size);
    bool writeRaw(const char* from, qsizetype size);
    // Whether a read would not block: bytes on the socket, or a TLS record
    // already read and not yet taken.
    bool readable(int ms);
    // GnuTLS's transport while the handshake travels in PRELOGIN packets.
    static long tlsPullHandshake(void* link, void* data, size_t size);
    static long tlsPushHandshake(void* link, const void* data, size_t size);
    static int tlsPullTimeout(void* link, unsigned int ms);
    // And once it is done, on the socket itself.
    static long tlsPullSocket(void* link, void* data, size_t size);
    static long tlsPushSocket(void* link, const void* data, size_t size);
    bool flushHandshake();

    int fd_;
    std::unique_ptr<Tls> tls_;
    QString tlsVersion_;
    // A message that came while waiting and was not an attention.
    Message pending_;
    bool hasPending_ = false;
    int packetSize_ = 4096;
    quint16 spid_ = 0;
    quint8 packetId_ = 1;
};

// A client's message read field by field; a read past the end marks it bad
// and gives zeros.
class Cursor
{
public:
    explicit Cursor(const QByteArray& data, qsizetype at = 0) : data_(data), pos_(at) {}

    bool ok() const { return ok_; }
    bool atEnd() const { return pos_ >= data_.size(); }
    qsizetype pos() const { return pos_; }
    void seek(qsizetype at) { pos_ = at; }

    quint8 u8();
    quint16 u16();
    quint32 u32();
    quint64 u64();
    QByteArray bytes(qsizetype n);
    QString ucs2(qsizetype chars);
    QString bVarchar() { return ucs2(u8()); }
    QString usVarchar() { return ucs2(u16()); }

private:
    bool take(qsizetype n);

    const QByteArray& data_;
    qsizetype pos_;
    bool ok_ = true;
};

// The tokens of a reply, written in order.
class Tokens
{
public:
    Tokens() = default;
    explicit Tokens(Version v) : version(v) {}

    QByteArray bytes;
    // The session's version: what the tokens hold and how wide they are.
    Version version = Version::Tds74;

    void u8(quint32 v) { bytes.append(char(v & 0xff)); }
    void u16(quint32 v);
    void u32(quint32 v);
    void u64(quint64 v);
    void bVarchar(const QString& text);
    void usVarchar(const QString& text);
    void raw(const QByteArray& b) { bytes.append(b); }

    // An ENVCHANGE. The transaction descriptors (types 8, 9 and 10) start
    // with TDS 7.2: an older session gets none.
    void envChange(quint8 type, const QByteArray& newValue, const QByteArray& oldValue);
    void envChangeText(quint8 type, const QString& newValue, const QString& oldValue);
    // An ERROR (or INFO when cls is 10 or less) token as SQL Server writes
    // it; its line number is 2 bytes before TDS 7.2, 4 from 7.2.
    void message(int number, int state, int cls, const QString& text, const QString& server,
                 const QString& procedure = {}, int line = 1);
    void loginAck(const QString& program);
    // The row count is 4 bytes before TDS 7.2, 8 from 7.2.
    void done(Token token, quint16 status, quint16 command, quint64 rows = 0);
    void returnStatus(qint32 status);
};

} // namespace tds
