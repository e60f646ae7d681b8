/*
 * Serves one client connection of the test TDS server. run() reads the pre-login (or a TDS 7.0
 * login straight away), starts TLS when that is agreed, checks the LOGIN7 against the server's
 * login and opens the plant database. It then answers SQL batches, RPCs, transaction-manager
 * requests and attentions until the link closes or a handler returns false. Every request goes
 * through answer(), which logs it, takes any matching fault, waits, runs the handler's respond
 * callback into a token buffer, and then sends the buffer, cuts it short or drops the link.
 * version_, the lower of the client's and the server's TDS version, decides whether headers are
 * present and how tokens are built.
 */
#include "ClientSession.h"

#include <QDateTime>
#include <QJsonArray>
#include <QRegularExpression>
#include <cstdio>

namespace
{

// SQL Server's own lock wait has no end; a statement here gives up after a
// minute rather than hold a test for ever.
constexpr qint64 LockWaitLimitMs = 60000;

// Maps the numeric procedure IDs an RPC may send in place of a name to the names this server
// serves; any other ID gives null, which is reported as an unknown procedure.
const char* procedureName(quint16 id)
{
    switch (id) {
    case 2:
        return "sp_cursoropen";
    case 10:
        return "sp_executesql";
    case 11:
        return "sp_prepare";
    case 12:
        return "sp_execute";
    case 13:
        return "sp_prepexec";
    case 15:
        return "sp_unprepare";
    default:
        return nullptr;
    }
}

// The names a declaration gives its parameters: "@P1 varchar(8000),@P2 int".
QStringList declaredNames(const QString& declaration)
{
    QStringList names;
    // Captures each "@name" that is followed by a type word and an optional bracketed size: "@P1
    // varchar(8000),@P2 int" gives "@P1" and "@P2", in order, because unnamed values are matched
    // by position.
    static const QRegularExpression re(QStringLiteral("(@\\w+)\\s+\\w+(?:\\s*\\([^)]*\\))?"));
    for (auto it = re.globalMatch(declaration); it.hasNext();)
        names.append(it.next().captured(1));
    return names;
}

QJsonObject paramRecord(const values::Param& p)
{
    QJsonObject o;
    o.insert(QStringLiteral("name"), p.name);
    o.insert(QStringLiteral("type"), p.type);
    o.insert(QStringLiteral("size"), p.size);
    o.insert(QStringLiteral("value"), p.json);
    // Bit 0x01 of the status marks an output parameter; "output" is written only then, so where it
    // is missing TdsServer reads false.
    if (p.status & 0x01)
        o.insert(QStringLiteral("output"), true);
    return o;
}

QString paramText(const values::Param& p)
{
    // A NULL parameter gives a null QString; any other value's bytes are read as UTF-8.
    return p.value.kind == values::Cell::Null ? QString() : QString::fromUtf8(p.value.bytes);
}

} // namespace

// One call of an RPC request: procedure and params as parsed, then statement, declaration, values
// and handle filled in from them by the procedure's layout; known is false for a name or ID this
// server does not serve.
struct ClientSession::Call {
    QString procedure;
    std::vector<values::Param> params;
    // What the call runs and with what, once read.
    QString statement;
    QString declaration;
    std::vector<values::Param> values;
    int handle = 0;
    bool known = true;
};

ClientSession::ClientSession(ServerContext& server, int fd, int number)
    : server_(server), number_(number), link_(std::make_unique<tds::Link>(fd))
{
    // The process ID is 50 plus the client's number, the same ID the plant database identity and
    // the deadlock message use: client 1 is 51.
    link_->setSpid(quint16(50 + number));
}

ClientSession::~ClientSession() = default;

void ClientSession::hangUp()
{
    // This holds the same mutex run() holds while it resets link_, so a hang-up from another
    // thread finds either a live link or none.
    std::lock_guard lock(linkMutex_);
    if (link_)
        link_->shutdown();
}

