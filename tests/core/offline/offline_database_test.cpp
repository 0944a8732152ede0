#include "core/errors/app_exception.h"
#include "core/offline/box/box_cipher.h"
#include "core/offline/box/box_value_codec.h"
#include "core/offline/offline_database.h"
#include "support/async_test.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

using namespace tpos;

namespace {
const char* const KeyEntry = "pos_box_encryption_key";
const char* const RetiredKeyEntry = "pos_box_encryption_key_v2";

QString keyText(char fill) {
    return QString::fromLatin1(QByteArray(32, fill).toBase64(QByteArray::Base64UrlEncoding));
}
} // namespace

class OfflineDatabaseTest : public ::testing::Test {
protected:
    std::shared_ptr<OfflineDatabase> open() {
        return await(
            OfflineDatabase::open(secure, dir.path(), std::make_shared<ManualClock>(UtcTime::fromMillis(0))));
    }
    std::string stored(OfflineDatabase& db, const std::string& key) {
        return db.entities().getText(BoxKey::ofText(key)).value_or("");
    }
    QTemporaryDir dir;
    MemorySecureStore secure;
};

TEST_F(OfflineDatabaseTest, FirstStartMakesTheKeyAndThreeEmptyBoxes) {
    auto db = open();
    const auto key = await(secure.read(KeyEntry));
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->size(), 44) << "base64url with padding of 32 bytes";
    for (const char* name : {"pos_offline_entities", "pos_sync_queue", "pos_offline_metadata"})
        EXPECT_TRUE(QFile::exists(QDir(dir.path()).filePath(QString(name) + ".box"))) << name;
    EXPECT_EQ(db->metadata().get(BoxKey::ofText("offline_storage_migration_complete")), Json(true));
    EXPECT_EQ(db->metadata().get(BoxKey::ofText("local_stock_base_key_migration_v1")), Json(true));
    db.reset();
    open();
    EXPECT_EQ(await(secure.read(KeyEntry)), key) << "a restart reuses the key";
}

TEST_F(OfflineDatabaseTest, UpgradeFromTheRetiredKeyEntry) {
    await(secure.write(RetiredKeyEntry, keyText('r')));
    open();
    EXPECT_EQ(await(secure.read(KeyEntry)), keyText('r'));
    EXPECT_FALSE(await(secure.read(RetiredKeyEntry)).has_value());
}

TEST_F(OfflineDatabaseTest, UnusableKeysStopOpeningWithoutANewKey) {
    const std::vector<std::pair<QString, const char*>> cases = {
        {"not*base64", "not base64url"},
        {QString::fromLatin1(QByteArray(16, 'x').toBase64(QByteArray::Base64UrlEncoding)), "16 bytes"},
    };
    for (const auto& [text, why] : cases) {
        await(secure.write(KeyEntry, text));
        EXPECT_THROW(open(), AppException) << why;
        EXPECT_EQ(await(secure.read(KeyEntry)), text) << "the entry is left as it is: " << why;
    }
    try {
        await(secure.write(KeyEntry, cases[1].first));
        open();
    } catch (const AppException& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Invalid POS offline database encryption key."));
    }
}

TEST_F(OfflineDatabaseTest, NoNewKeyWhileBoxFilesHoldData) {
    {
        auto db = open();
        db->entities().put(BoxKey::ofText("invoices::a"), "{}");
    }
    await(secure.remove(KeyEntry)); // the secure store was lost
    const QString entities = QDir(dir.path()).filePath("pos_offline_entities.box");
    const qint64 size = QFileInfo(entities).size();
    EXPECT_THROW(open(), AppException);
    EXPECT_FALSE(await(secure.read(KeyEntry)).has_value()) << "no key was made";
    EXPECT_EQ(QFileInfo(entities).size(), size) << "the box files are left as they are";
}

TEST_F(OfflineDatabaseTest, RetiredBoxesAreCopiedWithCurrentDataWinning) {
    await(secure.write(KeyEntry, keyText('k')));
    auto cipher = std::make_shared<BoxCipher>(std::string(32, 'k'));
    {
        auto current = Box::open(dir.path(), "pos_offline_entities", cipher);
        current->put(BoxKey::ofText("invoices::K"), "current");
        auto v2 = Box::open(dir.path(), "pos_offline_entities_v2", cipher);
        v2->put(BoxKey::ofText("invoices::K"), "retired");
        v2->put(BoxKey::ofText("invoices::only_v2"), "v2");
        auto v1 = Box::open(dir.path(), "pos_offline_metadata_v1"); // never encrypted
        v1->put(BoxKey::ofText("sync_cursor"), "c-1");
    }
    auto db = open();
    EXPECT_EQ(stored(*db, "invoices::K"), "current");
    EXPECT_EQ(stored(*db, "invoices::only_v2"), "v2");
    EXPECT_EQ(db->metadata().get(BoxKey::ofText("sync_cursor")), Json("c-1"));
    EXPECT_FALSE(Box::exists(dir.path(), "pos_offline_entities_v2"));
    EXPECT_FALSE(Box::exists(dir.path(), "pos_offline_metadata_v1"));
}

