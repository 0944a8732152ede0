#include "core/errors/app_exception.h"
#include "core/errors/app_logger.h"
#include "core/offline/memory_offline_store.h"
#include "core/offline/migration/local_schema_migrator.h"
#include "core/offline/migration/offline_duplicate_cleaner.h"
#include "core/offline/offline_queue_entry.h"
#include "features/auth/data/auth_repository.h"
#include "features/staff/data/employee_pin_attempt_repository.h"
#include "support/async_test.h"
#include "support/backoffice_fixture.h"

#include <QCryptographicHash>

using namespace tpos;

namespace {

// Push is not available in these tests; its own tests cover registration.
class NoPush final : public PushMessagingClient {
public:
    QCoro::Task<> ensureInitialized() override {
        ++initializations;
        throw std::runtime_error("no push here");
        co_return;
    }
    QCoro::Task<bool> requestPermissionDenied() override { co_return true; }
    QCoro::Task<std::optional<QString>> currentToken() override { co_return std::nullopt; }
    void listenForTokenChanges(TokenListener) override {}
    int initializations = 0;
};

const QString demoPhone = QString::fromLatin1(TestBackoffice::demoPhone);
const QString demoPassword = QString::fromLatin1(TestBackoffice::demoPassword);
const QString demoLocalDigits = QStringLiteral("5000 1234");

// A register context as the register-context repository keeps it: store, account, device and
// register, saved before the tests' clock and allowing offline sales.
Json storedContext(const Json& storeId) {
    Json record = Json::parse(R"({
        "user": {"id": 9001},
        "device": {"id": 71, "device_code": "pos-test-device"},
        "register": {"id": 11, "code": "REG-1"},
        "offline_settings": {"allow_offline_sales": true},
        "_cached_at": "2026-12-14T07:00:00.000Z"
    })");
    record["store"] = Json::object();
    record["store"]["id"] = storeId;
    return record;
}

BackofficeJson envelopeData() {
    BackofficeJson data = BackofficeJson::object();
    data["ok"] = true;
    return data;
}

} // namespace

class AuthRepositoryTest : public BackofficeFixture {
protected:
    void SetUp() override {
        BackofficeFixture::SetUp();
        backoffice->seedDemoStore();
        shared = std::shared_ptr<ApiClient>(std::move(client));
        storage = std::make_shared<AppStorage>(std::make_shared<MemorySecureStore>(),
                                               std::make_shared<MemoryPreferencesStore>());
        // As apiClientProvider wires it: the stored token goes with every request.
        std::shared_ptr<AppStorage> tokens = storage;
        shared->setTokenReader([tokens]() { return tokens->getSecureString(QStringLiteral("auth_token")); });
        store = std::make_shared<MemoryOfflineStore>();
        push = std::make_shared<NoPush>();
        clock = std::make_shared<ManualClock>(*UtcTime::parse(QStringLiteral("2026-12-14T08:00:00Z")));
        repository = makeRepository(shared);
        AppLogger::setSink([this](const QString& line) { logLines << line; });
    }
    void TearDown() override { AppLogger::setSink(nullptr); }

    std::shared_ptr<AuthRepository> makeRepository(std::shared_ptr<ApiClient> api) {
        AuthRepository::Collaborators c;
        c.client = std::move(api);
        c.storage = storage;
        c.store = store;
        context = std::make_shared<PosBootstrapRepository>(c.client, store,
                                                           std::make_shared<OfflineQueue>(store), clock);
        c.registerContext = std::make_shared<AuthRegisterContext>(context);
        c.pushMessaging = push;
        c.clock = clock;
        return std::make_shared<AuthRepository>(c);
    }

    std::optional<QString> secure(const char* key) { return await(storage->getSecureString(QString(key))); }
    Json credentials() {
        const auto text = secure("offline_employee_credentials");
        return text ? Json::parse(text->toStdString()) : Json();
    }
    Json demoRecord() {
        const Json map = credentials();
        const std::string key = toStdString(OfflineCredentialStore::phoneKey(demoPhone));
        return map.is_object() && map.contains(key) ? map[key] : Json();
    }
    // The server cannot be reached for sign-in: the connection is dropped.
    void dropSignIns() {
        BackofficeReply dropped;
        dropped.drop = true;
        backoffice->script("POST", QStringLiteral("/api/auth/login"), dropped, -1);
    }
    void queueEntry(const QString& id, SyncStatus status) {
        OfflineQueueEntry entry;
        entry.id = id;
        entry.idempotencyKey = id;
        entry.operation = QStringLiteral("create");
        entry.entityType = QStringLiteral("pos_invoice");
        entry.entityUuid = id;
        entry.status = status;
        await(store->put(QStringLiteral("sync_queue"), id, entry.toJson()));
    }

    // The account password check's answer: "accepted", "wrong", or the English refusal of a pause.
    std::string passwordCheck(const QString& password) {
        try {
            await(repository->verifyAccountPassword(password));
            return "accepted";
        } catch (const AccountPasswordException& error) {
            if (error.reason() == AccountPasswordException::Reason::wrong) return "wrong";
            return errorDisplayText(error, QStringLiteral("en")).toStdString();
        }
    }

    std::shared_ptr<ApiClient> shared;
    std::shared_ptr<AppStorage> storage;
    std::shared_ptr<MemoryOfflineStore> store;
    std::shared_ptr<NoPush> push;
    std::shared_ptr<ManualClock> clock;
    std::shared_ptr<AuthRepository> repository;
    std::shared_ptr<PosBootstrapRepository> context; // the last repository's register context
    QStringList logLines;
};

