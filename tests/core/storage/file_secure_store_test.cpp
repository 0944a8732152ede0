#include "core/errors/app_exception.h"
#include "core/storage/file_secure_store.h"
#include "support/async_test.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tpos;

class FileSecureStoreTest : public ::testing::Test {
protected:
    QString folder() const { return QDir(dir.path()).filePath("ApplicationSupport"); }
    QTemporaryDir dir;
};

TEST_F(FileSecureStoreTest, NoFileReadsNoneAndTheFirstWriteCreatesAPrivateFile) {
    FileSecureStore store(folder());
    EXPECT_FALSE(await(store.read("auth_token")).has_value());
    EXPECT_FALSE(QFile::exists(store.filePath())) << "reads write nothing";
    await(store.write("auth_token", "t-1"));
    EXPECT_EQ(QFileInfo(store.filePath()).permissions() & 0x0FFF &
                  ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
              0)
        << "readable by the user alone";
    EXPECT_EQ(QFileInfo(folder()).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
    EXPECT_EQ(await(FileSecureStore(folder()).read("auth_token")), QStringLiteral("t-1"))
        << "another instance sees it";
    EXPECT_FALSE(QFile::exists(store.filePath() + ".tmp"));
}

TEST_F(FileSecureStoreTest, DeletingAMissingEntryLeavesTheFileUntouched) {
    FileSecureStore store(folder());
    await(store.write("a", "1"));
    const QDateTime modified = QFileInfo(store.filePath()).lastModified();
    QFile::setPermissions(store.filePath(), QFile::ReadOwner); // a rewrite would fail now
    await(store.remove("missing"));
    EXPECT_EQ(QFileInfo(store.filePath()).lastModified(), modified);
    QFile::setPermissions(store.filePath(), QFile::ReadOwner | QFile::WriteOwner);
}

TEST_F(FileSecureStoreTest, OperationsStartedTogetherAllTakeEffect) {
    FileSecureStore store(folder());
    for (const char* key : {"auth_token", "active_employee_phone", "active_employee_phone_v1", "keep"})
        await(store.write(key, "x"));
    auto a = store.remove("auth_token");
    auto b = store.remove("active_employee_phone");
    auto c = store.remove("active_employee_phone_v1");
    auto d = store.write("new", "y");
    await(std::move(a));
    await(std::move(b));
    await(std::move(c));
    await(std::move(d));
    for (const char* gone : {"auth_token", "active_employee_phone", "active_employee_phone_v1"})
        EXPECT_FALSE(await(store.read(gone)).has_value()) << gone;
    EXPECT_EQ(await(store.read("keep")), QStringLiteral("x"));
    EXPECT_EQ(await(store.read("new")), QStringLiteral("y"));
}

TEST_F(FileSecureStoreTest, AnUnreadableFileFailsEveryOperationAndIsNeverReplaced) {
    FileSecureStore store(folder());
    await(store.write("pos_box_encryption_key", "the only copy"));
    for (const QByteArray& content : {QByteArray("{truncated"), QByteArray("[\"a list\"]")}) {
        QFile file(store.filePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        EXPECT_THROW(await(store.read("pos_box_encryption_key")), AppException) << content.toStdString();
        EXPECT_THROW(await(store.write("auth_token", "t")), AppException) << content.toStdString();
        EXPECT_THROW(await(store.remove("auth_token")), AppException) << content.toStdString();
        QFile again(store.filePath());
        ASSERT_TRUE(again.open(QIODevice::ReadOnly));
        EXPECT_EQ(again.readAll(), content) << "left as it is";
    }
}

TEST_F(FileSecureStoreTest, EntriesThatAreNotTextsAreIgnoredAndKept) {
    QDir().mkpath(folder());
    QFile file(QDir(folder()).filePath("secure_store.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"n": 5, "t": "text"})");
    file.close();
    FileSecureStore store(folder());
    EXPECT_FALSE(await(store.read("n")).has_value());
    await(store.write("u", "v"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(Json::parse(file.readAll().toStdString()).at("n"), 5);
}