QJsonObject ClientSession::entry(const char* kind, const QString& text) const
{
    QJsonObject o;
    o.insert(QStringLiteral("client"), number_);
    o.insert(QStringLiteral("kind"), QLatin1String(kind));
    o.insert(QStringLiteral("text"), text);
    return o;
}

void ClientSession::run()
{
    tds::Message first;
    // Any other message type ends the session, as does a handler that returns false.
    if (preLogin(first) && login(first)) {
        tds::Message message;
        while (link_->read(message)) {
            bool go = true;
            switch (message.type) {
            case tds::SqlBatch:
                go = batch(message);
                break;
            case tds::Rpc:
                go = rpc(message);
                break;
            case tds::TransactionManager:
                go = transaction(message);
                break;
            case tds::Attention:
                attention();
                break;
            default:
                go = false;
                break;
            }
            if (!go)
                break;
        }
    }
    // The database closes before the link; link_ is reset under the mutex so that hangUp() never
    // reaches a freed link.
    db_.reset();
    std::lock_guard lock(linkMutex_);
    link_.reset();
}

namespace
{

// The client's ENCRYPTION option in its pre-login; a client that names
// none is taken as one that would encrypt its login.
quint8 clientEncryption(const QByteArray& body)
{
    // Walks the 5-byte option headers (a token, then a 16-bit offset and a 16-bit length, high
    // byte first) until the 0xff terminator; the first ENCRYPTION option (token 1) with a length
    // and an in-range offset gives the byte at that offset.
    for (qsizetype at = 0; at + 5 <= body.size() && quint8(body[at]) != 0xff; at += 5) {
        const int offset = (quint8(body[at + 1]) << 8) | quint8(body[at + 2]);
        const int length = (quint8(body[at + 3]) << 8) | quint8(body[at + 4]);
        if (quint8(body[at]) == 1 && length >= 1 && offset < body.size())
            return quint8(body[offset]);
    }
    return EncryptOff;
}

} // namespace

// On success, next holds the message that follows the pre-login and any TLS handshake, and login()
// requires that message to be the LOGIN7.
bool ClientSession::preLogin(tds::Message& next)
{
    if (!link_->read(next))
        return false;
    if (next.type == tds::Login7) {
        // A TDS 7.0 client logs in at once, without a pre-login, and so
        // without encryption: a server that forces encryption refuses it.
        return server_.encryption != Encryption::Force;
    }
    // SQL Server 7.0 knows no pre-login and hangs up on one.
    if (next.type != tds::PreLogin || server_.version == tds::Version::Tds70)
        return false;
    // The client's wish and the server's setting give both the byte to answer and the road: clear,
    // TLS for the login only, TLS for the whole session, or hanging up after the answer.
    const EncryptionAnswer encryption =
        answerEncryption(server_.encryption, clientEncryption(next.body));

    // VERSION, ENCRYPTION, INSTOPT (the default instance) and, from TDS 7.2
    // (SQL Server 2005), MARS off.
    const bool mars = server_.version >= tds::Version::Tds72;
    const int options = mars ? 4 : 3;
    // Option data starts after every 5-byte header and the 0xff terminator. With MARS that is 4 ×
    // 5 + 1 = 21, so VERSION's 6 bytes are at 21, ENCRYPTION at 27, INSTOPT at 28 and MARS at 29;
    // without MARS the data starts at 16.
    const int dataAt = options * 5 + 1;
    tds::Tokens reply;
    const auto option = [&](quint8 token, int offset, int length) {
        reply.u8(token);
        reply.u8(offset >> 8);
        reply.u8(offset & 0xff);
        reply.u8(length >> 8);
        reply.u8(length & 0xff);
    };
    option(0, dataAt, 6);
    option(1, dataAt + 6, 1);
    option(2, dataAt + 7, 1);
    if (mars)
        option(4, dataAt + 8, 1);
    reply.u8(0xff);
    reply.raw(tds::productVersion(server_.version));
    reply.u16(0); // sub-build
    reply.u8(encryption.answer);
    reply.u8(0x00); // instance: the default one
    if (mars)
        reply.u8(0x00);
    // The configured delay holds back the pre-login answer; a client that hangs up in the meantime
    // ends the session.
    if (const int delay = server_.faults.delayMs(); delay > 0)
        if (link_->waitWatching(delay) == tds::Link::Waited::Closed)
            return false;
    if (!link_->send(reply.bytes))
        return false;
    // The answer has already been sent, even on the hang-up road, so the client reads the server's
    // reply before the link drops or TLS begins.
    switch (encryption.road) {
    case EncryptionAnswer::HangUp:
        return false;
    case EncryptionAnswer::Clear:
        break;
    case EncryptionAnswer::LoginOnly:
    case EncryptionAnswer::WholeSession: {
        const bool loginOnly = encryption.road == EncryptionAnswer::LoginOnly;
        QString error;
        if (!link_->startTls(server_.tls, loginOnly, &error)) {
            std::fprintf(stderr, "rollcheck-tds-server: client %d: TLS handshake: %s\n", number_,
                         qPrintable(error));
            return false;
        }
        encryption_ = loginOnly ? QStringLiteral("login") : QStringLiteral("session");
        break;
    }
    }
    // After TLS, the next message (expected to be the login) is read over the encrypted link.
    return link_->read(next);
}

