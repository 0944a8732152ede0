#include "core/storage/file_preferences_store.h"
#include "support/async_test.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tpos;

TEST(FilePreferencesStore, WrittenOnceReadFromMemoryAndKeptAcrossInstances) {
    QTemporaryDir dir;
    FilePreferencesStore store(dir.path());
    EXPECT_FALSE(await(store.getString("app_locale")).has_value());
    await(store.setString("app_locale", "en"));
    await(store.setString("device_uuid", "0b1c"));
    QFile::remove(store.filePath());
    EXPECT_EQ(await(store.getString("app_locale")), QStringLiteral("en")) << "answered from memory";
    await(store.setString("app_locale", "ar"));
    EXPECT_EQ(await(FilePreferencesStore(dir.path()).getString("device_uuid")), QStringLiteral("0b1c"))
        << "each write rewrites the whole file";
}

TEST(FilePreferencesStore, AnInvalidFileIsSetAsideAndTheStoreStartsEmpty) {
    QTemporaryDir dir;
    QFile file(QDir(dir.path()).filePath("preferences.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{not json");
    file.close();
    FilePreferencesStore store(dir.path());
    EXPECT_FALSE(await(store.getString("app_locale")).has_value());
    const QStringList aside = QDir(dir.path()).entryList({"preferences.json.invalid-*"});
    ASSERT_EQ(aside.size(), 1);
    QFile kept(QDir(dir.path()).filePath(aside.first()));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "{not json");
}