TEST_F(OfflineDatabaseTest, LegacyStockBalancesAreReKeyed) {
    struct Case {
        const char* why;
        Json legacy;
        Json expected; // server_quantity, quantity
    };
    const std::vector<Case> cases = {
        {"no server_quantity: server = quantity - pending", Json{{"quantity", 10}}, Json{13, 10}},
        {"server_quantity given", Json{{"quantity", 10}, {"server_quantity", 8}}, Json{8, 5}},
        {"texts and reals are whole numbers rounded down",
         Json{{"quantity", "10.9"}, {"server_quantity", 8.7}}, Json{8, 5}},
    };
    for (const Case& c : cases) {
        QTemporaryDir home;
        MemorySecureStore keys;
        {
            auto db = await(OfflineDatabase::open(keys, home.path()));
            db->metadata().remove(BoxKey::ofText("local_stock_base_key_migration_v1"));
            auto& e = db->entities();
            e.put(BoxKey::ofText("local_stock_balances::P:0"), c.legacy.dump());
            e.put(BoxKey::ofText("local_stock_balances::V:0"), 42); // not a record: stays
            const std::vector<Json> movements = {
                {{"product_id", "P"}, {"quantity_delta", -3}, {"applied", true}, {"synced", false}},
                {{"product_id", "P"}, {"quantity_delta", -100}, {"product_variant_id", 7}},
                {{"product_id", "P"}, {"quantity_delta", -100}, {"applied", false}},
                {{"product_id", "P"}, {"quantity_delta", -100}, {"synced", true}},
                {{"product_id", " P "}, {"quantity_delta", 0}, {"product_variant_id", "0"}},
            };
            for (std::size_t i = 0; i < movements.size(); ++i)
                e.put(BoxKey::ofText("local_stock_ledger::m" + std::to_string(i)), movements[i].dump());
        }
        auto db = await(OfflineDatabase::open(keys, home.path()));
        const Json record = Json::parse(stored(*db, "local_stock_balances::P"));
        EXPECT_EQ(record.at("server_quantity"), c.expected[0]) << c.why;
        EXPECT_EQ(record.at("quantity"), c.expected[1]) << c.why;
        EXPECT_EQ(record.at("stock_key"), "P");
        EXPECT_TRUE(record.at("product_variant_id").is_null());
        EXPECT_FALSE(db->entities().contains(BoxKey::ofText("local_stock_balances::P:0")));
        EXPECT_TRUE(db->entities().contains(BoxKey::ofText("local_stock_balances::V:0")));
    }
}

// The three boxes open side by side. When one cannot open (held by another terminal, or written
// under another key), the open fails with that box's error, the boxes that did open are closed again
// (their locks let go), and no file changes; once the cause is gone, the next open finds everything.
TEST_F(OfflineDatabaseTest, ABoxThatCannotOpenFailsTheOpenAndLetsTheOthersGo) {
    await(secure.write(KeyEntry, keyText('k')));
    auto cipher = std::make_shared<BoxCipher>(std::string(32, 'k'));
    const QStringList names = {"pos_offline_entities", "pos_sync_queue", "pos_offline_metadata"};
    const auto boxFile = [this](const QString& name, const char* extension) {
        return QDir(dir.path()).filePath(name + QLatin1String(extension));
    };
    const auto readFile = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const auto writeFile = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    };
    {
        auto db = open();
        db->entities().put(BoxKey::ofText("invoices::a"), "{\"n\":1}");
        db->queue().put(BoxKey::ofText("sync_queue::q"), "{}");
        db->metadata().put(BoxKey::ofText("sync_cursor"), "c-1");
    }
    QByteArray foreign;
    {
        QTemporaryDir elsewhere;
        Box::open(elsewhere.path(), "other", std::make_shared<BoxCipher>(std::string(32, 'z')))
            ->put(BoxKey::ofText("invoices::z"), "{}");
        foreign = readFile(QDir(elsewhere.path()).filePath("other.box"));
    }
    for (const QString& failing : names) {
        for (const bool held : {true, false}) {
            const QString why = failing + (held ? " held by another terminal" : " under another key");
            std::map<QString, QByteArray> before;
            for (const QString& name : names)
                before[name] = readFile(boxFile(name, ".box"));
            std::unique_ptr<Box> holder;
            if (held)
                holder = Box::open(dir.path(), failing, cipher);
            else
                writeFile(boxFile(failing, ".box"), foreign);
            try {
                open();
                ADD_FAILURE() << "opened: " << why.toStdString();
            } catch (const BoxIoError& error) {
                EXPECT_TRUE(held) << why.toStdString() << ": " << error.what();
                EXPECT_NE(std::string(error.what()).find(failing.toStdString()), std::string::npos);
            } catch (const BoxFormatError& error) {
                EXPECT_FALSE(held) << why.toStdString() << ": " << error.what();
                EXPECT_NE(std::string(error.what()).find(failing.toStdString()), std::string::npos);
            }
            for (const QString& name : names) {
                if (name == failing) continue;
                EXPECT_FALSE(QFile::exists(boxFile(name, ".lock")))
                    << name.toStdString() << " is let go: " << why.toStdString();
                EXPECT_EQ(readFile(boxFile(name, ".box")), before[name]) << why.toStdString();
            }
            if (held) {
                EXPECT_EQ(readFile(boxFile(failing, ".box")), before[failing]) << why.toStdString();
                holder.reset();
            } else {
                EXPECT_EQ(readFile(boxFile(failing, ".box")), foreign)
                    << "left as it is: " << why.toStdString();
                writeFile(boxFile(failing, ".box"), before[failing]);
            }
            auto db = open();
            EXPECT_EQ(stored(*db, "invoices::a"), "{\"n\":1}") << why.toStdString();
            EXPECT_TRUE(db->queue().contains(BoxKey::ofText("sync_queue::q"))) << why.toStdString();
            EXPECT_EQ(db->metadata().get(BoxKey::ofText("sync_cursor")), Json("c-1")) << why.toStdString();
        }
    }
}