TEST(AuthPhone, NormalisesKuwaitiNumbersAndRejectsTheRest) {
    struct Case {
        const char* typed;
        const char* normalized; // nullptr: refused
        const char* why;
    };
    const Case cases[] = {
        {"12 34 56 78", "+96512345678", "local digits get the country code"},
        {"+965 1234 5678", "+96512345678", "white space anywhere is dropped"},
        {"\t+96512345678\n", "+96512345678", "tabs and new lines are white space too"},
        {"96512345678", nullptr, "without '+' the code is taken as part of the number"},
        {"1234567", nullptr, "seven digits"},
        {"+965123456789", nullptr, "nine digits"},
        {"+96512345a78", nullptr, "a letter"},
        {"١٢٣٤٥٦٧٨", nullptr, "only ASCII digits"},
    };
    for (const Case& c : cases) {
        if (c.normalized) {
            EXPECT_EQ(AuthRepository::normalizePhone(QString::fromUtf8(c.typed)), QString(c.normalized))
                << c.why;
        } else {
            try {
                AuthRepository::normalizePhone(QString::fromUtf8(c.typed));
                ADD_FAILURE() << c.why;
            } catch (const AppException& error) {
                EXPECT_EQ(error.message(), QStringLiteral("أدخل رقمًا كويتيًا صحيحًا من 8 أرقام")) << c.why;
            }
        }
    }
}

TEST_F(AuthRepositoryTest, OnlineSignInKeepsTheSessionAndASaltedOfflineRecord) {
    EXPECT_EQ(await(repository->login(demoPassword, demoLocalDigits)), AuthLoginMode::online);

    const BackofficeRequest signIn = backoffice->requestsTo(QStringLiteral("/api/auth/login")).value(0);
    const Json body = Json::parse(signIn.body.toStdString());
    EXPECT_EQ(body["phone_e164"], "+96550001234") << "the normalised phone is sent";
    const auto deviceUuid = await(storage->getString(QStringLiteral("device_uuid")));
    ASSERT_TRUE(deviceUuid && !deviceUuid->isEmpty()) << "made once and kept";

    const auto token = secure("auth_token");
    ASSERT_TRUE(token && backoffice->state().tokens.count(*token)) << "the server's token is stored";
    EXPECT_EQ(shared->authToken(), token);
    EXPECT_EQ(secure("active_employee_phone"), demoPhone);
    EXPECT_EQ(await(store->getMetadata(QStringLiteral("active_employee_phone"))), Json(demoPhone));
    EXPECT_EQ(await(storage->getString(QStringLiteral("last_pos_account_user_id"))),
              toQString(backoffice->state().account["user"]["id"].dump()).remove('"'));

    const Json record = demoRecord();
    ASSERT_TRUE(record.is_object());
    EXPECT_EQ(record["phone"], "+96550001234");
    EXPECT_EQ(record["token"].get<QString>(), *token);
    const QString hash = record["password_hash"].get<QString>();
    EXPECT_TRUE(hash.startsWith(QLatin1String("$2a$10$"))) << "bcrypt 2a, cost 10";
    EXPECT_EQ(hash.size(), 60);
    EXPECT_EQ(record["hash_algorithm"], "bcrypt");
    EXPECT_EQ(record["offline_ready"], false) << "not usable offline before the first preparation";
    EXPECT_EQ(record["saved_at"], "2026-12-14T08:00:00.000Z");
    EXPECT_FALSE(credentials().dump().find(demoPassword.toStdString()) != std::string::npos)
        << "the password itself is never stored";

    // Neither the password nor the token reaches the log.
    for (const QString& line : logLines) {
        EXPECT_FALSE(line.contains(demoPassword)) << line.toStdString();
        EXPECT_FALSE(line.contains(token->section('|', 1))) << line.toStdString();
    }
    EXPECT_EQ(push->initializations, 1) << "push registration starts after an online sign-in";
}

TEST_F(AuthRepositoryTest, AMalformedPhoneFailsBeforeAnythingIsSentOrStored) {
    EXPECT_THROW(await(repository->login(demoPassword, QStringLiteral("96550001234"))), AppException);
    EXPECT_TRUE(backoffice->requests().isEmpty());
    EXPECT_FALSE(await(storage->getString(QStringLiteral("device_uuid"))));
}

TEST_F(AuthRepositoryTest, ServerRefusalsReachTheCallerAndStoreNothing) {
    try {
        await(repository->login(QStringLiteral("wrong"), demoLocalDigits));
        FAIL() << "wrong password accepted";
    } catch (const AppException& error) {
        EXPECT_EQ(error.statusCode(), 422);
        EXPECT_EQ(error.code(), QStringLiteral("invalid_credentials"));
    }
    // A reply without a token.
    backoffice->script("POST", QStringLiteral("/api/auth/login"), TestBackoffice::ok(envelopeData()));
    try {
        await(repository->login(demoPassword, demoLocalDigits));
        FAIL() << "a reply without a token was accepted";
    } catch (const AppException& error) {
        EXPECT_EQ(error.type(), AppExceptionType::invalidResponse);
        EXPECT_EQ(error.message(), QStringLiteral("لم يُرجع الخادم رمز دخول"));
    }
    EXPECT_FALSE(secure("auth_token"));
    EXPECT_FALSE(secure("offline_employee_credentials"));
}

