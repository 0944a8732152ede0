#include "core/localization/locale_notifier.h"
#include "core/storage/app_storage.h"
#include "core/utils/wait_for.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <qcorosignal.h>
#include <stdexcept>

using namespace tpos;

namespace {

// Holds every preference read until the test opens the gate, so a test can act while the stored
// language is still on its way.
class SlowPreferencesStore final : public QObject, public PreferencesStore {
    Q_OBJECT
public:
    QCoro::Task<std::optional<QString>> getString(QString key) override {
        co_await qCoro(this, &SlowPreferencesStore::opened);
        ++readsAnswered;
        co_return co_await values.getString(std::move(key));
    }
    QCoro::Task<> setString(QString key, QString value) override {
        ++writes;
        return values.setString(std::move(key), std::move(value));
    }
    void open() { Q_EMIT opened(); }

    MemoryPreferencesStore values;
    int readsAnswered = 0;
    int writes = 0;

Q_SIGNALS:
    void opened();
};

// A preferences store that cannot be read or written; it counts the attempts.
class BrokenPreferencesStore final : public PreferencesStore {
public:
    QCoro::Task<std::optional<QString>> getString(QString) override {
        ++reads;
        throw std::runtime_error("preferences file unreadable");
        co_return std::nullopt;
    }
    QCoro::Task<> setString(QString, QString) override {
        ++writes;
        throw std::runtime_error("disk full");
        co_return;
    }

    int reads = 0;
    int writes = 0;
};

// Passes everything on to another store and counts the reads it answered.
class CountingPreferencesStore final : public PreferencesStore {
public:
    explicit CountingPreferencesStore(std::shared_ptr<PreferencesStore> inner) : _inner(std::move(inner)) {}
    QCoro::Task<std::optional<QString>> getString(QString key) override {
        const std::optional<QString> value = co_await _inner->getString(std::move(key));
        ++readsAnswered;
        co_return value;
    }
    QCoro::Task<> setString(QString key, QString value) override {
        return _inner->setString(std::move(key), std::move(value));
    }

    int readsAnswered = 0;

private:
    std::shared_ptr<PreferencesStore> _inner;
};

std::shared_ptr<LocaleNotifier> notifierOver(ProviderContainer& container,
                                             std::shared_ptr<PreferencesStore> store) {
    container.overrideWith(preferencesStoreProvider, std::move(store));
    return container.read(localeStateProvider);
}

std::optional<QString> storedLanguage(PreferencesStore& store) {
    return tpos::waitFor(store.getString(LocaleNotifier::preferenceKey()));
}

} // namespace

TEST(LocaleNotifier, StartsInArabicAndSwitchesToTheStoredLanguageOnceRead) {
    auto store = std::make_shared<SlowPreferencesStore>();
    tpos::waitFor(store->values.setString("app_locale", "en"));
    ProviderContainer container;
    auto locale = notifierOver(container, store);
    QSignalSpy changed(locale.get(), &StateNotifierBase::changed);

    EXPECT_EQ(locale->languageCode(), "ar") << "the first frames are Arabic";
    EXPECT_EQ(locale->layoutDirection(), Qt::RightToLeft);
    store->open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return store->readsAnswered == 1; }));
    EXPECT_EQ(locale->languageCode(), "en");
    EXPECT_EQ(locale->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(changed.count(), 1);
}

TEST(LocaleNotifier, KeepsArabicWhenTheStoredValueIsMissingOrUnknown) {
    struct Case {
        std::optional<QString> stored;
        const char* why;
    };
    const Case cases[] = {
        {std::nullopt, "nothing stored yet"},
        {QStringLiteral("fr"), "a language the interface does not speak"},
        {QStringLiteral("EN"), "codes are stored in lower case"},
        {QStringLiteral(" en"), "not a code"},
        {QStringLiteral(""), "empty"},
    };
    for (const Case& c : cases) {
        auto store = std::make_shared<SlowPreferencesStore>();
        if (c.stored) tpos::waitFor(store->values.setString("app_locale", *c.stored));
        ProviderContainer container;
        auto locale = notifierOver(container, store);
        QSignalSpy changed(locale.get(), &StateNotifierBase::changed);
        store->open();
        ASSERT_TRUE(QTest::qWaitFor([&] { return store->readsAnswered == 1; })) << c.why;
        EXPECT_EQ(locale->languageCode(), "ar") << c.why;
        EXPECT_EQ(changed.count(), 0) << c.why;
    }
}

