#include "features/sync/presentation/sync_status_page.h"

#include "core/offline/offline_queue.h"
#include "features/sync/application/sync_status_controller.h"
#include "features/sync/presentation/sync_texts.h"
#include "shared/ui/widgets/app_badge.h"
#include "shared/ui/widgets/app_button.h"
#include "shared/ui/widgets/app_toast.h"
#include "support/back_office_page_fixture.h"

#include <QPlainTextEdit>
#include <QTimer>

using namespace tpos;

namespace {
const UtcTime queueStart = UtcTime::parse(QStringLiteral("2026-12-14T08:00:00Z")).value();
} // namespace

// The synchronisation page against the test back-office: the queue, the server's conflicts and the
// decisions taken on them, and the reload timer driven by hand.
class SyncStatusUi : public BackOfficePageFixture {
protected:
    // Entries written straight to the terminal's queue, a minute apart (the last is the newest).
    std::vector<OfflineQueueEntry> queueEntries(int count, SyncStatus status,
                                                const QString& type = "pos_customer") {
        auto clock = std::make_shared<ManualClock>(queueStart);
        OfflineQueue queue(store, uuidV4, clock);
        std::vector<OfflineQueueEntry> made;
        for (int i = 0; i < count; ++i) {
            clock->advanceSeconds(60);
            const QString uuid = QStringLiteral("e-%1").arg(i);
            OfflineQueueEntry entry =
                await(queue.enqueue(type, uuid, QStringLiteral("create"),
                                    Json{{"uuid", toStdString(uuid)}, {"total_fils", 1500}}));
            if (status != SyncStatus::pending) {
                OfflineQueueEntry::Changes changes;
                changes.errorMessage = QStringLiteral("HTTP 500");
                entry = entry.copyWith(status, changes);
                await(queue.update(entry));
            }
            made.push_back(entry);
        }
        return made;
    }
    SyncStatusPage* syncPage() { return pageShown<SyncStatusPage>(); }
    QList<QWidget*> queueCards() const {
        QList<QWidget*> cards;
        for (QWidget* card : terminal->root->findChildren<QWidget*>(QStringLiteral("SyncQueueCard")))
            if (card->isVisible()) cards << card;
        return cards;
    }
    QString badgeText(const char* name) const {
        auto* badge = shown<AppBadge>(QString::fromLatin1(name));
        return badge ? badge->label() : QString();
    }
    QString labelText(const char* name) const {
        auto* label = shown<QLabel>(QString::fromLatin1(name));
        return label ? label->text() : QString();
    }
    void addConflict(const char* id, BackofficeJson client, BackofficeJson server) {
        BackofficeJson listed = BackofficeJson::object();
        listed["id"] = id;
        listed["entity_type"] = "pos_customer";
        listed["entity_id"] = "c-1";
        listed["status"] = "open";
        listed["client_payload"] = client;
        listed["server_payload"] = server;
        backoffice->state().conflicts.push_back(listed);
    }
};

TEST_F(SyncStatusUi, SixtyEntriesShowFiftyCardsNewestFirstAndTheTimerReloads) {
    startAs(manager, "en");
    const auto entries = queueEntries(60, SyncStatus::failed);
    go(QStringLiteral("/sync"));
    SyncStatusPage* page = syncPage();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitUntil([&] { return badgeText("SyncQueueTotal") == "60"; }));
    const QList<QWidget*> cards = queueCards();
    ASSERT_EQ(cards.size(), 50);
    EXPECT_EQ(cards.front()->property("entryId").toString(), entries.back().id) << "newest first";
    EXPECT_EQ(labelText("SyncFailedCount"), "60");
    EXPECT_EQ(labelText("SyncConnectionStatus"), "Connected to server");

    // The reload is a 15 s repeating timer; its tick is run here by hand.
    EXPECT_EQ(page->reloadTimer()->interval(), 15000);
    EXPECT_TRUE(page->reloadTimer()->isActive());
    queueEntries(1, SyncStatus::pending, QStringLiteral("pos_shift"));
    page->reloadTick();
    EXPECT_TRUE(waitUntil([&] { return badgeText("SyncQueueTotal") == "61"; }));
}