// Finds where a request's own data begins. Before TDS 7.2 there are no headers and it is 0; from
// 7.2 it is the ALL_HEADERS length. A length below 4 or past the body gives -1, which every caller
// treats as the end of the session.
qsizetype ClientSession::afterHeaders(const tds::Message& message) const
{
    if (version_ < tds::Version::Tds72)
        return 0;
    // ALL_HEADERS: its whole length first, itself included.
    tds::Cursor in(message.body);
    const quint32 length = in.u32();
    if (!in.ok() || length < 4 || length > quint32(message.body.size()))
        return -1;
    return qsizetype(length);
}

bool ClientSession::login(const tds::Message& message)
{
    if (message.type != tds::Login7)
        return false;
    tds::Cursor in(message.body);
    in.seek(4);
    // The agreed version is the lower of the client's and the server's, so a 7.4 client on a 7.2
    // server speaks 7.2.
    version_ = std::min(tds::versionOfLogin(in.u32()), server_.version);
    const quint32 packetSize = in.u32();
    // Each LOGIN7 field is a 16-bit offset and a character count at a fixed place, and its text is
    // that many UCS-2 characters. The password's bytes are turned back first: each is xored with
    // 0xa5, then its two halves are swapped.
    const auto field = [&](int offsetAt, bool password = false) {
        tds::Cursor at(message.body, offsetAt);
        const quint16 offset = at.u16();
        const quint16 chars = at.u16();
        QByteArray bytes = message.body.mid(offset, chars * 2);
        if (password)
            for (char& b : bytes) {
                const quint8 x = quint8(b) ^ 0xa5;
                b = char(((x & 0x0f) << 4) | (x >> 4));
            }
        return tds::fromUcs2(bytes.constData(), bytes.size());
    };
    user_ = field(40);
    const QString password = field(44, true);
    const QString database = field(68);
    // A packet size of 0 means 4096, and any other size is clamped to 512..32767, so 100 becomes
    // 512 and 8192 stays 8192.
    const int size = packetSize == 0 ? 4096 : int(std::clamp<quint32>(packetSize, 512, 32767));

    QJsonObject record =
        entry("login", QStringLiteral("LOGIN7 user=%1 database=%2").arg(user_, database));
    record.insert(QStringLiteral("user"), user_);
    record.insert(QStringLiteral("database"), database);
    record.insert(QStringLiteral("tds_version"), tds::versionName(version_));
    record.insert(QStringLiteral("encryption"), encryption_);
    record.insert(QStringLiteral("tls"), link_->tlsVersion());
    bool loggedIn = false;
    // The login goes through answer() like any request, so faults and delays apply to it; loggedIn
    // is set only on the successful road.
    const bool go = answer(
        record, record.value(QStringLiteral("text")).toString(),
        [&](tds::Tokens& out, const Fault* fault) {
            const QString held = server_.database;
            const auto refuse = [&](bool missingDatabase) {
                if (missingDatabase)
                    out.message(
                        4060, 1, 11,
                        QStringLiteral("Cannot open database \"%1\" requested by the login. "
                                       "The login failed.")
                            .arg(database),
                        server_.serverName);
                out.message(18456, 1, 14, QStringLiteral("Login failed for user '%1'.").arg(user_),
                            server_.serverName);
                out.done(tds::Done, tds::DoneError, 0, 0);
            };
            // An injected 4060 or 18456 fails the login as a real refusal would; any other number
            // gives a generic class 16 error and a DONE with the error flag.
            if (fault && fault->kind == Fault::Error) {
                if (fault->number == 4060 || fault->number == 18456)
                    refuse(fault->number == 4060);
                else {
                    out.message(fault->number, 1, 16,
                                QStringLiteral("Error %1 raised by the test server for this login.")
                                    .arg(fault->number),
                                server_.serverName);
                    out.done(tds::Done, tds::DoneError, 0, 0);
                }
                return;
            }
            // The login name is compared without regard to case and the password with case
            // counted; a mismatch in either, or refuseLogins on, gives 18456 alone.
            if (server_.faults.refuseLogins() ||
                user_.compare(server_.login, Qt::CaseInsensitive) != 0 ||
                password != server_.password) {
                refuse(false);
                return;
            }
            // An empty database name takes the database the server holds; any other name must
            // match it, or the client gets 4060 and then 18456.
            if (!database.isEmpty() && database.compare(held, Qt::CaseInsensitive) != 0) {
                refuse(true);
                return;
            }
            // Each logged-in client opens its own PlantDatabase on the plant file, identified by
            // server name, database and its process ID.
            db_ = std::make_unique<PlantDatabase>(
                server_.types, PlantDatabase::Identity{server_.serverName, held, 50 + number_});
            QString error;
            if (!db_->open(server_.plantPath, &error)) {
                db_.reset();
                out.message(
                    4060, 1, 11,
                    QStringLiteral("Cannot open database \"%1\" requested by the login. The "
                                   "login failed. (%2)")
                        .arg(held, error),
                    server_.serverName);
                out.done(tds::Done, tds::DoneError, 0, 0);
                return;
            }
            // Called while a statement waits for a lock, this watches the link for 10 ms on each
            // call. Once more than a minute has passed since the request began, it times out; an
            // attention or a closed link cancels the wait and sets a flag that answer() reads once
            // the statement returns.
            db_->setLockWait([this] {
                if (QDateTime::currentMSecsSinceEpoch() - lockWaitStart_ > LockWaitLimitMs)
                    return PlantDatabase::LockWait::TimedOut;
                switch (link_->waitWatching(10)) {
                case tds::Link::Waited::Elapsed:
                    return PlantDatabase::LockWait::Wait;
                case tds::Link::Waited::Attention:
                    attentionSeen_ = true;
                    return PlantDatabase::LockWait::Cancelled;
                case tds::Link::Waited::Closed:
                    closedSeen_ = true;
                    break;
                }
                return PlantDatabase::LockWait::Cancelled;
            });
            // The login answer moves the database from master to the one held, gives the collation
            // from TDS 7.1 on, sets the language and, for 7.0 only, the character set and sort
            // order; then come the acknowledgement and the packet size.
            out.envChangeText(1, held, QStringLiteral("master"));
            out.message(5701, 2, 0, QStringLiteral("Changed database context to '%1'.").arg(held),
                        server_.serverName);
            if (version_ >= tds::Version::Tds71) {
                // The new collation value is one length byte of 5 followed by the five collation
                // bytes; the old value is a single zero byte.
                QByteArray collation(1, 5);
                collation.append(values::PlantCollation, 5);
                out.envChange(7, collation, QByteArray(1, 0));
            }
            out.envChangeText(2, QStringLiteral("us_english"), QString());
            out.message(5703, 1, 0, QStringLiteral("Changed language setting to us_english."),
                        server_.serverName);
            if (version_ == tds::Version::Tds70) {
                // Before collations a client converts varchar by the
                // server's character set, code page 949, and is told the
                // Unicode sort order: Korean (1042), insensitive to case,
                // kana and width (196609).
                out.envChangeText(3, QStringLiteral("cp949"), QString());
                out.envChangeText(5, QStringLiteral("1042"), QString());
                out.envChangeText(6, QStringLiteral("196609"), QString());
            }
            out.loginAck(QStringLiteral("Microsoft SQL Server"));
            // The packet size change gives the agreed size, with 4096 as the old value.
            out.envChangeText(4, QString::number(size), QStringLiteral("4096"));
            out.done(tds::Done, 0, 0, 0);
            loggedIn = true;
        });
    // answer() has already sent the login reply, so the new packet size applies only to the
    // messages after it.
    if (loggedIn)
        link_->setPacketSize(size);
    // A refused login is answered and then ends the session.
    return go && loggedIn;
}

