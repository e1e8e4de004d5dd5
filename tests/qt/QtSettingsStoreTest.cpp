/*
 * Runs the settings store against real files in temporary folders and checks what is on disk as
 * well as what the store reports. Values written go to the file on flush(), and a second store
 * opened on the same path stands for the next launch. Files that cannot be used must be moved
 * aside with their content unchanged, after which the store works on with a new file. The last
 * test checks the length and variety of the bytes from QtRandom.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "qt/QtRandom.h"
#include "qt/QtSettingsStore.h"

namespace vantor::qt {
namespace {

// A file that cannot be opened and an empty file both give empty bytes.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folders first. ASSERT_TRUE needs a function returning void, and on failure it
// leaves only this helper, not the test that called it.
void put(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The inode number tells whether a path still leads to the same file; 0 means that stat failed.
ino_t inode(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

TEST(QtSettingsStore, ValuesSurviveARelaunchAfterEachFlush)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/nested/settings.json";
    {
        // The inner block destroys this store before the next one opens the path, so the values
        // read there can only come from the file.
        QtSettingsStore store(path);
        EXPECT_FALSE(store.read("style").has_value());
        EXPECT_TRUE(store.problem().empty());
        store.write("style", "7");
        store.write("grid", "3");
        store.write("firsttime2", "1");
        EXPECT_TRUE(store.flush());
        store.remove("grid");
        // Removing a key that was never set must do no harm to the flush that follows.
        store.remove("never-there");
        EXPECT_TRUE(store.flush());
    }
    QtSettingsStore relaunched(path);
    EXPECT_EQ(relaunched.read("style"), "7");
    EXPECT_EQ(relaunched.read("firsttime2"), "1");
    EXPECT_FALSE(relaunched.read("grid").has_value());
    EXPECT_TRUE(relaunched.problem().empty());
    EXPECT_TRUE(relaunched.keptAsidePath().isEmpty());
}

TEST(QtSettingsStore, AFlushReplacesTheFileWholeAndLeavesNoTemporaryBehind)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/settings.json";
    QtSettingsStore store(path);
    store.write("style", "2");
    ASSERT_TRUE(store.flush());
    // The old file still exists while its replacement is written, so the two cannot have the same
    // inode number.
    const ino_t before = inode(path);
    store.write("style", "11");
    ASSERT_TRUE(store.flush());
    // A new file renamed over the old one (never the old one rewritten in place),
    // so a crash mid-write cannot leave half a file.
    EXPECT_NE(inode(path), before);
    // Hidden files are listed too, so a leftover temporary file is found even if its name starts
    // with a dot.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"settings.json"});
    EXPECT_EQ(QJsonDocument::fromJson(contents(path)).object().value("style").toString(), "11");
}

TEST(QtSettingsStore, AFileThatCannotBeUsedIsKeptAsideAndTheDefaultsStart)
{
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // The list and the nested value are valid JSON of the wrong shape, so parsing alone is not
    // enough to accept a file. The binary case states its length, 4 bytes plus the 7 letters of
    // "garbage", because it begins with a zero byte.
    const Case cases[] = {
        {"not JSON", "{\"style\": \"7\", "},
        {"a list", "[\"style\", 7]"},
        {"a nested value", "{\"style\": {\"value\": 7}}"},
        {"empty", ""},
        {"binary", QByteArray("\x00\xFF\x13\x37garbage", 11)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.path() + "/settings.json";
        put(path, c.bytes);
        // The constructor already reads the file and moves it aside, so problem() and
        // keptAsidePath() are set before the first read().
        QtSettingsStore store(path);
        EXPECT_FALSE(store.problem().empty());
        EXPECT_FALSE(store.read("style").has_value());
        ASSERT_FALSE(store.keptAsidePath().isEmpty());
        EXPECT_TRUE(store.keptAsidePath().startsWith(path + ".corrupt-"));
        EXPECT_EQ(contents(store.keptAsidePath()), c.bytes);

        // The app goes on with a healthy file; the bad one stays for the user.
        store.write("grid", "4");
        EXPECT_TRUE(store.flush());
        // A new store reads the value back from disk; the old one could answer from memory.
        EXPECT_EQ(QtSettingsStore(path).read("grid"), "4");
        EXPECT_EQ(contents(store.keptAsidePath()), c.bytes);
    }
}

TEST(QtSettingsStore, AnUnreadablePathIsKeptAsideToo)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/settings.json";
    ASSERT_TRUE(QDir().mkpath(path + "/inside"));  // a folder where the file should be
    QtSettingsStore store(path);
    EXPECT_EQ(store.problem(), "cannot be read");
    // The folder is moved with everything in it, which frees the path for a regular file.
    EXPECT_TRUE(QFileInfo(store.keptAsidePath() + "/inside").isDir());
    store.write("style", "3");
    EXPECT_TRUE(store.flush());
    EXPECT_EQ(QtSettingsStore(path).read("style"), "3");
}

TEST(QtSettingsStore, HandWrittenNumbersReadAsText)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/settings.json";
    put(path, "{\"style\": 7, \"grid\": \"3\"}");
    QtSettingsStore store(path);
    EXPECT_TRUE(store.problem().empty());
    EXPECT_EQ(store.read("style"), "7");
    EXPECT_EQ(store.read("grid"), "3");
}

TEST(QtSettingsStore, AFlushThatCannotReachTheDiskSaysSo)
{
    QTemporaryDir dir;
    // A regular file stands where a folder is needed, so the folder cannot be created, whatever
    // rights the test runs with.
    put(dir.path() + "/blocker", "a file where the folder should be");
    QtSettingsStore store(dir.path() + "/blocker/settings.json");
    store.write("style", "5");
    EXPECT_FALSE(store.flush());
    EXPECT_EQ(store.read("style"), "5");  // still in force for this launch
}

TEST(QtRandom, GivesTheCountAskedAndFreshBytesEachTime)
{
    QtRandom random;
    // 0 must give an empty result, and 1, 3 and 43 would expose a count rounded up to whole words.
    for (std::size_t count : {0u, 1u, 3u, 32u, 43u}) {
        EXPECT_EQ(random.bytes(count).size(), count);
    }
    // 32 random bytes repeating, or all zero, would mean no randomness at all.
    const auto a = random.bytes(32);
    const auto b = random.bytes(32);
    // Two sets of 32 random bytes are equal with a chance of 1 in 2 to the power of 256, so this
    // does not fail by accident.
    EXPECT_NE(a, b);
    EXPECT_NE(a, std::vector<std::uint8_t>(32, 0));
}

}  // namespace
}  // namespace vantor::qt