// A queue card offers Retry only where a send has failed, and counts attempts only where there were
// any: an entry still waiting for its first send, or one the server took, has nothing to retry.
TEST_F(SyncStatusUi, RetryAndTheAttemptCountOnlyWhereASendFailed) {
    startAs(manager, "en");
    connectivity->setConnected(false); // nothing leaves while the page is looked at
    const struct {
        const char* what;
        SyncStatus status;
        int attempts;
        bool retry;
        bool remove;
        const char* attemptsShown; // nullptr: no attempt line
    } cases[] = {
        {"waiting for its first send", SyncStatus::pending, 0, false, false, nullptr},
        {"waiting again after a failed send", SyncStatus::pending, 2, true, false, "Attempts: 2"},
        {"failed", SyncStatus::failed, 3, true, true, "Attempts: 3"},
        {"blocked", SyncStatus::blocked, 1, true, true, "Attempts: 1"},
        {"taken by the server", SyncStatus::synced, 0, false, false, nullptr},
    };
    OfflineQueue queue(store);
    std::vector<QString> ids;
    for (const auto& c : cases) {
        OfflineQueueEntry entry =
            await(queue.enqueue(QStringLiteral("pos_customer"), QString::fromLatin1(c.what),
                                QStringLiteral("create"), Json{{"total_fils", 1500}}));
        OfflineQueueEntry::Changes changes;
        changes.attempts = c.attempts;
        await(queue.update(entry.copyWith(c.status, changes)));
        ids.push_back(entry.id);
    }
    go(QStringLiteral("/sync"));
    ASSERT_NE(syncPage(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return queueCards().size() == 5; }));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.what);
        QWidget* card = nullptr;
        for (QWidget* shownCard : queueCards())
            if (shownCard->property("entryId").toString() == ids[i]) card = shownCard;
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->findChild<QAbstractButton*>(QStringLiteral("SyncRetry")) != nullptr, c.retry);
        EXPECT_EQ(card->findChild<QAbstractButton*>(QStringLiteral("SyncDelete")) != nullptr, c.remove);
        QStringList notes;
        for (QLabel* label : card->findChildren<QLabel*>())
            if (label->text().startsWith(QStringLiteral("Attempts"))) notes << label->text();
        EXPECT_EQ(notes, c.attemptsShown ? QStringList{QString::fromLatin1(c.attemptsShown)} : QStringList{});
    }
}

TEST_F(SyncStatusUi, OfflineTheSyncButtonWaitsAndARefusedEmployeeNeverSeesThePage) {
    startAs(manager, "en");
    connectivity->setConnected(false);
    go(QStringLiteral("/sync"));
    ASSERT_NE(syncPage(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return labelText("SyncConnectionStatus") == "Working offline"; }));
    auto* button = shown<AppButton>(QStringLiteral("SyncNowButton"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "Connection unavailable");
    EXPECT_FALSE(button->hasAction());
    EXPECT_EQ(shown<QWidget>(QStringLiteral("SyncConflictCard")), nullptr);

    // A cashier without settings access: the permission panel, never the page.
    activate(cashier);
    go(QStringLiteral("/dashboard"));
    go(QStringLiteral("/sync"));
    ASSERT_TRUE(waitUntil([&] { return shown<QWidget>(QStringLiteral("PermissionDenied")) != nullptr; }));
    EXPECT_EQ(terminal->root->findChild<SyncStatusPage*>(), nullptr);
}

