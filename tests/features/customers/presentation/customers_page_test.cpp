#include "features/customers/presentation/customers_page.h"

#include "core/offline/offline_queue.h"
#include "features/customers/data/pos_customer_repository.h"
#include "shared/ui/widgets/app_toast.h"
#include "support/back_office_page_fixture.h"

#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTest>

using namespace tpos;

class CustomersUi : public BackOfficePageFixture {
protected:
    void seedCustomers() {
        auto customers = terminal->container.read(posCustomerRepositoryProvider);
        await(customers->save(QStringLiteral("+965 5000 1234"), QStringLiteral("منى العلي"),
                              QStringLiteral("السالمية، قطعة 2"), QStringLiteral("البيت")));
        await(customers->save(QStringLiteral("66554433"), QStringLiteral("Yousef"), QString(), QString()));
    }
    CustomersPage* customersPage() { return pageShown<CustomersPage>(); }
    QStringList names(CustomersPage* page) {
        QStringList shown;
        for (const PosCustomer& customer : page->shownCustomers())
            shown << customer.name;
        return shown;
    }
    bool shows(CustomersPage* page, const QStringList& expected) {
        return waitUntil(
            [&] { return page->listState() == CustomersPage::ListState::loaded && names(page) == expected; });
    }
    CustomerEditorDialog* editor() {
        return qobject_cast<CustomerEditorDialog*>(dialogNamed("CustomerEditorDialog"));
    }
};

TEST_F(CustomersUi, CustomersAreFoundByNameAndByPhoneInArabicIndicDigits) {
    startAs(manager, "ar");
    seedCustomers();
    go(QStringLiteral("/customers"));
    CustomersPage* page = customersPage();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(shows(page, {"Yousef", "منى العلي"})) << "most recently updated first";
    page->searchField()->setText(QStringLiteral("   "));
    ASSERT_TRUE(shows(page, {"Yousef", "منى العلي"})) << "spaces list everyone";
    page->searchField()->setText(QStringLiteral("منى"));
    ASSERT_TRUE(shows(page, {"منى العلي"}));
    page->searchField()->setText(QStringLiteral("٥٠٠٠١٢٣٤"));
    ASSERT_TRUE(shows(page, {"منى العلي"})) << "Arabic-Indic digits find the phone";
    page->searchField()->setText(QStringLiteral("nobody"));
    ASSERT_TRUE(shows(page, {}));
    EXPECT_EQ(shown<QLabel>(QStringLiteral("CustomersStatus"))->text(),
              QStringLiteral("لا يوجد عملاء مطابقون"));
}

// A stored phone typed into a new customer's editor takes that customer; the save updates it.
TEST_F(CustomersUi, TheEditorMatchesAStoredPhoneAndSavesAnUpdate) {
    startAs(manager, "en");
    seedCustomers();
    go(QStringLiteral("/customers"));
    CustomersPage* page = customersPage();
    ASSERT_TRUE(shows(page, {"Yousef", "منى العلي"}));
    shown<QAbstractButton>(QStringLiteral("CustomersAdd"))->click();
    ASSERT_TRUE(waitUntil([&] { return editor() != nullptr; }));
    CustomerEditorDialog* d = editor();
    d->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !d->errorText().isEmpty(); }));
    EXPECT_EQ(d->errorText(), "Phone number is required");
    d->phoneField()->setText(QStringLiteral("50001234"));
    ASSERT_TRUE(waitUntil([&] { return d->nameField()->text() == QStringLiteral("منى العلي"); }));
    EXPECT_EQ(d->addressField()->toPlainText(), QStringLiteral("السالمية، قطعة 2"));
    EXPECT_EQ(d->addressChips().size(), 1);
    d->nameField()->setText(QStringLiteral("Mona Al-Ali"));
    d->saveButton()->click();
    ASSERT_TRUE(shows(page, {"Mona Al-Ali", "Yousef"}));
    const auto entries = await(OfflineQueue(store).all());
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.front().entityType, "pos_customer");
    EXPECT_EQ(entries.front().operation, "update");
    EXPECT_EQ(page->shownCustomers().size(), 2u) << "no second record";

    // The header's close icon leaves the editor without saving what was typed.
    page->list()->clicked(page->list()->model()->index(0, 0));
    ASSERT_TRUE(waitUntil([&] { return editor() != nullptr; }));
    d = editor();
    EXPECT_EQ(d->closeButton()->toolTip(), "Close");
    d->nameField()->setText(QStringLiteral("Not kept"));
    d->closeButton()->click();
    ASSERT_TRUE(waitUntil([&] { return editor() == nullptr; }));
    EXPECT_EQ(await(OfflineQueue(store).all()).size(), entries.size()) << "nothing queued";
    ASSERT_TRUE(shows(page, {"Mona Al-Ali", "Yousef"}));

    // The sync button sends the changes and says how many.
    shown<QAbstractButton>(QStringLiteral("CustomersSync"))->click();
    ASSERT_TRUE(waitUntil([&] { return AppToast::current() != nullptr && !page->isSyncing(); }));
    EXPECT_TRUE(AppToast::current()->message().startsWith("Customers synced: "))
        << AppToast::current()->message().toStdString();
}

