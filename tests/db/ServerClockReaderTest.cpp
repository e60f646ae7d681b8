// The reader of the server's clock, through FreeTDS to the tests' TDS server:
// its own connection, the answers and their instants, a server lost on the
// way, and its thread handing answers to the taker's thread.
#include "tests/db/DbTestSupport.h"
#include "tests/support/TdsServer.h"

#include "base/StationError.h"
#include "db/ServerClockReader.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QThread>
#include <vector>

namespace
{

// The server's clock as a test sets it: no machine's date.
const QString kServerTime = QStringLiteral("2031-07-15 05:59:00");

class ServerClockReaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(makePlantFile(dir.filePath(QStringLiteral("plant.db"))));
        server = std::make_unique<TdsServer>(dir.filePath(QStringLiteral("plant.db")));
        ASSERT_TRUE(server->started()) << server->errorText().toStdString();
        ASSERT_EQ(server->command(QStringLiteral("clock ") + kServerTime), QStringLiteral("ok"));
    }

    // A reader whose session is opened as the station opens one on this
    // server, on the test's clock; its answers are kept as they come.
    std::unique_ptr<ServerClockReader> makeReader()
    {
        auto reader = std::make_unique<ServerClockReader>(
            [this](DbSession& session) {
                ++opens;
                server->configure(session);
                session.setTimeouts(5, 5);
                return session.Connect();
            },
            [this] { return nowMs; });
        QObject::connect(
            reader.get(), &ServerClockReader::answered,
            [this](const ServerClockReading& reading) { readings.push_back(reading); });
        return reader;
    }

    size_t loginsOnServer() const
    {
        return server->requests(QStringLiteral("login"), QString()).size();
    }

    QTemporaryDir dir;
    std::unique_ptr<TdsServer> server;
    qint64 nowMs = 0;
    int opens = 0;
    std::vector<ServerClockReading> readings;
};

// The error a reading carries, as the taker meets it.
std::optional<StationError> raised(const ServerClockReading& reading)
{
    try {
        reading.textOrRaise();
    } catch (const StationError& error) {
        return error;
    }
    return std::nullopt;
}

TEST_F(ServerClockReaderTest, ReadsTheServersClockOnOneConnectionOfItsOwn)
{
    const std::unique_ptr<ServerClockReader> reader = makeReader();
    EXPECT_EQ(opens, 0) << "nothing is opened before the first read";
    for (const qint64 at : {1000, 1500, 2000}) {
        nowMs = at;
        EXPECT_TRUE(reader->readOnce());
    }
    ASSERT_EQ(readings.size(), 3u);
    for (size_t i = 0; i < readings.size(); ++i) {
        EXPECT_FALSE(readings[i].error);
        EXPECT_EQ(readings[i].textOrRaise(), kServerTime)
            << "the server's time, not this machine's";
        EXPECT_EQ(readings[i].arrivedAtMs, qint64(1000 + 500 * i));
    }
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(loginsOnServer(), 1u);
    EXPECT_EQ(server->requests(QStringLiteral("rpc"), QStringLiteral("GETDATE()")).size(), 3u);
}

// A server lost before the reader's connection opened, or after: either way
// the reading carries the lost connection's error to the taker, the same
// number and words, and the reader reads no more.
TEST_F(ServerClockReaderTest, AServerLostBeforeOrAfterTheOpenIsALostConnection)
{
    const struct {
        const char* name;
        bool readFirst;
        const char* fault;
    } cases[] = {
        {"logins_refused", false, "refuse-logins on"},
        {"server_away", true, "away"},
    };
    std::vector<QString> texts;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        readings.clear();
        ASSERT_EQ(server->command(QStringLiteral("clear")), QStringLiteral("ok"));
        ASSERT_EQ(server->command(QStringLiteral("back")), QStringLiteral("ok"));
        const std::unique_ptr<ServerClockReader> reader = makeReader();
        if (c.readFirst) {
            ASSERT_TRUE(reader->readOnce());
        }
        ASSERT_EQ(server->command(QLatin1String(c.fault)), QStringLiteral("ok"));
        nowMs = 7000;
        EXPECT_FALSE(reader->readOnce());
        ASSERT_FALSE(readings.empty());
        const ServerClockReading& failed = readings.back();
        EXPECT_TRUE(failed.error);
        EXPECT_EQ(failed.arrivedAtMs, 7000);
        const std::optional<StationError> error = raised(failed);
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->number(), ErrorNumber::ConnectionLost);
        texts.push_back(error->message());

        const size_t answers = readings.size();
        EXPECT_FALSE(reader->readOnce()) << "no read after one that failed outright";
        EXPECT_EQ(readings.size(), answers);
    }
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], texts[1]);
}

// Started, it reads on a thread of its own, and a receiver on the taker's
// thread gets each answer there, through a queued connection.
TEST_F(ServerClockReaderTest, ItsThreadHandsEachAnswerToTheTakersThread)
{
    const std::unique_ptr<ServerClockReader> reader = makeReader();
    std::vector<QThread*> readOn, takenOn;
    std::vector<QString> taken;
    QObject taker;
    QObject::connect(reader.get(), &ServerClockReader::answered, [&](const ServerClockReading&) {
        readOn.push_back(QThread::currentThread());
    });
    QObject::connect(
        reader.get(), &ServerClockReader::answered, &taker,
        [&](const ServerClockReading& reading) {
            takenOn.push_back(QThread::currentThread());
            taken.push_back(reading.textOrRaise());
        },
        Qt::QueuedConnection);

    reader->start(std::chrono::milliseconds(10));
    const QDeadlineTimer bound(30000);
    while (taken.size() < 3 && !bound.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    reader->stop();
    QCoreApplication::processEvents(); // the answers queued before the stop

    ASSERT_GE(taken.size(), 3u);
    for (const QString& text : taken)
        EXPECT_EQ(text, kServerTime);
    for (QThread* thread : readOn)
        EXPECT_NE(thread, QThread::currentThread()) << "read off the taker's thread";
    for (QThread* thread : takenOn)
        EXPECT_EQ(thread, QThread::currentThread());
    EXPECT_EQ(opens, 1);
}

} // namespace