bool ClientSession::answer(const QJsonObject& record, const QString& matchText,
                           const std::function<void(tds::Tokens&, const Fault*)>& respond)
{
    // Each request is logged before faults are looked at, so a dropped request still shows in
    // requests().
    server_.log.write(record);
    // At most one fault is taken per request, by its match text; a Stall fault adds its number, in
    // milliseconds, to the configured delay.
    const std::optional<Fault> fault = server_.faults.take(matchText);
    const int wait =
        server_.faults.delayMs() + (fault && fault->kind == Fault::Stall ? fault->number : 0);
    if (wait > 0) {
        // If an attention arrives during the wait, it gets only its own answer and the session
        // goes on; a closed link ends the session.
        switch (link_->waitWatching(wait)) {
        case tds::Link::Waited::Closed:
            return false;
        case tds::Link::Waited::Attention:
            attention();
            return true;
        case tds::Link::Waited::Elapsed:
            break;
        }
    }
    // DropBefore ends the session without running the request.
    if (fault && fault->kind == Fault::DropBefore)
        return false;
    tds::Tokens out(version_);
    // The flags and the start of the lock wait are reset for this request, because the lock-wait
    // callback sets and reads them.
    attentionSeen_ = false;
    closedSeen_ = false;
    lockWaitStart_ = QDateTime::currentMSecsSinceEpoch();
    // A link dropped after a statement, or in the middle of its answer,
    // drops it before the statements after it in the same request: the
    // server runs a request's statements one after another, and a client
    // gone before the commit leaves the transaction to be rolled back.
    const bool dropsAfter =
        fault && (fault->kind == Fault::DropAfter || fault->kind == Fault::DropMid);
    // The database is given the fault's pattern so it stops after the matching statement; the
    // pattern is cleared afterwards so the next request runs whole.
    if (db_)
        db_->setStopAfter(dropsAfter ? fault->pattern : QString());
    respond(out, fault ? &*fault : nullptr);
    if (db_)
        db_->setStopAfter(QString());
    if (closedSeen_)
        return false;
    if (attentionSeen_) {
        // Cancelled while it waited for a lock: only the cancel's answer.
        attention();
        return true;
    }
    if (fault && fault->kind == Fault::DropAfter)
        return false;
    if (fault && fault->kind == Fault::DropMid) {
        // DropMid sends about half of the answer, (size + 8) / 2 bytes (54 of 100), and then drops
        // the link.
        link_->sendPart(out.bytes, (out.bytes.size() + 8) / 2);
        return false;
    }
    return link_->send(out.bytes);
}