TEST_F(AuthRepositoryTest, OfflineSignInWorksForTwentyFourHoursAfterTheOnlineOne) {
    await(repository->login(demoPassword, demoLocalDigits));
    const auto onlineToken = secure("auth_token");
    await(repository->markOfflineLoginReady(demoLocalDigits));
    EXPECT_EQ(demoRecord()["offline_ready"], true);
    EXPECT_EQ(demoRecord()["offline_ready_at"], "2026-12-14T08:00:00.000Z");
    await(repository->logout());
    await(store->put(QStringLiteral("bootstrap"), QStringLiteral("employee_") + demoPhone, storedContext(7)));
    dropSignIns();

    clock->advanceSeconds(24 * 60 * 60); // the window's last moment is still inside it
    EXPECT_EQ(await(repository->login(demoPassword, demoLocalDigits)), AuthLoginMode::offline);
    EXPECT_EQ(secure("auth_token"), onlineToken) << "the record's token is used";
    EXPECT_EQ(shared->authToken(), onlineToken);
    EXPECT_EQ(shared->defaultHeader("X-Store-Id"), QStringLiteral("7"))
        << "the context kept for this account is brought back";
    EXPECT_EQ(await(store->get(QStringLiteral("bootstrap"), QStringLiteral("active"))), storedContext(7));

    await(repository->logout());
    clock->set(clock->now().addMicros(1));
    try {
        await(repository->login(demoPassword, demoLocalDigits));
        FAIL() << "a stale record signed in";
    } catch (const AppException& error) {
        EXPECT_EQ(error.type(), AppExceptionType::offline) << "the online attempt's failure";
    }
    EXPECT_TRUE(demoRecord().is_null()) << "the stale record is deleted";
}

TEST_F(AuthRepositoryTest, OfflineSignInIsRefusedWithoutAMatchingReadyRecord) {
    await(repository->login(demoPassword, demoLocalDigits));
    await(repository->logout());
    dropSignIns();

    // Never prepared: refused, and the record stays for when preparation succeeds.
    EXPECT_THROW(await(repository->login(demoPassword, demoLocalDigits)), AppException);
    EXPECT_FALSE(demoRecord().is_null());

    await(repository->markOfflineLoginReady(demoLocalDigits));
    EXPECT_THROW(await(repository->login(QStringLiteral("not-the-password"), demoLocalDigits)), AppException);
    EXPECT_THROW(await(repository->login(demoPassword, QStringLiteral("50001235"))), AppException)
        << "another phone has no record";
    EXPECT_FALSE(secure("auth_token")) << "no refused attempt signs in";

    // A future "saved_at" (a clock set back) is not fresh either.
    clock->set(clock->now().addSeconds(-60));
    EXPECT_THROW(await(repository->login(demoPassword, demoLocalDigits)), AppException);
    EXPECT_TRUE(demoRecord().is_null());
}

TEST_F(AuthRepositoryTest, OnlyServerOutagesFallBackToTheOfflineRecord) {
    await(repository->login(demoPassword, demoLocalDigits));
    await(repository->markOfflineLoginReady(demoLocalDigits));
    await(repository->logout());
    struct Case {
        int status;
        bool offline;
        const char* why;
    };
    const Case cases[] = {
        {503, true, "an outage of the server"},
        {500, true, "a failure of the server"},
        {422, false, "a refusal is the server's answer, not an outage"},
        {429, false, "so is rate limiting"},
    };
    for (const Case& c : cases) {
        backoffice->clearScripts();
        backoffice->script("POST", QStringLiteral("/api/auth/login"),
                           TestBackoffice::fail(c.status, QStringLiteral("x"), QStringLiteral("x")));
        if (c.offline) {
            EXPECT_EQ(await(repository->login(demoPassword, demoLocalDigits)), AuthLoginMode::offline)
                << c.why;
            await(repository->logout());
        } else {
            EXPECT_THROW(await(repository->login(demoPassword, demoLocalDigits)), AppException) << c.why;
            EXPECT_FALSE(secure("auth_token")) << c.why;
        }
    }
}

TEST_F(AuthRepositoryTest, ARetiredHashSignsInOnceAndIsReplacedByBcrypt) {
    const QString token = backoffice->issueToken();
    const QString credential = demoPhone + QStringLiteral("::") + demoPassword;
    Json record = Json::object();
    record["phone"] = demoPhone;
    record["token"] = token;
    record["hash"] = QString::fromLatin1(
        QCryptographicHash::hash(credential.toUtf8(), QCryptographicHash::Sha256).toHex());
    record["hash_version"] = 1;
    record["saved_at"] = clock->now().addSeconds(-3600).toIsoString();
    Json map = Json::object();
    map[toStdString(OfflineCredentialStore::phoneKey(demoPhone))] = record;
    // Kept under a retired entry name too: read from there and moved.
    await(storage->setSecureString(QStringLiteral("offline_employee_credentials_v1"), toQString(map.dump())));
    dropSignIns();

    EXPECT_EQ(await(repository->login(demoPassword, demoLocalDigits)), AuthLoginMode::offline);
    EXPECT_EQ(secure("auth_token"), token);
    EXPECT_FALSE(secure("offline_employee_credentials_v1")) << "the retired entry is moved";
    const Json migrated = demoRecord();
    EXPECT_FALSE(migrated.contains("hash"));
    EXPECT_FALSE(migrated.contains("hash_version"));
    EXPECT_TRUE(migrated["password_hash"].get<QString>().startsWith(QLatin1String("$2a$10$")));
    EXPECT_EQ(migrated["hash_algorithm"], "bcrypt");
    EXPECT_EQ(migrated["offline_ready"], true);
    EXPECT_EQ(migrated["migrated_at"], "2026-12-14T08:00:00.000Z");
    EXPECT_EQ(migrated["saved_at"], record["saved_at"]) << "the window still counts from the online sign-in";

    // The bcrypt record keeps working; a wrong password against it does not.
    await(repository->logout());
    EXPECT_EQ(await(repository->login(demoPassword, demoLocalDigits)), AuthLoginMode::offline);
    await(repository->logout());
    EXPECT_THROW(await(repository->login(QStringLiteral("nope"), demoLocalDigits)), AppException);
}

