#include "core/errors/app_logger.h"
#include "core/offline/memory_offline_store.h"
#include "features/staff/data/employee_local_repository.h"
#include "features/staff/data/employee_pin_attempt_repository.h"
#include "features/staff/data/employee_remote_repository.h"
#include "features/staff/data/pin_hash.h"
#include "support/async_test.h"
#include "support/backoffice_fixture.h"

#include <QLocale>
#include <argon2.h>
#include <functional>
#include <gtest/gtest.h>

using namespace tpos;

namespace {

const QString cashierId = QStringLiteral("52");
const QString offlineOnly = QStringLiteral("لا يمكن التحقق من هذا الموظف دون اتصال. نفّذ مزامنة كاملة أولاً.");

QString argon2idHash(const char* pin) {
    const char salt[] = "tarvelo-salt-16b";
    char encoded[128];
    argon2id_hash_encoded(2, 1 << 10, 1, pin, std::strlen(pin), salt, 16, 32, encoded, sizeof encoded);
    return QString::fromLatin1(encoded);
}

// The repositories of one terminal over one offline store, talking to `client`.
struct PinTerminal {
    std::shared_ptr<OfflineStore> store = std::make_shared<MemoryOfflineStore>();
    std::shared_ptr<ManualClock> clock =
        std::make_shared<ManualClock>(UtcTime::fromMillis(1'700'000'000'000));
    std::shared_ptr<EmployeeLocalRepository> cache = std::make_shared<EmployeeLocalRepository>(store);
    std::shared_ptr<EmployeePinAttemptRepository> attempts =
        std::make_shared<EmployeePinAttemptRepository>(store, clock);

    std::unique_ptr<EmployeeRemoteRepository> staffOver(std::shared_ptr<ApiClient> client) const {
        return std::make_unique<EmployeeRemoteRepository>(std::move(client), attempts, cache, clock);
    }
};

QString verifyFailure(EmployeeRemoteRepository& staff, const Employee& employee, const char* pin) {
    try {
        await(staff.verifyPin(employee, QString::fromLatin1(pin)));
    } catch (const EmployeePinVerificationException& error) {
        return error.message();
    }
    return QStringLiteral("<accepted>");
}

// The answer to one PIN entry, as a task, so that several entries can run at once.
QCoro::Task<QString> pinEntryAnswer(EmployeeRemoteRepository& staff, Employee employee, QString pin) {
    try {
        co_await staff.verifyPin(std::move(employee), std::move(pin));
    } catch (const EmployeePinVerificationException& error) {
        co_return error.message();
    }
    co_return QStringLiteral("<accepted>");
}

} // namespace