void ClientSession::attention()
{
    // An attention is logged and answered with a single DONE that carries the attention flag.
    server_.log.write(entry("attention", QString()));
    tds::Tokens out(version_);
    out.done(tds::Done, tds::DoneAttention, 0, 0);
    link_->send(out.bytes);
}

// Writes the error a fault asks for. Duplicate keys go through the database with the statement and
// the value. A deadlock (1205) first abandons the open transaction. Other known numbers get their
// own message, state and class, and unknown numbers a generic class 16 message.
void ClientSession::injectedError(tds::Tokens& out, int number, const QString& statement,
                                  const QString& value)
{
    switch (number) {
    case 2601:
    case 2627:
        db_->duplicateKeyError(out, number, statement, value);
        return;
    case 1205:
        db_->abandonTransaction(out);
        db_->message(out, 1205, 51, 13,
                     QStringLiteral("Transaction (Process ID %1) was deadlocked on lock resources "
                                    "with another process and has been chosen as the deadlock "
                                    "victim. Rerun the transaction.")
                         .arg(50 + number_));
        return;
    case 1222:
        db_->message(out, 1222, 56, 16, QStringLiteral("Lock request time out period exceeded."));
        return;
    case 4060:
        db_->message(out, 4060, 1, 11,
                     QStringLiteral("Cannot open database \"%1\" requested by the login. The login "
                                    "failed.")
                         .arg(server_.database));
        return;
    case 18456:
        db_->message(out, 18456, 1, 14, QStringLiteral("Login failed for user '%1'.").arg(user_));
        return;
    default:
        db_->message(
            out, number, 1, 16,
            QStringLiteral("Error %1 raised by the test server for this request.").arg(number));
        return;
    }
}

