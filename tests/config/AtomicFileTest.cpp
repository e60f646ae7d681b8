// The one way configuration and data-source files are replaced.
#include "base/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Records a test failure naming the path when stat fails, but still returns the zero-filled
// struct, so the mode and owner checks that follow fail too instead of reading uninitialised
// fields.
struct stat statOf(const QString& path)
{
    struct stat st {
    };
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so a missing result shows up as a content
    // mismatch rather than an error.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeOld(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("old\n");
}

} // namespace

TEST(AtomicReplace, NewFileGetsTheModeAskedForWhateverTheUmask)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("odbc.ini"));
    // Under a 077 umask, a plain create would drop the group and other read bits, so getting 0644
    // shows the mode is set explicitly.
    const mode_t savedMask = ::umask(077);
    // The error is taken before the umask is restored, so the assert below cannot return while the
    // narrow mask is still in force.
    const QString error = atomicReplace(path, "new\n", 0644, true).error();
    ::umask(savedMask);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(readAll(path), QByteArray("new\n"));
    EXPECT_EQ(statOf(path).st_mode & 07777, 0644u);
    // Hidden files are listed too, so any temporary left beside the target would show here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"odbc.ini"});
}

TEST(AtomicReplace, OwnerIsKeptOnlyWhenAsked)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may give a file to another user";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("freetds.conf"));
    // Both cases use one path, and writeOld rewrites the old file each round before handing it to
    // the other ids.
    for (const bool keepOwner : {true, false}) {
        writeOld(path);
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
        ASSERT_TRUE(atomicReplace(path, "new\n", 0640, keepOwner).ok());
        const struct stat st = statOf(path);
        // With keepOwner the replacement keeps the old file's owner and group; without it, the
        // replacement belongs to the process's effective ids.
        EXPECT_EQ(st.st_uid, keepOwner ? 65534u : ::geteuid()) << keepOwner;
        EXPECT_EQ(st.st_gid, keepOwner ? 65534u : ::getegid()) << keepOwner;
        EXPECT_EQ(st.st_mode & 07777, 0640u) << "giving the file away keeps its mode";
    }
}

TEST(AtomicReplace, FailedRenameLeavesTheOldAndNoStrayFile)
{
    // A folder in the file's place cannot be renamed over.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("TALVIX_VIET.DAT"));
    // The folder gets a child, so it is not empty and cannot be replaced by a rename.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("TALVIX_VIET.DAT/inside")));
    const QString error = atomicReplace(path, "new\n", 0600, false).error();
    EXPECT_TRUE(error.startsWith(QStringLiteral("cannot replace ") + path)) << error.toStdString();
    // The folder is the only entry left: it is untouched and no temporary survives the failure.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"TALVIX_VIET.DAT"});
}