TEST_F(AuthRepositoryTest, ASecondPhoneReplacesEveryOfflineRecord) {
    await(repository->login(demoPassword, demoLocalDigits));
    backoffice->state().account["phone_e164"] = "+96550009999";
    await(repository->login(demoPassword, QStringLiteral("50009999")));
    const Json map = credentials();
    ASSERT_EQ(map.size(), 1u);
    EXPECT_TRUE(map.contains(toStdString(OfflineCredentialStore::phoneKey(QStringLiteral("+96550009999")))));
}

TEST_F(AuthRepositoryTest, SigningInAgainKeepsTheSameAccountsUnsyncedSales) {
    await(repository->login(demoPassword, demoLocalDigits));
    queueEntry(QStringLiteral("sale-1"), SyncStatus::pending);
    await(store->put(QStringLiteral("bootstrap"), QStringLiteral("active"), storedContext(1)));
    await(repository->logout()); // as after an expired token
    await(repository->login(demoPassword, demoLocalDigits));
    EXPECT_EQ(await(repository->unsyncedOperationCount()), 1) << "the same account's sale is still queued";
    EXPECT_TRUE(await(store->get(QStringLiteral("bootstrap"), QStringLiteral("active"))));
}

TEST_F(AuthRepositoryTest, AnotherAccountIsRefusedWhileSalesAreUnsyncedAndClearsOnlyWhenAllAreSent) {
    await(repository->login(demoPassword, demoLocalDigits));
    const auto firstToken = secure("auth_token");
    queueEntry(QStringLiteral("sale-1"), SyncStatus::pending);
    queueEntry(QStringLiteral("sale-2"), SyncStatus::blocked);
    queueEntry(QStringLiteral("sale-0"), SyncStatus::synced);
    await(repository->logout());

    BackofficeJson other = backoffice->state().account["user"];
    other["id"] = 777;
    backoffice->state().account["user"] = other;
    try {
        await(repository->login(demoPassword, demoLocalDigits));
        FAIL() << "another account would have deleted two unsent sales";
    } catch (const AppException& error) {
        EXPECT_EQ(error.code(), QStringLiteral("unsynced_operations"));
        EXPECT_EQ(error.details().value_or(Json())["unsynced_operations"], 2);
        EXPECT_TRUE(error.message().contains(QLatin1String("2")));
    }
    EXPECT_EQ(await(repository->unsyncedOperationCount()), 2) << "nothing is lost";
    EXPECT_FALSE(demoRecord().is_null()) << "nor the offline record";
    EXPECT_FALSE(secure("auth_token"));

    // Once everything is on the server the other account may sign in, and the old data goes.
    queueEntry(QStringLiteral("sale-1"), SyncStatus::synced);
    queueEntry(QStringLiteral("sale-2"), SyncStatus::synced);
    EXPECT_EQ(await(repository->login(demoPassword, demoLocalDigits)), AuthLoginMode::online);
    EXPECT_TRUE(await(store->getAll(QStringLiteral("sync_queue"))).empty());
    EXPECT_NE(secure("auth_token"), firstToken);
}

// A store emptied for another account holds nothing of an older shape. Before, the clearing also
// dropped the marks of the schema upgrade and the duplicate clean-up, so the next start upgraded and
// backed up every sale made since the sign-in, once: minutes with a day of a busy shop.
TEST_F(AuthRepositoryTest, AStoreClearedForAnotherAccountStaysMarkedAsUpToDate) {
    await(migrateLocalSchema(*store));
    await(cleanOfflineDuplicates(*store));
    await(repository->login(demoPassword, demoLocalDigits));
    await(repository->logout());
    BackofficeJson other = backoffice->state().account["user"];
    other["id"] = 777;
    backoffice->state().account["user"] = other;
    EXPECT_EQ(await(repository->login(demoPassword, demoLocalDigits)), AuthLoginMode::online);

    // A sale of the new account, then the next start's steps.
    Json invoice = Json::object();
    invoice["local_offline_uuid"] = "inv-1";
    invoice["total_fils"] = 1500;
    await(store->put(QStringLiteral("invoices"), QStringLiteral("inv-1"), invoice));
    await(migrateLocalSchema(*store));
    await(cleanOfflineDuplicates(*store));
    EXPECT_EQ(await(store->getMetadata(LocalSchemaMigrator::VersionKey)),
              Json(LocalSchemaMigrator::CurrentVersion));
    EXPECT_EQ(await(store->getMetadata(OfflineDuplicateCleaner::MarkerKey)),
              Json(OfflineDuplicateCleaner::Version));
    EXPECT_TRUE(await(store->getAll(LocalSchemaMigrator::BackupCollection)).empty())
        << "nothing was upgraded again";
    EXPECT_EQ(await(store->get(QStringLiteral("invoices"), QStringLiteral("inv-1"))),
              std::optional<Json>(invoice));
}