bool ClientSession::batch(const tds::Message& message)
{
    const qsizetype start = afterHeaders(message);
    if (start < 0)
        return false;
    // The batch text is the UCS-2 from the end of the headers to the end of the body.
    const QString text =
        tds::fromUcs2(message.body.constData() + start, message.body.size() - start);
    return answer(entry("batch", text), text, [&](tds::Tokens& out, const Fault* fault) {
        // An injected error is answered in place of running the text, and the DONE carries the
        // error flag.
        if (fault && fault->kind == Fault::Error) {
            injectedError(out, fault->number, text, QStringLiteral("?"));
            out.done(tds::Done, tds::DoneError, 0, 0);
            return;
        }
        db_->run(text, {}, out, false);
    });
}

// Answers one call, checking in this order: an unknown procedure (2812), sp_execute of an unknown
// handle (8179), an injected error, a run, or sp_prepare's description of the result. Then come
// the return status (0 or 1), any return values and a DONEPROC whose error flag follows the
// outcome.
bool ClientSession::runCall(Call& call, tds::Tokens& out, const Fault* fault)
{
    const QString& p = call.procedure;
    const bool runs =
        p == u"sp_executesql" || p == u"sp_prepexec" || p == u"sp_execute" || p == u"sp_cursoropen";
    bool ok = true;
    if (!call.known) {
        db_->message(out, 2812, 62, 16,
                     QStringLiteral("Could not find stored procedure '%1'.").arg(call.procedure));
        ok = false;
    } else if (p == u"sp_execute" && !prepared_.contains(call.handle)) {
        db_->message(
            out, 8179, 4, 16,
            QStringLiteral("Could not find prepared statement with handle %1.").arg(call.handle));
        ok = false;
    } else if (runs && fault && fault->kind == Fault::Error) {
        injectedError(out, fault->number, call.statement,
                      call.values.empty() ? QStringLiteral("?") : paramText(call.values[0]));
        // The injected error ends with DONEINPROC marked "more", because the return status and
        // DONEPROC still follow.
        out.done(tds::DoneInProc, tds::DoneError | tds::DoneMore, 0, 0);
        ok = false;
    } else if (runs) {
        ok = db_->run(call.statement, call.values, out, true);
    } else if (p == u"sp_prepare") {
        ok = db_->describe(call.statement, out);
    }
    // The handle is removed whatever the outcome; removing an unknown handle changes nothing.
    if (p == u"sp_unprepare")
        prepared_.remove(call.handle);
    out.returnStatus(ok ? 0 : 1);
    if (p == u"sp_prepare" || p == u"sp_prepexec")
        values::writeReturnInt(out, 0, call.params.empty() ? QString() : call.params[0].name,
                               call.handle);
    if (p == u"sp_cursoropen") {
        // No server cursor: the statement ran as it is, cursor 0, the options
        // as asked, no rows.
        for (size_t i = 0; i < call.params.size() && i < 5; ++i)
            if (call.params[i].status & 0x01)
                values::writeReturnInt(out, int(i), call.params[i].name,
                                       i == 2 || i == 3 ? qint32(call.params[i].value.integer) : 0);
    }
    out.done(tds::DoneProc, ok ? 0 : tds::DoneError, tds::CmdExecute, 0);
    return ok;
}

