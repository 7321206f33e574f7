/*
 * Checks SettingsStore against a throwaway settings folder that test::TemporarySettingsFolder
 * provides for each test. It covers where the file lands, its permission bits, round-tripping of
 * awkward texts, and behaviour when the folder cannot be written. FileMode and FileText read the
 * file from outside, so the checks do not go through the store. Stores are scoped and then
 * reopened to prove that values reached disk rather than staying in memory.
 */
#include "connections/access/SettingsStore.h"
#include "tests/support/TemporarySettings.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace bramblecast;

namespace {

// Keeps only the permission bits, so 0100600 masks to 0600; a failed stat returns 0xFFFF, which no
// masked mode can equal, so a missing file fails the comparison.
unsigned FileMode(const QString& path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return 0xFFFF;
    return status.st_mode & 0777;
}

QString FileText(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

}  // namespace

TEST(SettingsStore, LivesInTheConfigurationFolderAsKeltwickWithSectionBramblecast)
{
    test::TemporarySettingsFolder folder;
    SettingsStore store;
    EXPECT_EQ(store.FilePath(), folder.SettingsFile());
    ASSERT_TRUE(store.SaveSetting(kMyServerKey, QStringLiteral("db.example")));
    EXPECT_TRUE(FileText(folder.SettingsFile()).contains(QStringLiteral("[Bramblecast]\nMyServer=db.example")))
        << FileText(folder.SettingsFile()).toStdString();
}

TEST(SettingsStore, FileIsReadableByItsOwnerOnlyFromTheFirstWriteAndStaysSo)
{
    test::TemporarySettingsFolder folder;
    // Under umask 022 a newly created file would get 0644, so expecting 0600 shows that the store
    // sets owner-only rights itself.
    const mode_t oldMask = ::umask(022);
    {
        SettingsStore store;
        ASSERT_TRUE(store.SaveSetting(kMyPasswordKey, QStringLiteral("secret")));
        EXPECT_EQ(FileMode(store.FilePath()), 0600u);

        // Widening the mode to 0644 from outside makes the next save prove that it narrows an
        // existing file, not just a new one.
        ASSERT_TRUE(QFile::setPermissions(store.FilePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther |
                                                                QFile::ReadGroup));
        ASSERT_TRUE(store.SaveSetting(kMyPasswordKey, QStringLiteral("secret2")));
        EXPECT_EQ(FileMode(store.FilePath()), 0600u) << "a file opened to others is closed again at the next write";
    }
    ::umask(oldMask);
}

TEST(SettingsStore, TextsComeBackExactlyAsTheyWereStored)
{
    test::TemporarySettingsFolder folder;
    // Each text holds a separator, quote, escape, type marker, key or section header, non-ASCII
    // text or a line break. The last is a null string, which must come back empty rather than as
    // the "default" passed when reading, so a stored empty value stays distinct from an absent
    // key.
    const QString texts[] = {QStringLiteral("a,b"),         QStringLiteral(" leading and trailing "),
                             QStringLiteral("semi;colon"),  QStringLiteral("\"quoted\""),
                             QStringLiteral("back\\slash"), QStringLiteral("@Variant(x)"),
                             QStringLiteral("x=y#z"),       QStringLiteral("[Bramblecast]"),
                             QStringLiteral("Grüße, Ωμέγα"), QStringLiteral("two\nlines"),
                             QString()};
    {
        SettingsStore store;
        for (int i = 0; i < int(std::size(texts)); ++i)
            ASSERT_TRUE(store.SaveSetting(QStringLiteral("Key%1").arg(i), texts[i]));
    }
    SettingsStore reopened;
    for (int i = 0; i < int(std::size(texts)); ++i)
        EXPECT_EQ(reopened.GetSetting(QStringLiteral("Key%1").arg(i), QStringLiteral("default")), texts[i])
            << "key " << i;
    EXPECT_EQ(reopened.GetSetting(QStringLiteral("Absent"), QStringLiteral("3306")), QStringLiteral("3306"));
    EXPECT_EQ(reopened.GetSetting(QStringLiteral("Absent")), QString());
}

TEST(SettingsStore, AStoreThatCannotBeWrittenSaysSoOnceAndKeepsTheValues)
{
    test::TemporarySettingsFolder folder;
    folder.MakeUnwritable();
    SettingsStore store;
    QStringList messages;
    store.SetWriteFailureHandler([&](const QString& message) { messages << message; });

    // Three saves fail but the handler must fire once, so later failures of the same store are not
    // reported again.
    EXPECT_FALSE(store.SaveSetting(kMyServerKey, QStringLiteral("a")));
    EXPECT_FALSE(store.SaveSetting(kMyServerKey, QStringLiteral("ab")));
    EXPECT_FALSE(store.SaveSetting(kMyPortKey, QStringLiteral("3307")));

    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(store.FilePath())) << messages[0].toStdString();
    EXPECT_TRUE(store.WriteFailed());
    // In memory the key holds the last value saved, "ab", though nothing reached disk.
    EXPECT_EQ(store.GetSetting(kMyServerKey), QStringLiteral("ab")) << "the run goes on with what was typed";

    // QFile::remove deletes files only, so the entry two levels above the settings file is a file
    // blocking the folder path; removing it lets the next save create the folders.
    ASSERT_TRUE(QFile::remove(QFileInfo(QFileInfo(store.FilePath()).absolutePath()).absolutePath()));
    EXPECT_TRUE(store.SaveSetting(kMyUserKey, QStringLiteral("root"))) << "the folder can be made now";
    // A second store reads from disk, showing that the successful save also wrote the values whose
    // saves failed earlier.
    SettingsStore reopened(store.FilePath());
    EXPECT_EQ(reopened.GetSetting(kMyServerKey), QStringLiteral("ab")) << "what failed before is written now";
    EXPECT_EQ(reopened.GetSetting(kMyPortKey), QStringLiteral("3307"));
    EXPECT_EQ(reopened.GetSetting(kMyUserKey), QStringLiteral("root"));
    EXPECT_EQ(messages.size(), 1);
}