// Fifteen changed fields name twelve; the device's and the server's versions and a manual version
// are each sent as the decision.
TEST_F(SyncStatusUi, ConflictsAreSettledWithTheServerTheDeviceOrAManualVersion) {
    BackofficeJson wide = BackofficeJson::object();
    for (int i = 0; i < 15; ++i)
        wide["field_" + std::to_string(i)] = i;
    addConflict("k-1", wide, BackofficeJson::object());
    startAs(manager, "en");
    go(QStringLiteral("/sync"));
    ASSERT_NE(syncPage(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return badgeText("SyncChangedCount") == "15 changed fields"; }));
    const QString named = labelText("SyncChangedFields");
    // Listed with the English comma on an English screen.
    EXPECT_TRUE(named.startsWith("Changed fields: field_0, field_1")) << named.toStdString();
    EXPECT_TRUE(named.contains("field_11"));
    EXPECT_FALSE(named.contains("field_12"));

    // Use server: asked first; cancelling sends nothing.
    shown<QAbstractButton>(QStringLiteral("SyncUseServer"))->click();
    ASSERT_TRUE(answerConfirmation(false));
    EXPECT_TRUE(backoffice->state().resolutions.empty());
    shown<QAbstractButton>(QStringLiteral("SyncUseServer"))->click();
    ASSERT_TRUE(answerConfirmation(true));
    ASSERT_TRUE(waitUntil([&] { return backoffice->state().resolutions.size() == 1; }));
    EXPECT_EQ(backoffice->state().resolutions[0]["strategy"], "server_wins");

    // A manual version: [1, 2] is refused in the dialog, an object is sent.
    backoffice->state().conflicts = BackofficeJson::array();
    addConflict("k-2", BackofficeJson{{"name", "Mona"}}, BackofficeJson{{"name", "Muna"}, {"phone", "5"}});
    syncPage()->reloadTick();
    ASSERT_TRUE(waitUntil([&] { return badgeText("SyncChangedCount") == "2 changed fields"; }));
    shown<QAbstractButton>(QStringLiteral("SyncManualResolution"))->click();
    ASSERT_TRUE(waitUntil([&] { return dialogNamed("ManualConflictDialog") != nullptr; }));
    auto* dialog = qobject_cast<ManualConflictDialog*>(dialogNamed("ManualConflictDialog"));
    EXPECT_EQ(Json::parse(dialog->editor()->toPlainText().toStdString()).dump(),
              R"({"name":"Mona","phone":"5"})");
    dialog->editor()->setPlainText(QStringLiteral("[1, 2]"));
    dialog->submit();
    EXPECT_EQ(dialog->errorText(), "The payload must be a JSON object.");
    // A number no double holds is bad text too: refused under the editor through the button, and
    // the dialog stays open with what was typed.
    dialog->editor()->setPlainText(QStringLiteral(R"({"name":"Mona","total":1e400})"));
    dialog->findChild<QAbstractButton*>(QStringLiteral("ManualConflictApply"))->click();
    EXPECT_TRUE(dialog->errorText().contains("1e400")) << dialog->errorText().toStdString();
    EXPECT_EQ(dialogNamed("ManualConflictDialog"), dialog);
    EXPECT_EQ(dialog->editor()->toPlainText(), R"({"name":"Mona","total":1e400})");
    dialog->editor()->setPlainText(QStringLiteral(R"({"name":"Mona A."})"));
    dialog->submit();
    ASSERT_TRUE(answerConfirmation(true));
    ASSERT_TRUE(waitUntil([&] { return backoffice->state().resolutions.size() == 2; }));
    EXPECT_EQ(backoffice->state().resolutions[1]["strategy"], "manual");
    EXPECT_EQ(backoffice->state().resolutions[1]["payload"], BackofficeJson({{"name", "Mona A."}}));

    // A failure the terminal words itself reads in the page's language.
    backoffice->state().conflicts = BackofficeJson::array();
    addConflict("k-3", BackofficeJson{{"name", "Mona"}}, BackofficeJson{{"name", "Muna"}});
    backoffice->script("POST", QStringLiteral("/api/pos/sync/conflicts/k-3/resolve"),
                       TestBackoffice::fail(404, QStringLiteral("not_found"), QStringLiteral("Not Found")));
    syncPage()->reloadTick();
    ASSERT_TRUE(waitUntil([&] { return badgeText("SyncChangedCount") == "1 changed field"; }));
    AppToast::dismissCurrent();
    shown<QAbstractButton>(QStringLiteral("SyncUseServer"))->click();
    ASSERT_TRUE(answerConfirmation(true));
    ASSERT_TRUE(waitUntil([] { return AppToast::current() != nullptr; }));
    EXPECT_EQ(AppToast::current()->message(),
              "The server has no API route POST /api/pos/sync/conflicts/k-3/resolve. Check that the deployed "
              "back-office carries the point-of-sale routes.");
}

// A conflict's badge counts its changed fields with the noun in the number's form: English singular
// for one; Arabic one and the dual in words, the plural for 3 to 10, the accusative singular for 11
// to 99 and the singular for the rest (by the last two digits past 100).
TEST(SyncChangedFieldsBadge, TheNounAgreesWithTheNumber) {
    struct Case {
        int count;
        const char* english;
        const char* arabic;
    };
    const Case cases[] = {
        {0, "0 changed fields", "0 حقل مختلف"},         {1, "1 changed field", "حقل واحد مختلف"},
        {2, "2 changed fields", "حقلان مختلفان"},       {3, "3 changed fields", "3 حقول مختلفة"},
        {10, "10 changed fields", "10 حقول مختلفة"},    {11, "11 changed fields", "11 حقلاً مختلفاً"},
        {99, "99 changed fields", "99 حقلاً مختلفاً"},    {100, "100 changed fields", "100 حقل مختلف"},
        {103, "103 changed fields", "103 حقول مختلفة"}, {115, "115 changed fields", "115 حقلاً مختلفاً"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SyncTexts(QStringLiteral("en")).changedFieldsCount(c.count), QString::fromUtf8(c.english))
            << c.count;
        EXPECT_EQ(SyncTexts(QStringLiteral("ar")).changedFieldsCount(c.count), QString::fromUtf8(c.arabic))
            << c.count;
    }
}