// Parses every call in the request before answering any, so a malformed request ends the session
// with no call run. It then answers the calls in order and stops at the first whose answer ends
// the session.
bool ClientSession::rpc(const tds::Message& message)
{
    const qsizetype start = afterHeaders(message);
    if (start < 0)
        return false;
    tds::Cursor in(message.body, start);
    std::vector<Call> calls;
    while (!in.atEnd() && in.ok()) {
        Call call;
        const quint16 nameLength = in.u16();
        // A name length of 0xffff means a numeric procedure ID follows. Otherwise the name is
        // matched without regard to case, with or without "sys.", and is stored in its plain form.
        if (nameLength == 0xffff) {
            const quint16 id = in.u16();
            const char* name = procedureName(id);
            call.procedure =
                name ? QString::fromLatin1(name) : QStringLiteral("procedure %1").arg(id);
            call.known = name != nullptr;
        } else {
            call.procedure = in.ucs2(nameLength);
            const QString lower = call.procedure.toLower();
            call.known = false;
            for (quint16 id : {2, 10, 11, 12, 13, 15})
                if (lower == QLatin1String(procedureName(id)) ||
                    lower == QStringLiteral("sys.") + QLatin1String(procedureName(id))) {
                    call.procedure = QLatin1String(procedureName(id));
                    call.known = true;
                }
        }
        in.u16(); // option flags
        while (!in.atEnd()) {
            const quint8 next = quint8(message.body[in.pos()]);
            // A separator byte (0x80, 0xfe or 0xff) ends this call's parameters and is consumed,
            // so the next call starts after it.
            if (next == 0x80 || next == 0xfe || next == 0xff) {
                in.u8();
                break;
            }
            values::Param param;
            // A parameter that cannot be read ends the session.
            if (!values::readParam(in, param, version_))
                return false;
            call.params.push_back(param);
        }
        if (!in.ok())
            return false;

        // Which parameters are the statement, its declaration and its values.
        const QString& p = call.procedure;
        const auto text = [&](size_t i) {
            return i < call.params.size() ? paramText(call.params[i]) : QString();
        };
        size_t firstValue = call.params.size();
        // Where each procedure keeps its parts: sp_cursoropen has the statement at 1, the
        // declaration at 5 and values from 6; sp_executesql has the statement at 0, the
        // declaration at 1 and values from 2; sp_prepare and sp_prepexec have the declaration at 1
        // and the statement at 2, with values from 3 for sp_prepexec only.
        if (p == u"sp_cursoropen") {
            call.statement = text(1);
            call.declaration = text(5);
            firstValue = 6;
        } else if (p == u"sp_executesql") {
            call.statement = text(0);
            call.declaration = text(1);
            firstValue = 2;
        } else if (p == u"sp_prepare" || p == u"sp_prepexec") {
            call.declaration = text(1);
            call.statement = text(2);
            // Handles count up from 1 within this session and are stored while the request is
            // parsed, before the call is answered.
            call.handle = ++nextHandle_;
            prepared_.insert(call.handle, {call.statement, call.declaration});
            firstValue = p == u"sp_prepexec" ? 3 : call.params.size();
        } else if (p == u"sp_execute" || p == u"sp_unprepare") {
            // The handle is the first parameter's integer; an unknown handle gives an empty
            // statement here and is refused with 8179 when the call is answered.
            call.handle = call.params.empty() ? 0 : int(call.params[0].value.integer);
            const Prepared prepared = prepared_.value(call.handle);
            call.statement = prepared.statement;
            call.declaration = prepared.declaration;
            firstValue = p == u"sp_execute" ? 1 : call.params.size();
        }
        const QStringList names = declaredNames(call.declaration);
        for (size_t i = firstValue; i < call.params.size(); ++i) {
            values::Param v = call.params[i];
            // FreeTDS sends the values without names: they are the
            // declaration's, in order.
            if (v.name.isEmpty() && qsizetype(i - firstValue) < names.size())
                v.name = names[qsizetype(i - firstValue)];
            // The name is also written back into params, so the record shows the declared names.
            call.params[i].name = v.name;
            call.values.push_back(v);
        }
        calls.push_back(std::move(call));
    }

    for (Call& call : calls) {
        QJsonObject record = entry("rpc", call.statement);
        record.insert(QStringLiteral("proc"), call.procedure);
        if (call.handle)
            record.insert(QStringLiteral("handle"), call.handle);
        if (!call.declaration.isEmpty())
            record.insert(QStringLiteral("declaration"), call.declaration);
        QJsonArray params;
        for (const values::Param& param : call.params)
            params.append(paramRecord(param));
        record.insert(QStringLiteral("params"), params);
        // A call that runs nothing (sp_unprepare, sp_prepare) is matched by
        // its name only: a fault meant for a statement waits for its run.
        const bool runs = call.procedure == u"sp_executesql" || call.procedure == u"sp_prepexec" ||
                          call.procedure == u"sp_execute" || call.procedure == u"sp_cursoropen";
        // For a call that runs, the match text is the procedure, a space and the statement, such
        // as "sp_prepexec SELECT ...".
        const QString match = runs ? call.procedure + u' ' + call.statement : call.procedure;
        const bool go = answer(record, match, [&](tds::Tokens& out, const Fault* fault) {
            runCall(call, out, fault);
        });
        if (!go)
            return false;
    }
    return true;
}