// The preferences that name the last account can be missing (an unreadable file set aside, an
// upgrade from a version without them): the account is then decided from what the terminal holds.
TEST_F(AuthRepositoryTest, WithoutTheLastAccountPreferenceOnlyAProvenOtherAccountIsRefused) {
    auto losePreferences = [this] {
        // The same secure store (token, offline records), empty preferences.
        std::shared_ptr<SecureStore> secureStore(storage, &storage->secureStore());
        storage = std::make_shared<AppStorage>(secureStore, std::make_shared<MemoryPreferencesStore>());
        shared->setTokenReader(
            [tokens = storage]() { return tokens->getSecureString(QStringLiteral("auth_token")); });
        repository = makeRepository(shared);
    };
    await(repository->login(demoPassword, demoLocalDigits));
    queueEntry(QStringLiteral("sale-1"), SyncStatus::pending);
    await(store->put(QStringLiteral("sale_commits_open"), QStringLiteral("session-9"), Json::object()));
    await(repository->logout());
    losePreferences();

    // The same account: its offline record and the phone beside the unsynced sales say so.
    EXPECT_EQ(await(repository->login(demoPassword, demoLocalDigits)), AuthLoginMode::online);
    EXPECT_EQ(await(repository->unsyncedOperationCount()), 1) << "the sale waiting for this account stays";
    EXPECT_TRUE(await(store->get(QStringLiteral("sale_commits_open"), QStringLiteral("session-9"))));

    // Another phone, proven by the offline record of the last one: refused, nothing lost; also for
    // a sale stopped before it was queued.
    await(store->remove(QStringLiteral("sync_queue"), QStringLiteral("sale-1")));
    await(repository->logout());
    losePreferences();
    backoffice->state().account["phone_e164"] = "+96550009999";
    try {
        await(repository->login(demoPassword, QStringLiteral("50009999")));
        FAIL() << "another account would have deleted the stopped sale";
    } catch (const AppException& error) {
        EXPECT_EQ(error.code(), QStringLiteral("unsynced_operations"));
    }
    EXPECT_TRUE(await(store->get(QStringLiteral("sale_commits_open"), QStringLiteral("session-9"))));

    // Nothing known about the last account at all: the sign-in goes on and keeps the unsynced work.
    await(storage->secureStore().write(QStringLiteral("offline_employee_credentials"), QStringLiteral("{}")));
    await(store->setMetadata(QStringLiteral("active_employee_phone"), Json()));
    EXPECT_EQ(await(repository->login(demoPassword, QStringLiteral("50009999"))), AuthLoginMode::online);
    EXPECT_TRUE(await(store->get(QStringLiteral("sale_commits_open"), QStringLiteral("session-9"))));
}

TEST_F(AuthRepositoryTest, CountsEveryEntryTheServerHasNotAccepted) {
    const std::pair<const char*, SyncStatus> entries[] = {
        {"a", SyncStatus::pending},  {"b", SyncStatus::syncing}, {"c", SyncStatus::failed},
        {"d", SyncStatus::conflict}, {"e", SyncStatus::blocked}, {"f", SyncStatus::synced},
    };
    for (const auto& [id, status] : entries)
        queueEntry(QString(id), status);
    EXPECT_EQ(await(repository->unsyncedOperationCount()), 5);
}

TEST_F(AuthRepositoryTest, TheContextCheckDecidesWhetherTheStoredTokenIsKept) {
    struct Case {
        BackofficeReply reply;
        std::optional<bool> result; // none: raised
        bool tokenKept;
        const char* why;
    };
    BackofficeReply dropped;
    dropped.drop = true;
    const Case cases[] = {
        {TestBackoffice::ok(envelopeData()), true, true, "accepted"},
        {TestBackoffice::fail(401, "unauthenticated", "x"), false, false,
         "rejected: the session is discarded"},
        {dropped, true, true, "cannot be checked now: kept"},
        {TestBackoffice::fail(503, "down", "x"), true, true, "server outage: kept"},
        {TestBackoffice::fail(403, "forbidden", "x"), std::nullopt, true, "any other refusal is raised"},
    };
    for (const Case& c : cases) {
        const QString token = backoffice->issueToken();
        await(storage->setSecureString(QStringLiteral("auth_token"), token));
        await(storage->setSecureString(QStringLiteral("active_employee_phone"), demoPhone));
        backoffice->clearScripts();
        // Every request: the network stack repeats a GET once when its connection is dropped.
        backoffice->script("GET", QStringLiteral("/api/pos/context"), c.reply, -1);
        if (c.result) {
            EXPECT_EQ(await(repository->ensureAuthenticatedApiSession()), *c.result) << c.why;
        } else {
            EXPECT_THROW(await(repository->ensureAuthenticatedApiSession()), AppException) << c.why;
        }
        EXPECT_EQ(secure("auth_token").has_value(), c.tokenKept) << c.why;
        EXPECT_EQ(shared->authToken().has_value(), c.tokenKept) << c.why;
        EXPECT_EQ(secure("active_employee_phone").has_value(), c.tokenKept) << c.why;
    }
}

