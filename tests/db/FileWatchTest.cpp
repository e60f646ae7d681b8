// The watch that spares most statements a stat of the database file: it must
// see every way the file can be removed or replaced, and stay alarmed until
// the engine has said the file is in place.
#include "DbTestSupport.h"

#include "base/StationError.h"
#include "db/DbRecordset.h"
#include "db/DbSession.h"
#include "db/EmbeddedConnection.h"
#include "db/FileWatch.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace
{

// Writes one byte so the file exists with content, and returns the path so a single call both
// makes the file and names it for the watch.
QString writeFile(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("x");
    return path;
}

TEST(FileWatch, EveryWayTheFileCanGoIsSeenUntilTheEngineAnswers)
{
    // Each change gets the temporary folder and the watched file's path; cases that need no folder
    // ignore it.
    struct Case {
        const char* what;
        std::function<void(const QString& dir, const QString& file)> change;
    } cases[] = {
        {"removed", [](const QString&, const QString& file) { QFile::remove(file); }},
        {"renamed away",
         [](const QString& dir, const QString& file) { QFile::rename(file, dir + "/away.db"); }},
        {"replaced by a rename over it",
         [](const QString& dir, const QString& file) {
             // The replacement is made first and then renamed over the watched name, so the name
             // stays but now points at another file.
             writeFile(dir + "/new.db");
             ::rename(QFile::encodeName(dir + "/new.db").constData(),
                      QFile::encodeName(file).constData());
         }},
        {"given a second name",
         [](const QString& dir, const QString& file) {
             ::link(QFile::encodeName(file).constData(),
                    QFile::encodeName(dir + "/link.db").constData());
         }},
        {"another file made in its folder (the engine then finds it in place)",
         [](const QString& dir, const QString&) { writeFile(dir + "/plant.db-journal"); }},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString file = writeFile(dir.filePath("plant.db"));
        FileWatch watch;
        ASSERT_TRUE(watch.watch(file)) << c.what;
        EXPECT_FALSE(watch.mayHaveMoved()) << c.what;
        c.change(dir.path(), file);
        // Brings in the kernel's notes here, so the check below does not depend on when the
        // watch's own thread wakes.
        watch.takeInNotes();
        EXPECT_TRUE(watch.mayHaveMoved()) << c.what;
        // Reading the flag does not lower it: asked twice, it still says the file may have moved,
        // and only stillInPlace clears it.
        EXPECT_TRUE(watch.mayHaveMoved()) << c.what << ": alarmed until the engine has answered";
        watch.stillInPlace();
        EXPECT_FALSE(watch.mayHaveMoved()) << c.what;
        // A watch given no file has nothing to vouch for, so it reports a possible move and the
        // caller asks the engine.
        FileWatch none;
        EXPECT_TRUE(none.mayHaveMoved()) << "without a watch the engine is always asked";
    }
}

TEST(FileWatch, ItsThreadRaisesTheFlagWithoutBeingAsked)
{
    QTemporaryDir dir;
    const QString file = writeFile(dir.filePath("plant.db"));
    FileWatch watch;
    ASSERT_TRUE(watch.watch(file));
    EXPECT_FALSE(watch.mayHaveMoved());
    QFile::remove(file);
    // The thread wakes on the kernel's note; the bound only keeps a broken
    // watch from hanging the test.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Yields instead of sleeping, so the loop ends as soon as the thread raises the flag, and ends
    // after ten seconds at most.
    while (!watch.mayHaveMoved() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::yield();
    EXPECT_TRUE(watch.mayHaveMoved());

    ASSERT_TRUE(watch.watch(writeFile(dir.filePath("again.db"))));
    EXPECT_FALSE(watch.mayHaveMoved()) << "watching another file starts afresh";
}

TEST(FileWatch, AFileReplacedUnderTheSessionIsALostConnectionAndANeighbourIsNot)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("plant.db");
    ASSERT_TRUE(makePlantFile(path));
    ASSERT_TRUE(makePlantFile(dir.filePath("other.db")));
    DbSession session;
    DbRecordset rs;
    ASSERT_TRUE(openEmbedded(session, rs, path));
    ASSERT_TRUE(rs.OpenQuery("SELECT COUNT(*) FROM MK_DAYMAKE"));

    // A file beside the database raises the watch's alarm; the engine then finds the database in
    // place, so both queries still run.
    writeFile(dir.filePath("plant.db-note"));
    session.Connection().embedded->takeInFileNotes();
    EXPECT_TRUE(rs.OpenQuery("SELECT COUNT(*) FROM MK_DAYMAKE"))
        << "a neighbour in the folder changes nothing";
    EXPECT_TRUE(rs.OpenQuery("SELECT COUNT(*) FROM MK_DAYMAKE"));

    // Renaming another plant file over the open one keeps the name but swaps the file, which the
    // session must treat as a lost connection.
    ASSERT_EQ(::rename(QFile::encodeName(dir.filePath("other.db")).constData(),
                       QFile::encodeName(path).constData()),
              0);
    session.Connection().embedded->takeInFileNotes();
    // Run twice: the failure does not clear itself, and the second query throws StationError as
    // well.
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_THROW(rs.OpenQuery("SELECT COUNT(*) FROM MK_DAYMAKE"), StationError) << attempt;
}

} // namespace