TEST(PinHash, ChecksByThePrefixOfTheStoredHash) {
    const QString bcrypt = PinHash::bcrypt(QStringLiteral("1234"));
    EXPECT_TRUE(bcrypt.startsWith(QLatin1String("$2a$10$")));
    struct Case {
        QString hash;
        const char* pin;
        bool accepted;
        const char* why;
    };
    const Case cases[] = {
        {bcrypt, "1234", true, "bcrypt, right PIN"},
        {bcrypt, "1235", false, "bcrypt, wrong PIN"},
        {QStringLiteral("  ") + bcrypt, "1234", true, "surrounding blanks of the stored hash"},
        {argon2idHash("1234"), "1234", true, "Argon2id, right PIN"},
        {argon2idHash("1234"), "4321", false, "Argon2id, wrong PIN"},
        {QStringLiteral("$argon2id$v=19$garbage"), "1234", false, "a broken Argon2 hash"},
        {QStringLiteral("1234"), "1234", false, "a plain PIN is not a hash"},
        {QString(), "", false, "nothing stored"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PinHash::verify(QString::fromLatin1(c.pin), c.hash), c.accepted) << c.why;
    EXPECT_TRUE(await(PinHash::verifyAsync(QStringLiteral("1234"), bcrypt)))
        << "the async form gives the same answer";
}

class EmployeePinVerificationTest : public BackofficeFixture {
protected:
    void SetUp() override {
        BackofficeFixture::SetUp();
        api = signedInDemoClient();
        offlineApi = makeClient(closedPortUrl());
        online = terminal.staffOver(api);
        offline = terminal.staffOver(offlineApi);
        // The back-office's PIN lock runs on the terminal's clock: a test moves both at once.
        backoffice->setClock([clock = terminal.clock] { return clock->now().millis(); });
    }

    // The wrong PINs that the terminal holds against the cashier, as stored.
    std::int64_t cashierFailuresCounted() {
        const Json stored = await(
            terminal.store->getMetadata(QString::fromLatin1(EmployeePinAttemptRepository::metadataKey)));
        if (!stored.is_object() || !stored.contains("failures")) return 0;
        return stored["failures"].value(toStdString(cashierId), std::int64_t{0});
    }

    Employee cashierWithHash(const QString& hash) {
        Employee employee = Employee::fromJson(backoffice->state().staff[1]);
        employee.pinHash = hash;
        await(terminal.cache->save(employee));
        return employee;
    }

    // A wrong PIN for `id`, counted as a PIN check counts it (set-up of earlier failures).
    void countWrongPins(const QString& id, int times) {
        for (int i = 0; i < times; ++i) {
            ASSERT_FALSE(await(terminal.attempts->beginAttempt(id)));
            await(terminal.attempts->attemptFailed(id));
        }
    }

    // Another employee of the store with the PIN 9999, cached.
    Employee colleague(int id) {
        static const QString hash = PinHash::bcrypt(QStringLiteral("9999"));
        Employee employee = Employee::fromJson(backoffice->state().staff[1]);
        employee.id = QString::number(id);
        employee.pinHash = hash;
        await(terminal.cache->save(employee));
        return employee;
    }

    PinTerminal terminal;
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<ApiClient> offlineApi;
    std::unique_ptr<EmployeeRemoteRepository> online;
    std::unique_ptr<EmployeeRemoteRepository> offline;
};

TEST_F(EmployeePinVerificationTest, OnlineCheckCachesTheHashOfThePinJustVerified) {
    const Employee tapped = cashierWithHash(PinHash::bcrypt(QStringLiteral("1234")));
    // The PIN was changed on another terminal.
    Json reset = Json::object();
    reset["pin"] = "5678";
    reset["account_password"] = TestBackoffice::demoPassword;
    await(api->postEnvelope(QStringLiteral("/api/pos/staff/52/reset-pin"), reset));

    EXPECT_EQ(verifyFailure(*online, tapped, "1234"), EmployeeRemoteRepository::wrongPinText());
    const Employee verified = await(online->verifyPin(tapped, QStringLiteral("5678")));
    EXPECT_EQ(verified.id, cashierId);
    ASSERT_TRUE(verified.pinHash);
    EXPECT_TRUE(PinHash::verify(QStringLiteral("5678"), *verified.pinHash));
    const Json sent = Json::parse(backoffice->lastRequest().body.toStdString());
    EXPECT_EQ(sent["staff_id"], 52) << "the id goes as an integer";

    // Offline afterwards, even with the stale record still on screen: the old PIN no longer works.
    EXPECT_EQ(verifyFailure(*offline, tapped, "1234"), EmployeeRemoteRepository::wrongPinText());
    EXPECT_EQ(await(offline->verifyPin(tapped, QStringLiteral("5678"))).id, cashierId);
}

TEST_F(EmployeePinVerificationTest, OfflineFallbackChecksTheCachedHash) {
    struct Case {
        std::optional<QString> hash;
        const char* pin;
        const char* outcome;
        const char* why;
    };
    const Case cases[] = {
        {PinHash::bcrypt(QStringLiteral("1234")), "1234", nullptr, "bcrypt, right PIN"},
        {PinHash::bcrypt(QStringLiteral("1234")), "9999", "wrong", "bcrypt, wrong PIN"},
        {argon2idHash("1234"), "1234", nullptr, "an Argon2 hash can be checked"},
        {std::nullopt, "1234", "unsynced", "no cached hash"},
    };
    for (const auto& c : cases) {
        await(terminal.attempts->clear());
        Employee employee = Employee::fromJson(backoffice->state().staff[1]);
        employee.pinHash = c.hash;
        await(terminal.cache->save(employee));
        const QString outcome = verifyFailure(*offline, employee, c.pin);
        if (!c.outcome) {
            EXPECT_EQ(outcome, QStringLiteral("<accepted>")) << c.why;
        } else {
            EXPECT_EQ(outcome, QLatin1String(c.outcome) == QLatin1String("wrong")
                                   ? EmployeeRemoteRepository::wrongPinText()
                                   : offlineOnly)
                << c.why;
        }
    }
}

TEST_F(EmployeePinVerificationTest, ServerWithoutTheRouteIsTreatedAsOffline) {
    const Employee tapped = cashierWithHash(PinHash::bcrypt(QStringLiteral("1111")));
    backoffice->script(
        "POST", QStringLiteral("/api/pos/staff/verify-pin"),
        TestBackoffice::fail(404, QStringLiteral("not_found"), QStringLiteral("Route not found")), -1);
    EXPECT_EQ(await(online->verifyPin(tapped, QStringLiteral("1111"))).id, cashierId)
        << "checked against the cache";
    EXPECT_EQ(verifyFailure(*online, tapped, "1234"), EmployeeRemoteRepository::wrongPinText())
        << "the server's own PIN does not count when it cannot be asked";
}

TEST_F(EmployeePinVerificationTest, RepeatedWrongPinsLockEntryForADoublingPause) {
    const Employee tapped = cashierWithHash(PinHash::bcrypt(QStringLiteral("1234")));
    for (int i = 1; i < EmployeePinAttemptRepository::failuresBeforeLock; ++i) {
        EXPECT_EQ(verifyFailure(*offline, tapped, "0000"), EmployeeRemoteRepository::wrongPinText())
            << "try " << i;
    }
    EXPECT_EQ(verifyFailure(*offline, tapped, "0000"),
              EmployeeRemoteRepository::lockText(std::chrono::seconds(30)));
    EXPECT_EQ(verifyFailure(*offline, tapped, "1234"),
              EmployeeRemoteRepository::lockText(std::chrono::seconds(30)))
        << "even the right PIN waits";

    // A restart does not reset the count: a new repository over the same store is still locked.
    PinTerminal restarted;
    restarted.store = terminal.store;
    restarted.clock = terminal.clock;
    restarted.attempts = std::make_shared<EmployeePinAttemptRepository>(restarted.store, restarted.clock);
    restarted.cache = terminal.cache;
    auto afterRestart = restarted.staffOver(offlineApi);
    terminal.clock->advanceSeconds(20);
    EXPECT_EQ(verifyFailure(*afterRestart, tapped, "1234"),
              EmployeeRemoteRepository::lockText(std::chrono::seconds(10)));

    terminal.clock->advanceSeconds(10);
    EXPECT_EQ(verifyFailure(*afterRestart, tapped, "0000"),
              EmployeeRemoteRepository::lockText(std::chrono::seconds(60)))
        << "the next failure doubles the pause";
    terminal.clock->advanceSeconds(60);
    EXPECT_EQ(await(afterRestart->verifyPin(tapped, QStringLiteral("1234"))).id, cashierId);
    EXPECT_TRUE(
        await(terminal.store->getMetadata(QString::fromLatin1(EmployeePinAttemptRepository::metadataKey)))
            .is_null())
        << "a verified PIN clears the count";
}

TEST_F(EmployeePinVerificationTest, ServerRefusalsCountAndOtherFailuresShowTheServersWords) {
    const Employee tapped = cashierWithHash(PinHash::bcrypt(QStringLiteral("1234")));
    EXPECT_EQ(verifyFailure(*online, tapped, "0000"), EmployeeRemoteRepository::wrongPinText())
        << "422 from the server";
    EXPECT_EQ(cashierFailuresCounted(), 1);
    backoffice->script("POST", QStringLiteral("/api/pos/staff/verify-pin"),
                       TestBackoffice::fail(500, QStringLiteral("boom"), QStringLiteral("خطأ في الخادم")));
    EXPECT_EQ(verifyFailure(*online, tapped, "1234"), QStringLiteral("خطأ في الخادم"))
        << "other failures show the server's words";
    EXPECT_EQ(cashierFailuresCounted(), 1) << "and count nothing";

    Employee unknown = tapped;
    unknown.id = QStringLiteral("local-abc");
    const qsizetype sent = backoffice->requests().size();
    EXPECT_EQ(verifyFailure(*online, unknown, "1234"), QStringLiteral("تعذر تحديد الموظف على الخادم."));
    EXPECT_EQ(backoffice->requests().size(), sent);
}

// A back-office that locks longer than the terminal pauses (as after another till's wrong PINs):
// when the terminal's pause is over, its 429 is the server's lock, not one more wrong PIN. It is not
// counted, the wait shown is the server's own (Retry-After), and the right PIN signs in once that
// is over.
TEST_F(EmployeePinVerificationTest, TheServersLockIsNoWrongPinAndShowsTheServersWait) {
    backoffice->setPinLockSeconds(60);
    const Employee tapped = cashierWithHash(PinHash::bcrypt(QStringLiteral("1234")));
    for (int i = 1; i < EmployeePinAttemptRepository::failuresBeforeLock; ++i)
        EXPECT_EQ(verifyFailure(*online, tapped, "0000"), EmployeeRemoteRepository::wrongPinText()) << i;
    EXPECT_EQ(verifyFailure(*online, tapped, "0000"),
              EmployeeRemoteRepository::lockText(std::chrono::seconds(30)))
        << "the terminal's own pause";

    terminal.clock->advanceSeconds(30);
    EXPECT_EQ(verifyFailure(*online, tapped, "1234"),
              EmployeeRemoteRepository::lockText(std::chrono::seconds(30)))
        << "the 30 s left of the server's minute, not a pause doubled for a wrong PIN";
    EXPECT_EQ(cashierFailuresCounted(), EmployeePinAttemptRepository::failuresBeforeLock)
        << "the server's lock is not counted";
    terminal.clock->advanceSeconds(10);
    EXPECT_EQ(verifyFailure(*online, tapped, "1234"),
              EmployeeRemoteRepository::lockText(std::chrono::seconds(20)));

    terminal.clock->advanceSeconds(20);
    EXPECT_EQ(verifyFailure(*online, tapped, "1234"), QStringLiteral("<accepted>"))
        << "the right PIN once the server's wait is over";
    EXPECT_TRUE(
        await(terminal.store->getMetadata(QString::fromLatin1(EmployeePinAttemptRepository::metadataKey)))
            .is_null());
}

// On the demo store the back-office locks as the terminal pauses, the first time and after a
// further wrong PIN: the right PIN typed when the terminal's wait is over signs in.
TEST_F(EmployeePinVerificationTest, TheDemoStoresLockEndsWithTheTerminalsPause) {
    const Employee tapped = cashierWithHash(PinHash::bcrypt(QStringLiteral("1234")));
    const auto lockWithWrongPins = [&] {
        for (int i = 1; i < EmployeePinAttemptRepository::failuresBeforeLock; ++i)
            verifyFailure(*online, tapped, "0000");
        EXPECT_EQ(verifyFailure(*online, tapped, "0000"),
                  EmployeeRemoteRepository::lockText(EmployeePinAttemptRepository::firstPause));
        terminal.clock->advanceSeconds(EmployeePinAttemptRepository::firstPause.count());
    };
    lockWithWrongPins();
    EXPECT_EQ(verifyFailure(*online, tapped, "1234"), QStringLiteral("<accepted>"))
        << "the server's lock ended with the terminal's pause";

    lockWithWrongPins();
    EXPECT_EQ(verifyFailure(*online, tapped, "0000"),
              EmployeeRemoteRepository::lockText(2 * EmployeePinAttemptRepository::firstPause))
        << "one more wrong PIN doubles the pause";
    terminal.clock->advanceSeconds(2 * EmployeePinAttemptRepository::firstPause.count());
    EXPECT_EQ(verifyFailure(*online, tapped, "1234"), QStringLiteral("<accepted>"))
        << "and the server's doubled lock ends with it";
}

// A 429 the terminal did not see coming: the wait is the server's in either form Retry-After takes,
// else the terminal's own first pause. Either way it is kept here (the next PIN within it is not
// sent), nothing is counted, and when it is over the server is asked again.
TEST_F(EmployeePinVerificationTest, AServersWaitIsReadInEveryFormAndKept) {
    const QString verifyPath = QStringLiteral("/api/pos/staff/verify-pin");
    struct Case {
        std::function<QByteArray(UtcTime now)> retryAfter; // none: no header
        std::chrono::seconds shown;
        const char* why;
    };
    const auto date = [](std::int64_t seconds, const char* format) {
        return [seconds, format](UtcTime now) {
            return QLocale::c()
                .toString(now.addSeconds(seconds).toQDateTime(), QString::fromLatin1(format))
                .toLatin1();
        };
    };
    const Case cases[] = {
        {{}, EmployeePinAttemptRepository::firstPause, "no time given: the terminal's own"},
        {[](UtcTime) { return QByteArrayLiteral("45"); }, std::chrono::seconds(45), "delta-seconds"},
        {date(90, "ddd, dd MMM yyyy hh:mm:ss 'GMT'"), std::chrono::seconds(90), "an HTTP-date"},
        {[](UtcTime) { return QByteArrayLiteral("soon"); }, EmployeePinAttemptRepository::firstPause,
         "an unreadable time: the terminal's own"},
        {date(-90, "ddd, dd MMM yyyy hh:mm:ss 'GMT'"), EmployeePinAttemptRepository::firstPause,
         "a date already past: the terminal's own"},
        {[](UtcTime) { return QByteArrayLiteral("999999999"); }, EmployeePinAttemptRepository::longestPause,
         "never longer than the terminal's longest pause"},
    };
    const Employee tapped = cashierWithHash(PinHash::bcrypt(QStringLiteral("1234")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        terminal.clock->advanceSeconds(24 * 3600); // the previous case's wait is over
        BackofficeReply locked =
            TestBackoffice::fail(429, QStringLiteral("too_many_attempts"), QStringLiteral("Slow down"));
        if (c.retryAfter)
            locked.headers.append({QByteArrayLiteral("Retry-After"), c.retryAfter(terminal.clock->now())});
        backoffice->script("POST", verifyPath, locked);
        EXPECT_EQ(verifyFailure(*online, tapped, "1234"), EmployeeRemoteRepository::lockText(c.shown));
        EXPECT_EQ(cashierFailuresCounted(), 0) << "the server's lock is not counted";

        backoffice->clearRequests();
        terminal.clock->advanceSeconds(c.shown.count() - 1);
        EXPECT_EQ(verifyFailure(*online, tapped, "1234"),
                  EmployeeRemoteRepository::lockText(std::chrono::seconds(1)));
        EXPECT_EQ(backoffice->requestsTo(verifyPath).size(), 0) << "kept on the terminal";
        terminal.clock->advanceSeconds(1);
        EXPECT_EQ(verifyFailure(*online, tapped, "1234"), QStringLiteral("<accepted>"));
    }
}

// Four guesses at the manager's PIN, then the cashier's own correct PIN, over and over: the
// cashier's success must not wipe the manager's failures, or the guessing never stops.
TEST_F(EmployeePinVerificationTest, AnotherEmployeesCorrectPinDoesNotResetTheLockOfTheOneUnderAttack) {
    struct Case {
        bool online;
        const char* why;
    };
    for (const Case c : {Case{true, "the server answers"}, Case{false, "checked against the cache"}}) {
        SCOPED_TRACE(c.why);
        await(terminal.attempts->clear());
        terminal.clock->advanceSeconds(24 * 3600); // any lock of the previous case is over
        const Employee cashier = cashierWithHash(PinHash::bcrypt(QStringLiteral("1234")));
        Employee manager = Employee::fromJson(backoffice->state().staff[0]);
        manager.pinHash = PinHash::bcrypt(QStringLiteral("4321"));
        await(terminal.cache->save(manager));
        EmployeeRemoteRepository& staff = c.online ? *online : *offline;

        int wrongBeforeLock = 0;
        bool locked = false;
        for (int round = 0; round < 4 && !locked; ++round) {
            for (int guess = 0; guess < 4 && !locked; ++guess) {
                const QString outcome = verifyFailure(staff, manager, "0000");
                locked = outcome != EmployeeRemoteRepository::wrongPinText();
                if (!locked) ++wrongBeforeLock;
            }
            EXPECT_EQ(verifyFailure(staff, cashier, "1234"), QStringLiteral("<accepted>"))
                << "the cashier's own PIN still works";
        }
        EXPECT_TRUE(locked) << "16 wrong guesses at one employee without a lock";
        EXPECT_EQ(wrongBeforeLock, EmployeePinAttemptRepository::failuresBeforeLock - 1);
        EXPECT_EQ(verifyFailure(staff, manager, "4321"),
                  EmployeeRemoteRepository::lockText(EmployeePinAttemptRepository::firstPause))
            << "even the manager's right PIN waits for the pause";
    }
}

// Spreading the guesses over several employees gains nothing: the terminal as a whole locks too.
TEST_F(EmployeePinVerificationTest, WrongPinsSpreadOverEmployeesLockTheWholeTerminal) {
    const Employee cashier = cashierWithHash(PinHash::bcrypt(QStringLiteral("1234")));
    std::vector<Employee> targets;
    for (int i = 0; i < 4; ++i) {
        Employee other = cashier;
        other.id = QString::number(60 + i);
        other.pinHash = PinHash::bcrypt(QStringLiteral("9999"));
        await(terminal.cache->save(other));
        targets.push_back(other);
    }
    int failures = 0;
    bool locked = false;
    for (const Employee& target : targets) {
        for (int guess = 0; guess < EmployeePinAttemptRepository::failuresBeforeLock - 1 && !locked;
             ++guess) {
            locked = verifyFailure(*offline, target, "0000") != EmployeeRemoteRepository::wrongPinText();
            ++failures;
        }
    }
    EXPECT_TRUE(locked);
    EXPECT_EQ(failures, EmployeePinAttemptRepository::terminalFailuresBeforeLock);
    EXPECT_EQ(verifyFailure(*offline, cashier, "1234"),
              EmployeeRemoteRepository::terminalPauseText(EmployeePinAttemptRepository::firstPause))
        << "nobody signs in during the terminal's pause";
    terminal.clock->advanceSeconds(EmployeePinAttemptRepository::firstPause.count());
    EXPECT_EQ(verifyFailure(*offline, cashier, "1234"), QStringLiteral("<accepted>"));
}

// The terminal's pause counts the wrong PINs of the last hour that no right PIN has cleared, ten of
// them over all employees. An old day's mistakes never add up to it; a restart keeps the recent ones;
// and the hour is a length of time, which moving the wall clock neither cuts nor stretches.
TEST_F(EmployeePinVerificationTest, OnlyRecentWrongPinsAddUpToTheTerminalsPause) {
    const Employee cashier = cashierWithHash(PinHash::bcrypt(QStringLiteral("1234")));
    constexpr std::int64_t hour = EmployeePinAttemptRepository::terminalWindow.count();
    ManualClock& clock = *terminal.clock;
    const auto pass = [&clock](std::int64_t seconds) {
        return [&clock, seconds] { clock.advanceSeconds(seconds); };
    };
    const auto setWallClock = [&clock](std::int64_t seconds) {
        return [&clock, seconds] { clock.set(clock.now().addSeconds(seconds)); };
    };
    struct Case {
        const char* why;
        std::function<void()> meanwhile;
        bool restart;
        bool paused;
    };
    const Case cases[] = {
        {"one after another", pass(0), false, true},
        {"the first nine within the hour", pass(hour - 1), false, true},
        {"the first nine an hour old", pass(hour), false, false},
        {"the first nine of the day before", pass(24 * hour), false, false},
        {"a restart keeps the hour", pass(hour - 1), true, true},
        {"a restart the day after", pass(24 * hour), true, false},
        {"the wall clock set a day ahead: no time passed", setWallClock(24 * hour), false, true},
        {"two hours passed and the wall clock was set back by them",
         [&] {
             pass(2 * hour)();
             setWallClock(-2 * hour)();
         },
         false, false},
        {"the wall clock set back a day, then a restart: the stored times lie ahead and count for nothing",
         setWallClock(-24 * hour), true, false},
        {"one of the three typed her right PIN: her three wrong ones no longer count",
         [&] {
             ASSERT_FALSE(await(terminal.attempts->beginAttempt(QStringLiteral("60"))));
             await(terminal.attempts->attemptPassed(QStringLiteral("60")));
         },
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        await(terminal.attempts->clear());
        clock.advanceSeconds(24 * hour); // the previous case's pause is over
        // Nine wrong PINs over three employees, none of them near their own lock.
        for (int i = 0; i < 9; ++i)
            countWrongPins(QString::number(60 + i % 3), 1);
        c.meanwhile();
        const auto attempts =
            c.restart ? std::make_shared<EmployeePinAttemptRepository>(terminal.store, terminal.clock)
                      : terminal.attempts;
        EmployeeRemoteRepository staff(offlineApi, attempts, terminal.cache, terminal.clock);
        EXPECT_EQ(verifyFailure(staff, cashier, "0000"),
                  c.paused ? EmployeeRemoteRepository::terminalPauseText(std::chrono::seconds(30))
                           : EmployeeRemoteRepository::wrongPinText());
    }
}

// The terminal's pause is told in its own words, to everyone it holds: an employee who never typed a
// wrong PIN is not told that her PIN is locked. When an employee's own lock holds as well, the
// refusal names whichever ends last.
TEST_F(EmployeePinVerificationTest, TheTerminalsPauseIsToldApartFromTheEmployeesOwnLock) {
    const Employee cashier = cashierWithHash(PinHash::bcrypt(QStringLiteral("1234")));
    const Employee first = colleague(60);
    const Employee third = colleague(62);
    const auto ownLock = [](int seconds) {
        return EmployeeRemoteRepository::lockText(std::chrono::seconds(seconds));
    };
    const auto terminalPause = [](int seconds) {
        return EmployeeRemoteRepository::terminalPauseText(std::chrono::seconds(seconds));
    };
    countWrongPins(first.id, 4);
    EXPECT_EQ(verifyFailure(*offline, first, "0000"), ownLock(30));
    terminal.clock->advanceSeconds(30);
    EXPECT_EQ(verifyFailure(*offline, first, "0000"), ownLock(60));
    countWrongPins(QStringLiteral("61"), 3);

    EXPECT_EQ(verifyFailure(*offline, third, "0000"), terminalPause(30)) << "the tenth wrong PIN";
    EXPECT_EQ(verifyFailure(*offline, cashier, "1234"), terminalPause(30))
        << "an employee who never typed a wrong PIN";
    EXPECT_EQ(verifyFailure(*offline, first, "9999"), ownLock(60)) << "her own lock ends last";

    terminal.clock->advanceSeconds(30);
    EXPECT_EQ(verifyFailure(*offline, cashier, "1234"), QStringLiteral("<accepted>"));
    EXPECT_EQ(verifyFailure(*offline, third, "0000"), terminalPause(60)) << "the eleventh doubles it";
    EXPECT_EQ(verifyFailure(*offline, first, "9999"), terminalPause(60))
        << "the terminal's pause ends after her own lock's 30 s";
}

// A PIN entered while a check that fills the terminal's count runs waits for it, and is told so in
// the terminal's words: no time is known until that check ends.
TEST_F(EmployeePinVerificationTest, APinEnteredWhileTheTerminalsCountIsFullWaitsInTheTerminalsWords) {
    const Employee cashier = cashierWithHash(PinHash::bcrypt(QStringLiteral("1234")));
    for (int i = 0; i < 9; ++i)
        countWrongPins(QString::number(60 + i % 3), 1);
    QCoro::Task<QString> tenth = pinEntryAnswer(*offline, colleague(63), QStringLiteral("0000"));
    QCoro::Task<QString> meanwhile = pinEntryAnswer(*offline, cashier, QStringLiteral("1234"));
    EXPECT_EQ(await(std::move(tenth)), EmployeeRemoteRepository::terminalPauseText(std::chrono::seconds(30)));
    EXPECT_EQ(await(std::move(meanwhile)), EmployeeRemoteRepository::terminalPauseText(std::nullopt));
}

// The record an earlier version left holds counts without times: each stays its employee's own count,
// and a pause in it runs on, but none of them is a recent wrong PIN of the terminal's.
TEST_F(EmployeePinVerificationTest, AnEarlierVersionsCountsStayEachEmployeesOwn) {
    const Employee cashier = cashierWithHash(PinHash::bcrypt(QStringLiteral("1234")));
    Json stored = Json::object();
    stored["failures"] = Json::object({{"52", 4}, {"60", 4}, {"61", 1}});
    Json pause = Json::object();
    pause["since"] = terminal.clock->now().toIsoString();
    pause["seconds"] = 60;
    stored["pauses"] = Json::object({{"61", pause}});
    await(
        terminal.store->setMetadata(QString::fromLatin1(EmployeePinAttemptRepository::metadataKey), stored));

    EXPECT_EQ(verifyFailure(*offline, cashier, "0000"),
              EmployeeRemoteRepository::lockText(std::chrono::seconds(30)))
        << "her fifth wrong PIN";
    EXPECT_EQ(cashierFailuresCounted(), 5);
    EXPECT_EQ(verifyFailure(*offline, colleague(61), "9999"),
              EmployeeRemoteRepository::lockText(std::chrono::seconds(60)))
        << "the stored pause runs on";
    EXPECT_EQ(verifyFailure(*offline, colleague(62), "0000"), EmployeeRemoteRepository::wrongPinText())
        << "the stored counts are no recent wrong PINs of the terminal's";
}

// The lock is a length of time: setting the clock back a day during it neither stretches it to a
// day nor keeps it past its own length, before or after a restart.
TEST_F(EmployeePinVerificationTest, AClockSetBackDuringALockDoesNotLengthenIt) {
    const Employee tapped = cashierWithHash(PinHash::bcrypt(QStringLiteral("1234")));
    for (int i = 0; i < EmployeePinAttemptRepository::failuresBeforeLock; ++i)
        verifyFailure(*offline, tapped, "0000");
    const UtcTime lockedAt = terminal.clock->now();
    terminal.clock->advanceSeconds(10);
    terminal.clock->set(lockedAt.addSeconds(-24 * 3600));
    EXPECT_EQ(verifyFailure(*offline, tapped, "1234"),
              EmployeeRemoteRepository::lockText(std::chrono::seconds(20)))
        << "the time already waited still counts";

    PinTerminal restarted;
    restarted.store = terminal.store;
    restarted.clock = terminal.clock;
    restarted.cache = terminal.cache;
    restarted.attempts = std::make_shared<EmployeePinAttemptRepository>(restarted.store, restarted.clock);
    auto afterRestart = restarted.staffOver(offlineApi);
    const QString answer = verifyFailure(*afterRestart, tapped, "1234");
    EXPECT_TRUE(answer == EmployeeRemoteRepository::lockText(std::chrono::seconds(20)) ||
                answer == EmployeeRemoteRepository::lockText(std::chrono::seconds(30)))
        << "never longer than the pause itself: " << answer.toStdString();

    terminal.clock->advanceSeconds(30);
    EXPECT_EQ(verifyFailure(*offline, tapped, "1234"), QStringLiteral("<accepted>"));
}

// Wrong PINs entered at the same time (the PIN sheet closed and opened again while a check runs):
// each check takes its place in the count before it runs, so no more PINs than the limit are ever
// checked, and the lock follows the last of them as it follows one PIN after another.
TEST_F(EmployeePinVerificationTest, PinsEnteredTogetherTakeTheirPlaceInTheCountBeforeTheyAreChecked) {
    struct Case {
        bool online;
        const char* why;
    };
    for (const Case c : {Case{true, "the server checks"}, Case{false, "checked against the cache"}}) {
        SCOPED_TRACE(c.why);
        await(terminal.attempts->clear());
        terminal.clock->advanceSeconds(24 * 3600);
        const Employee tapped = cashierWithHash(PinHash::bcrypt(QStringLiteral("1234")));
        EmployeeRemoteRepository& staff = c.online ? *online : *offline;
        int offlineChecks = 0;
        AppLogger::setSink([&offlineChecks](const QString& line) {
            if (line.contains(QLatin1String("employee.pin_verify.offline_failed"))) ++offlineChecks;
        });
        backoffice->clearRequests();

        std::vector<QCoro::Task<QString>> entries;
        for (int i = 0; i < 8; ++i)
            entries.push_back(pinEntryAnswer(staff, tapped, QStringLiteral("0000")));
        QStringList answers;
        for (QCoro::Task<QString>& entry : entries)
            answers << await(std::move(entry));
        AppLogger::setSink(nullptr);

        const qsizetype checked =
            c.online ? backoffice->requestsTo(QStringLiteral("/api/pos/staff/verify-pin")).size()
                     : offlineChecks;
        EXPECT_EQ(checked, EmployeePinAttemptRepository::failuresBeforeLock)
            << answers.join(" | ").toStdString();
        EXPECT_EQ(answers.count(EmployeeRemoteRepository::wrongPinText()),
                  EmployeePinAttemptRepository::failuresBeforeLock - 1);
        EXPECT_FALSE(answers.contains(QStringLiteral("<accepted>")));
        EXPECT_EQ(verifyFailure(staff, tapped, "1234"),
                  EmployeeRemoteRepository::lockText(EmployeePinAttemptRepository::firstPause))
            << "the first pause, as after five PINs one after another";
    }
}