TEST_F(AuthRepositoryTest, TheTokenInMemoryIsWrittenBackWhenTheStoredOneIsMissing) {
    EXPECT_FALSE(await(repository->ensureAuthenticatedApiSession())) << "no token anywhere";
    const QString token = backoffice->issueToken();
    shared->setAuthToken(QStringLiteral("  ") + token);
    backoffice->script("GET", QStringLiteral("/api/pos/context"), TestBackoffice::ok(envelopeData()));
    EXPECT_TRUE(await(repository->ensureAuthenticatedApiSession()));
    EXPECT_EQ(secure("auth_token"), token);
}

TEST_F(AuthRepositoryTest, RestoringASessionNeedsAStoredRegisterContext) {
    // A token from an earlier run without any register context: discarded.
    await(storage->setSecureString(QStringLiteral("auth_token"), backoffice->issueToken()));
    EXPECT_FALSE(await(repository->restoreSession()));
    EXPECT_FALSE(secure("auth_token"));
    EXPECT_FALSE(shared->authToken());

    // A kept context that names no register is no usable context either.
    Json unfinished = storedContext(1);
    unfinished.erase("register");
    await(store->put(QStringLiteral("bootstrap"), QStringLiteral("active"), unfinished));
    await(storage->setSecureString(QStringLiteral("auth_token"), backoffice->issueToken()));
    EXPECT_FALSE(await(repository->restoreSession()));
    EXPECT_FALSE(secure("auth_token"));
    await(store->remove(QStringLiteral("bootstrap"), QStringLiteral("active")));

    // Signed in a moment ago in this process, before any register was chosen: kept when the
    // server accepts the context check.
    await(repository->login(demoPassword, demoLocalDigits));
    backoffice->script("GET", QStringLiteral("/api/pos/context"), TestBackoffice::ok(envelopeData()));
    EXPECT_TRUE(await(repository->restoreSession()));
    EXPECT_TRUE(secure("auth_token"));
    // ... also when the server only asks for the register set-up, which needs the session ...
    backoffice->script("GET", QStringLiteral("/api/pos/context"),
                       TestBackoffice::fail(422, "pos_context_incomplete", "x"));
    EXPECT_TRUE(await(repository->restoreSession()));
    EXPECT_TRUE(secure("auth_token"));
    // ... and discarded when the server refuses the token.
    backoffice->script("GET", QStringLiteral("/api/pos/context"),
                       TestBackoffice::fail(403, "forbidden", "x"));
    EXPECT_FALSE(await(repository->restoreSession()));
    EXPECT_FALSE(secure("auth_token"));
    EXPECT_FALSE(demoRecord().is_null()) << "discarding a session keeps the offline records";
}

TEST_F(AuthRepositoryTest, RestoringASessionWithItsContextSetsTheStoreAndThePhone) {
    await(repository->login(demoPassword, demoLocalDigits));
    await(store->put(QStringLiteral("bootstrap"), QStringLiteral("active"), storedContext("s-9")));
    // A later run: nothing in memory, the phone still under its retired name.
    auto restarted = makeRepository(std::shared_ptr<ApiClient>(makeClient(backoffice->baseUrl())));
    await(storage->deleteSecureString(QStringLiteral("active_employee_phone")));
    await(storage->setSecureString(QStringLiteral("active_employee_phone_v1"), demoPhone));
    await(store->setMetadata(QStringLiteral("active_employee_phone"), Json()));
    backoffice->script("GET", QStringLiteral("/api/pos/context"), TestBackoffice::ok(envelopeData()));

    const int pushBefore = push->initializations;
    EXPECT_TRUE(await(restarted->restoreSession()));
    EXPECT_EQ(secure("active_employee_phone"), demoPhone);
    EXPECT_FALSE(secure("active_employee_phone_v1"));
    EXPECT_EQ(await(store->getMetadata(QStringLiteral("active_employee_phone"))), Json(demoPhone));
    EXPECT_EQ(push->initializations, pushBefore + 1);
    EXPECT_EQ(backoffice->lastRequest().header("Authorization"), "Bearer " + secure("auth_token")->toUtf8());
}

TEST_F(AuthRepositoryTest, SignOutEndsTheSessionButKeepsOfflineRecordsAndLocalData) {
    await(repository->login(demoPassword, demoLocalDigits));
    shared->setStoreId(5);
    queueEntry(QStringLiteral("sale-1"), SyncStatus::pending);
    await(repository->logout());
    EXPECT_FALSE(secure("auth_token"));
    EXPECT_FALSE(secure("active_employee_phone"));
    EXPECT_FALSE(shared->authorizationHeader());
    EXPECT_FALSE(shared->defaultHeader("X-Store-Id"));
    EXPECT_EQ(await(store->getMetadata(QStringLiteral("active_employee_phone"))), Json());
    EXPECT_FALSE(demoRecord().is_null());
    EXPECT_EQ(await(repository->unsyncedOperationCount()), 1);
}

// A register context downloaded to be handed to the next reload (a sign-in's or a synchronisation's)
// belongs to the session that downloaded it: after a sign-out the next reload asks the server.
TEST_F(AuthRepositoryTest, ASignOutWithdrawsTheContextDownloadedForTheSession) {
    await(repository->login(demoPassword, demoLocalDigits));
    linkTerminalToDemoRegister(*store, QStringLiteral("pos-test-device"));
    context->offerNextServerLoad();
    await(context->load());
    await(repository->logout());
    EXPECT_FALSE(context->takeServerLoadOffer());

    // Also when the sign-out comes before the download has ended.
    await(repository->login(demoPassword, demoLocalDigits));
    context->offerNextServerLoad();
    await(repository->logout());
    await(repository->login(demoPassword, demoLocalDigits));
    await(context->load());
    EXPECT_FALSE(context->takeServerLoadOffer());
}