bool ClientSession::transaction(const tds::Message& message)
{
    const qsizetype start = afterHeaders(message);
    if (start < 0)
        return false;
    tds::Cursor in(message.body, start);
    // Request types: 5 begins (an isolation level, then a name); 7 commits and 8 rolls back (a
    // name, then a flag whose bit 0x01 begins a new transaction); 9 saves; any other is logged by
    // its number and refused.
    const quint16 request = in.u16();
    // Beginning, committing and rolling back through the transaction manager
    // start with TDS 7.2 (SQL Server 2005); before it only DTC's requests.
    const bool served = version_ >= tds::Version::Tds72;
    QString text;
    bool beginAgain = false;
    switch (request) {
    case 5:
        in.u8(); // isolation level
        in.bVarchar();
        text = QStringLiteral("BEGIN TRANSACTION");
        break;
    case 7:
    case 8:
        in.bVarchar();
        beginAgain = in.u8() & 0x01;
        text = request == 7 ? QStringLiteral("COMMIT TRANSACTION")
                            : QStringLiteral("ROLLBACK TRANSACTION");
        if (beginAgain)
            text += QStringLiteral("; BEGIN TRANSACTION");
        break;
    case 9:
        text = QStringLiteral("SAVE TRANSACTION");
        break;
    default:
        text = QStringLiteral("transaction request %1").arg(request);
        break;
    }
    // The text serves both as the logged statement and as what faults are matched against.
    return answer(entry("transaction", text), text, [&](tds::Tokens& out, const Fault* fault) {
        bool ok = true;
        if (fault && fault->kind == Fault::Error) {
            injectedError(out, fault->number, text, QStringLiteral("?"));
            ok = false;
        } else if (!served) {
            db_->message(
                out, 3910, 1, 16,
                QStringLiteral("The transaction request %1 is not served here.").arg(request));
            ok = false;
        } else if (request == 5) {
            ok = db_->begin(out);
        } else if (request == 7 || request == 8) {
            ok = request == 7 ? db_->commit(out) : db_->rollback(out);
            // The commit or rollback must succeed before the new transaction begins.
            if (ok && beginAgain)
                ok = db_->begin(out);
        } else if (request != 9) {
            db_->message(
                out, 3910, 1, 16,
                QStringLiteral("The transaction request %1 is not served here.").arg(request));
            ok = false;
        }
        out.done(tds::Done, ok ? 0 : tds::DoneError, 0, 0);
    });
}