// Editing one customer changes that customer alone: another customer's phone is refused with a
// message naming them (and neither record changes), and a new phone moves the edited customer to
// it instead of creating a second one.
TEST_F(CustomersUi, EditingACustomerNeverChangesAnother) {
    startAs(manager, "en");
    seedCustomers();
    go(QStringLiteral("/customers"));
    CustomersPage* page = customersPage();
    ASSERT_TRUE(shows(page, {"Yousef", "منى العلي"}));
    const std::vector<PosCustomer> before = page->shownCustomers();
    const qsizetype queuedBefore = await(OfflineQueue(store).all()).size();

    page->list()->clicked(page->list()->model()->index(0, 0)); // Yousef
    ASSERT_TRUE(waitUntil([&] { return editor() != nullptr; }));
    CustomerEditorDialog* d = editor();
    d->phoneField()->setText(QStringLiteral("+965 5000 1234")); // Mona's
    ASSERT_TRUE(waitUntil([&] { return !d->errorText().isEmpty(); })) << "told as soon as it is typed";
    EXPECT_TRUE(d->errorText().contains(QStringLiteral("منى العلي"))) << d->errorText().toStdString();
    EXPECT_EQ(d->nameField()->text(), "Yousef") << "the edited customer's fields stay";
    const QPointer<CustomerEditorDialog> open(d);
    d->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !open || open->saveButton()->isEnabled(); }));
    ASSERT_TRUE(open) << "refused: the editor stays open";
    EXPECT_TRUE(d->errorText().contains(QStringLiteral("منى العلي")));
    auto* error = d->findChild<QLabel*>(QStringLiteral("CustomerEditorError"));
    ASSERT_TRUE(error && d->contentScroll());
    ASSERT_TRUE(waitForAStillFrame(&terminal->window));
    const QRect shownAt(error->mapTo(d->contentScroll()->viewport(), QPoint(0, 0)), error->size());
    EXPECT_TRUE(d->contentScroll()->viewport()->rect().contains(shownAt)) << "read without scrolling";
    const std::vector<PosCustomer> stored =
        await(terminal->container.read(posCustomerRepositoryProvider)->all());
    ASSERT_EQ(stored.size(), 2u);
    for (const PosCustomer& customer : before) {
        const auto same = std::find_if(stored.begin(), stored.end(),
                                       [&](const PosCustomer& c) { return c.uuid == customer.uuid; });
        ASSERT_NE(same, stored.end());
        EXPECT_EQ(*same, customer) << customer.name.toStdString() << " unchanged";
    }
    EXPECT_EQ(await(OfflineQueue(store).all()).size(), queuedBefore) << "nothing queued";

    // A phone nobody has: the same customer moves to it.
    d->phoneField()->setText(QStringLiteral("99001122"));
    ASSERT_TRUE(waitUntil([&] { return d->errorText().isEmpty(); }))
        << "the message goes with the other phone";
    d->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return editor() == nullptr; }));
    ASSERT_TRUE(waitUntil([&] {
        return shows(page, {"Yousef", "منى العلي"}) && page->shownCustomers().front().phone == "99001122";
    }));
    const PosCustomer moved = page->shownCustomers().front();
    EXPECT_EQ(moved.uuid, before.front().uuid) << "the edited customer, not a new one";
    EXPECT_EQ(moved.phone, "99001122");
    const auto entries = await(OfflineQueue(store).all());
    EXPECT_EQ(entries.front().operation, "update");
    EXPECT_EQ(entries.front().entityUuid, before.front().uuid);
}