TEST_F(AuthRepositoryTest, TheAccountPasswordIsCheckedByTheServerElseByTheLastOnlineSignInsHash) {
    using Reason = AccountPasswordException::Reason;
    const auto reasonFor = [this](const QString& password) -> std::optional<Reason> {
        try {
            await(repository->verifyAccountPassword(password));
        } catch (const AccountPasswordException& error) {
            return error.reason();
        }
        return std::nullopt;
    };
    EXPECT_EQ(reasonFor(demoPassword), Reason::uncheckable) << "nobody signed in";

    await(repository->login(demoPassword, demoLocalDigits));
    const std::optional<QString> token = secure("auth_token");
    backoffice->clearRequests();
    EXPECT_EQ(reasonFor(demoPassword), std::nullopt);
    EXPECT_EQ(reasonFor(QStringLiteral("Wrong-1")), Reason::wrong);
    EXPECT_EQ(reasonFor(QString()), Reason::wrong) << "nothing typed: nothing sent";
    EXPECT_EQ(backoffice->requestsTo(QStringLiteral("/api/auth/login")).size(), 2) << "the server decides";
    EXPECT_EQ(secure("auth_token"), token) << "the check leaves the session as it was";
    EXPECT_EQ(shared->authToken(), token);

    // Without the server, the salted hash of the last online sign-in decides.
    dropSignIns();
    EXPECT_EQ(reasonFor(demoPassword), std::nullopt);
    EXPECT_EQ(reasonFor(QStringLiteral("Wrong-1")), Reason::wrong);

    for (const QString& line : logLines)
        EXPECT_FALSE(line.contains(demoPassword) || line.contains(QLatin1String("Wrong-1")))
            << line.toStdString();
}

// Only an answer that the credentials are wrong makes the password wrong. A server that refuses the
// account for another reason (a disabled account, too many tries, no access) says so: the person is
// told what happened instead of retyping a right password.
TEST_F(AuthRepositoryTest, AServerRefusalOtherThanWrongCredentialsIsNotAWrongPassword) {
    await(repository->login(demoPassword, demoLocalDigits));
    struct Case {
        const char* why;
        BackofficeReply reply;
        bool wrong;
        std::optional<QString> code; // of the refusal passed on
    };
    const Case cases[] = {
        {"wrong credentials (422)", TestBackoffice::fail(422, "invalid_credentials", "bad"), true, {}},
        {"unauthorised (401)", TestBackoffice::fail(401, "unauthenticated", "Unauthenticated."), true, {}},
        {"a disabled account (403)", TestBackoffice::fail(403, "account_inactive", "Account disabled"), false,
         QStringLiteral("account_inactive")},
        {"no access (403 without a known code)", TestBackoffice::fail(403, "forbidden", "No"), false,
         QStringLiteral("forbidden")},
        {"too many tries (429)", TestBackoffice::fail(429, "too_many_requests", "Slow down"), false,
         QStringLiteral("too_many_requests")},
    };
    for (const Case& c : cases) {
        backoffice->script("POST", QStringLiteral("/api/auth/login"), c.reply, 1);
        std::optional<AccountPasswordException::Reason> reason;
        std::optional<QString> code;
        bool accepted = false;
        try {
            await(repository->verifyAccountPassword(demoPassword));
            accepted = true;
        } catch (const AccountPasswordException& error) {
            reason = error.reason();
        } catch (const AppException& error) {
            code = error.code();
        }
        EXPECT_FALSE(accepted) << c.why;
        if (c.wrong) {
            EXPECT_EQ(reason, AccountPasswordException::Reason::wrong) << c.why;
        } else {
            EXPECT_FALSE(reason.has_value()) << c.why << ": not a wrong or uncheckable password";
            EXPECT_EQ(code, c.code) << c.why;
        }
    }
}

// Where the terminal compares the account password itself (no server to ask), wrong guesses pause
// the next ones as wrong PINs do: the refusal says for how long, the pause runs on the steady clock,
// and the right password gets in once it is over. The offline sign-in counts with the same guesses.
// Guesses typed at the same time (two password dialogs, a sign-in beside a protected action) take
// their places in the count before any is compared: the right password typed as the sixth of six
// is refused, never compared past the limit, and the refusal of the full count says so.
TEST_F(AuthRepositoryTest, AccountPasswordGuessesTypedTogetherTakeTheirPlaceBeforeTheyAreCompared) {
    await(repository->login(demoPassword, demoLocalDigits));
    await(repository->markOfflineLoginReady(demoLocalDigits));
    dropSignIns();
    const auto answer = [](AuthRepository& auth, QString password) -> QCoro::Task<QString> {
        try {
            co_await auth.verifyAccountPassword(std::move(password));
            co_return QStringLiteral("accepted");
        } catch (const AccountPasswordException& error) {
            if (error.reason() == AccountPasswordException::Reason::wrong) co_return QStringLiteral("wrong");
            co_return errorDisplayText(error, QStringLiteral("en"));
        }
    };
    std::vector<QCoro::Task<QString>> guesses;
    for (int guess = 1; guess <= EmployeePinAttemptRepository::failuresBeforeLock; ++guess)
        guesses.push_back(answer(*repository, QStringLiteral("Wrong-%1").arg(guess)));
    guesses.push_back(answer(*repository, demoPassword));
    QStringList answers;
    for (QCoro::Task<QString>& guess : guesses)
        answers << await(std::move(guess));

    EXPECT_EQ(answers.count(QStringLiteral("wrong")), EmployeePinAttemptRepository::failuresBeforeLock - 1)
        << answers.join(" | ").toStdString();
    EXPECT_FALSE(answers.contains(QStringLiteral("accepted"))) << answers.join(" | ").toStdString();
    EXPECT_EQ(answers.last(), QStringLiteral("The account password is locked after repeated wrong attempts. "
                                             "Try again in a little while."));
    EXPECT_EQ(answers.count(QStringLiteral("The account password is locked after repeated wrong attempts. "
                                           "Try again in 30 seconds.")),
              1)
        << "the wrong guess compared last starts the pause";
}