// Deleting an unsent sale names the sale and its amount, and nothing goes without a yes.
TEST_F(SyncStatusUi, DeletingAnUnsentSaleSaysWhatIsLostAndNeedsAYes) {
    startAs(manager, "en");
    const OfflineQueueEntry sale =
        queueEntries(1, SyncStatus::blocked, QStringLiteral("pos_invoice")).front();
    const OfflineQueueEntry customer = queueEntries(1, SyncStatus::failed).front();
    go(QStringLiteral("/sync"));
    ASSERT_NE(syncPage(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return queueCards().size() == 2; }));
    const auto deleteOf = [&](const QString& id) -> QAbstractButton* {
        for (QWidget* card : queueCards())
            if (card->property("entryId").toString() == id)
                return card->findChild<QAbstractButton*>(QStringLiteral("SyncDelete"));
        return nullptr;
    };
    ASSERT_NE(deleteOf(sale.id), nullptr);
    deleteOf(sale.id)->click();
    ASSERT_TRUE(waitUntil([&] { return dialogNamed("AppConfirmDialog") != nullptr; }));
    const QString asked = confirmationText();
    EXPECT_TRUE(asked.contains("never reached the server")) << asked.toStdString();
    EXPECT_TRUE(asked.contains("1.500 KWD")) << asked.toStdString();
    ASSERT_TRUE(answerConfirmation(false));
    EXPECT_TRUE(await(OfflineQueue(store).find(sale.id))) << "kept on cancel";

    deleteOf(sale.id)->click();
    ASSERT_TRUE(answerConfirmation(true));
    EXPECT_TRUE(waitUntil([&] { return !await(OfflineQueue(store).find(sale.id)); }))
        << "the manager holds settings access";
    ASSERT_TRUE(waitUntil([&] { return queueCards().size() == 1; }));
    deleteOf(customer.id)->click();
    ASSERT_TRUE(waitUntil([&] { return dialogNamed("AppConfirmDialog") != nullptr; }));
    EXPECT_TRUE(confirmationText().contains("This operation will be deleted permanently"));
    ASSERT_TRUE(answerConfirmation(true));
    EXPECT_TRUE(waitUntil([&] { return queueCards().isEmpty(); }));
    EXPECT_TRUE(waitUntil([&] { return shown<QWidget>(QStringLiteral("SyncQueueEmpty")) != nullptr; }));
}

TEST_F(SyncStatusUi, Screenshots) {
    const ScopedAppTheme theme;
    addConflict("k-1", BackofficeJson{{"name", "Mona"}, {"phone", "+96550001234"}},
                BackofficeJson{{"name", "Muna"}, {"phone", "+96550001234"}, {"address", "Salmiya"}});
    for (const char* language : {"ar", "en"}) {
        startAs(manager, language);
        if (QString::fromLatin1(language) == QLatin1String("ar")) {
            queueEntries(2, SyncStatus::failed, QStringLiteral("pos_invoice"));
            queueEntries(1, SyncStatus::blocked);
        }
        go(QStringLiteral("/sync"));
        ASSERT_NE(syncPage(), nullptr);
        ASSERT_TRUE(waitUntil([&] { return queueCards().size() == 3; }));
        shoot(QStringLiteral("sync_status_%1").arg(QString::fromLatin1(language)));
    }
}

// One language at a time: a queue entry reads "Update • Customer" in English and "تعديل • عميل" in
// Arabic, never the stored words ("update • pos customer").
TEST(SyncStatusPageLabels, EntriesAreNamedInTheScreensLanguage) {
    struct Case {
        const char* language;
        const char* operation;
        const char* type;
        QString shown;
    };
    const Case cases[] = {
        {"en", "update", "pos_customer", QStringLiteral("Update • Customer")},
        {"ar", "update", "pos_customer", QStringLiteral("تعديل • عميل")},
        {"en", "create", "pos_invoice", QStringLiteral("Create • Invoice")},
        {"en", "open", "pos_shift", QStringLiteral("Open • Shift")},
        {"ar", "close", "pos_shift", QStringLiteral("إغلاق • وردية")},
        {"en", "create", "inventory_transaction", QStringLiteral("Create • Stock movement")},
        {"en", "refund", "pos_invoice", QStringLiteral("Refund • Invoice")},
        {"en", "rename", "gift_card", QStringLiteral("rename • gift card")},
    };
    for (const Case& c : cases) {
        const SyncTexts texts{QString::fromLatin1(c.language)};
        const QString shown = SyncStatusPage::operationLabel(QString::fromLatin1(c.operation), texts) +
                              QStringLiteral(" • ") +
                              SyncStatusPage::entityLabel(QString::fromLatin1(c.type), texts);
        EXPECT_EQ(shown, c.shown) << c.language << " " << c.operation << " " << c.type;
    }
}