// In a new customer's editor a stored phone leads to that customer, and the editor says so.
TEST_F(CustomersUi, ANewCustomersEditorSaysWhoAStoredPhoneBelongsTo) {
    startAs(manager, "ar");
    seedCustomers();
    go(QStringLiteral("/customers"));
    CustomersPage* page = customersPage();
    ASSERT_TRUE(shows(page, {"Yousef", "منى العلي"}));
    shown<QAbstractButton>(QStringLiteral("CustomersAdd"))->click();
    ASSERT_TRUE(waitUntil([&] { return editor() != nullptr; }));
    CustomerEditorDialog* d = editor();
    d->phoneField()->setText(QStringLiteral("66554433"));
    ASSERT_TRUE(waitUntil([&] { return !d->noticeText().isEmpty(); }));
    EXPECT_TRUE(d->noticeText().contains(QStringLiteral("Yousef"))) << d->noticeText().toStdString();
    EXPECT_TRUE(d->errorText().isEmpty()) << "a notice, not a refusal";
    d->phoneField()->setText(QStringLiteral("66554434"));
    ASSERT_TRUE(waitUntil([&] { return d->noticeText().isEmpty(); })) << "another phone, no notice";
}

// As a person types: every key of the phone starts a lookup, and the editor closes after the save
// while lookups may still be on their way; a second editor then takes the stored customer.
TEST_F(CustomersUi, AnEditorTypedKeyByKeySavesAndClosesCleanly) {
    startAs(manager, "ar");
    go(QStringLiteral("/customers"));
    CustomersPage* page = customersPage();
    ASSERT_TRUE(shows(page, {}));
    for (int round = 0; round < 2; ++round) {
        shown<QAbstractButton>(QStringLiteral("CustomersAdd"))->click();
        ASSERT_TRUE(waitUntil([&] { return editor() != nullptr; }));
        CustomerEditorDialog* d = editor();
        QTest::keyClicks(d->phoneField(), QStringLiteral("99887766"));
        if (round == 1) {
            ASSERT_TRUE(waitUntil([&] { return d->nameField()->text() == QStringLiteral("Sara"); }));
            ASSERT_EQ(d->addressChips().size(), 1);
        } else {
            QTest::keyClicks(d->nameField(), QStringLiteral("Sara"));
        }
        d->labelField()->clear();
        QTest::keyClicks(d->labelField(), QStringLiteral("Home"));
        d->addressField()->clear();
        QTest::keyClicks(d->addressField(), QStringLiteral("Block 3"));
        QTest::mouseClick(d->saveButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return editor() == nullptr; })) << "round " << round;
        ASSERT_TRUE(shows(page, {"Sara"})) << "round " << round;
    }
    EXPECT_EQ(page->shownCustomers().front().addresses.size(), 1u) << "the same line replaces the address";
}

TEST_F(CustomersUi, Screenshots) {
    const ScopedAppTheme theme;
    for (const char* language : {"ar", "en"}) {
        startAs(manager, language);
        if (QString::fromLatin1(language) == QLatin1String("ar")) {
            seedCustomers();
            // A second address, so the editor shows more than one chip.
            await(terminal->container.read(posCustomerRepositoryProvider)
                      ->save(QStringLiteral("50001234"), QString(), QStringLiteral("Kuwait City, Block 1"),
                             QStringLiteral("Office")));
        }
        go(QStringLiteral("/customers"));
        CustomersPage* page = customersPage();
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(waitUntil([&] { return page->shownCustomers().size() == 2; }));
        shoot(QStringLiteral("customers_%1").arg(QString::fromLatin1(language)));
        const int withAddresses = page->shownCustomers().front().addresses.empty() ? 1 : 0;
        page->list()->clicked(page->list()->model()->index(withAddresses, 0));
        ASSERT_TRUE(waitUntil([&] { return editor() != nullptr && editor()->addressChips().size() == 2; }));
        shoot(QStringLiteral("customer_editor_%1").arg(QString::fromLatin1(language)));
        // The other customer's phone typed into this one's editor: refused under the fields.
        const PosCustomer other = page->shownCustomers().at(static_cast<std::size_t>(1 - withAddresses));
        editor()->phoneField()->setText(other.phone);
        ASSERT_TRUE(waitUntil([&] { return !editor()->errorText().isEmpty(); }));
        shoot(QStringLiteral("customer_editor_phone_taken_%1").arg(QString::fromLatin1(language)));
        editor()->reject();
    }
}