TEST_F(AuthRepositoryTest, AccountPasswordGuessesCheckedOfflineArePaused) {
    await(repository->login(demoPassword, demoLocalDigits));
    await(repository->markOfflineLoginReady(demoLocalDigits));
    dropSignIns();
    const std::string pausedFor30 =
        "The account password is locked after repeated wrong attempts. Try again in 30 seconds.";
    for (int guess = 1; guess < EmployeePinAttemptRepository::failuresBeforeLock; ++guess)
        EXPECT_EQ(passwordCheck(QStringLiteral("Wrong-%1").arg(guess)), "wrong") << guess;
    EXPECT_EQ(passwordCheck(QStringLiteral("Wrong-5")), pausedFor30)
        << "the guess that starts the pause says so";
    EXPECT_EQ(passwordCheck(demoPassword), pausedFor30)
        << "not even the right password is compared meanwhile";
    clock->advanceSeconds(29);
    EXPECT_EQ(passwordCheck(demoPassword),
              "The account password is locked after repeated wrong attempts. Try again in 1 seconds.");
    clock->advanceSeconds(1);
    EXPECT_EQ(passwordCheck(demoPassword), "accepted");
    EXPECT_EQ(await(store->getMetadata(QString::fromLatin1(EmployeePinAttemptRepository::metadataKey))),
              Json())
        << "the PINs' own count is untouched";

    // The offline sign-in: the right password cleared the count, so four wrong ones fail as wrong.
    await(repository->logout());
    await(store->put(QStringLiteral("bootstrap"), QStringLiteral("employee_") + demoPhone, storedContext(7)));
    for (int guess = 1; guess < EmployeePinAttemptRepository::failuresBeforeLock; ++guess) {
        try {
            await(repository->login(QStringLiteral("Wrong-%1").arg(guess), demoLocalDigits));
            ADD_FAILURE() << "a wrong password signed in";
        } catch (const AccountPasswordException& error) {
            ADD_FAILURE() << "guess " << guess << " paused: " << error.message().toStdString();
        } catch (const AppException&) {
        }
    }
    const auto signInRefusal = [this](const QString& password) -> std::optional<AccountPasswordException> {
        try {
            await(repository->login(password, demoLocalDigits));
        } catch (const AccountPasswordException& error) {
            return error;
        }
        return std::nullopt;
    };
    const std::optional<AccountPasswordException> paused = signInRefusal(QStringLiteral("Wrong-5"));
    ASSERT_TRUE(paused);
    EXPECT_EQ(paused->reason(), AccountPasswordException::Reason::locked);
    EXPECT_TRUE(signInRefusal(demoPassword)) << "the right password waits for the pause too";
    clock->advanceSeconds(30);
    EXPECT_EQ(await(repository->login(demoPassword, demoLocalDigits)), AuthLoginMode::offline);
}

// The server's acceptance of the account password at an online sign-in ends the wrong guesses
// counted before it, as an accepted password check does: the right password is no longer paused,
// and the next wrong guesses count from the start instead of lengthening the pause.
TEST_F(AuthRepositoryTest, ASignInTheServerAcceptsClearsTheCountedWrongGuesses) {
    await(repository->login(demoPassword, demoLocalDigits));
    await(repository->markOfflineLoginReady(demoLocalDigits));
    dropSignIns();
    for (int guess = 1; guess <= EmployeePinAttemptRepository::failuresBeforeLock; ++guess)
        passwordCheck(QStringLiteral("Wrong-%1").arg(guess));
    ASSERT_NE(passwordCheck(demoPassword), "accepted") << "a pause runs";

    // The server answers again, and the account signs in with its password.
    backoffice->clearScripts();
    ASSERT_EQ(await(repository->login(demoPassword, QStringLiteral("+965 5000 1234"))),
              AuthLoginMode::online);
    await(repository->markOfflineLoginReady(demoLocalDigits));
    dropSignIns();
    EXPECT_EQ(passwordCheck(demoPassword), "accepted") << "the pause ended with the server's answer";
    for (int guess = 1; guess < EmployeePinAttemptRepository::failuresBeforeLock; ++guess)
        EXPECT_EQ(passwordCheck(QStringLiteral("Again-%1").arg(guess)), "wrong") << guess;
    EXPECT_EQ(passwordCheck(QStringLiteral("Again-5")),
              "The account password is locked after repeated wrong attempts. Try again in 30 seconds.")
        << "the first pause again, not a longer one";
}