TEST(LocaleNotifier, AnUnreadableStoreLeavesArabicAndAFailedWriteKeepsTheChoice) {
    ProviderContainer container;
    auto store = std::make_shared<BrokenPreferencesStore>();
    auto locale = notifierOver(container, store);
    ASSERT_TRUE(QTest::qWaitFor([&] { return store->reads == 1; }));
    EXPECT_EQ(locale->languageCode(), "ar");
    EXPECT_NO_THROW(locale->setLocale(QLocale(QLocale::English)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return store->writes == 1; }));
    EXPECT_EQ(locale->languageCode(), "en") << "the shop keeps working in the chosen language";
}

TEST(LocaleNotifier, AChoiceMadeBeforeTheReadFinishedIsNotOverwritten) {
    auto store = std::make_shared<SlowPreferencesStore>();
    tpos::waitFor(store->values.setString("app_locale", "ar"));
    ProviderContainer container;
    auto locale = notifierOver(container, store);

    locale->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(locale->languageCode(), "en");
    ASSERT_TRUE(QTest::qWaitFor([&] { return storedLanguage(store->values) == "en"; }));

    store->open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return store->readsAnswered == 1; }));
    EXPECT_EQ(locale->languageCode(), "en") << "the late read of \"ar\" loses to the user's choice";
}

TEST(LocaleNotifier, IgnoresLanguagesTheInterfaceDoesNotSpeak) {
    auto store = std::make_shared<SlowPreferencesStore>();
    ProviderContainer container;
    auto locale = notifierOver(container, store);
    store->open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return store->readsAnswered == 1; }));
    QSignalSpy changed(locale.get(), &StateNotifierBase::changed);

    locale->setLocale(QLocale(QLocale::French, QLocale::France));
    locale->setLocale(QLocale::c());
    EXPECT_EQ(locale->languageCode(), "ar");
    EXPECT_EQ(changed.count(), 0);

    // Saves run in call order: once this one is stored, one for the languages before it would be too.
    locale->setLocale(QLocale(QLocale::Arabic, QLocale::SaudiArabia));
    EXPECT_EQ(changed.count(), 0) << "Arabic again is no change to publish";
    ASSERT_TRUE(QTest::qWaitFor([&] { return storedLanguage(store->values) == "ar"; }))
        << "but it is the user's choice and is stored";
    EXPECT_EQ(store->writes, 1) << "the other languages are not stored";
}

TEST(LocaleNotifier, TheChoiceSurvivesARestart) {
    auto preferences = std::make_shared<MemoryPreferencesStore>();
    {
        ProviderContainer firstRun;
        auto locale = notifierOver(firstRun, preferences);
        locale->setLocale(QLocale(QLocale::English));
        ASSERT_TRUE(QTest::qWaitFor([&] { return storedLanguage(*preferences) == "en"; }));
    }
    ProviderContainer secondRun;
    auto locale = notifierOver(secondRun, preferences);
    ASSERT_TRUE(QTest::qWaitFor([&] { return locale->languageCode() == "en"; }));

    locale->setLocale(QLocale(QLocale::Arabic));
    locale->setLocale(QLocale(QLocale::English));
    locale->setLocale(QLocale(QLocale::Arabic));
    ASSERT_TRUE(QTest::qWaitFor([&] { return storedLanguage(*preferences) == "ar"; }));
    ProviderContainer thirdRun;
    auto counted = std::make_shared<CountingPreferencesStore>(preferences);
    auto restarted = notifierOver(thirdRun, counted);
    ASSERT_TRUE(QTest::qWaitFor([&] { return counted->readsAnswered == 1; }));
    EXPECT_EQ(restarted->languageCode(), "ar") << "the last of several quick choices is the one kept";
}

#include "locale_notifier_test.moc"
