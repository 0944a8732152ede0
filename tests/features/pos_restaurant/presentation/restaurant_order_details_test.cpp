#include "core/utils/detached_task.h"
#include "features/pos_restaurant/presentation/customer_info_dialog.h"
#include "features/pos_restaurant/presentation/pos_order_type_selector.h"
#include "features/pos_restaurant/presentation/restaurant_screen_fixture.h"
#include "features/pos_restaurant/presentation/restaurant_texts.h"
#include "shared/ui/widgets/numeric_keyboard.h"
#include "support/in_view.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

using namespace tpos;
using namespace tpos::testing;

namespace {

// Typing as a keyboard does it, one character at a time (any script).
void typeInto(QLineEdit* field, const QString& text) {
    field->setFocus();
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &release);
    }
}

class CustomerInfoDialogUi : public RestaurantScreenFixture {
protected:
    struct Run {
        std::optional<CustomerDetails> result;
        bool closed = false;
    };
    void SetUp() override {
        RestaurantScreenFixture::SetUp();
        window = new QWidget;
        WidgetLanguage::apply(window, QStringLiteral("en"));
        OverlayHost::install(window);
        window->resize(1280, 720);
        window->show();
        settleUi();
    }
    // Opens the dialog and waits until its saved customers are read.
    CustomerInfoDialog* openDialog(CustomerInfoDialog::Input input, std::size_t savedCustomers = 0) {
        run = std::make_shared<Run>();
        std::shared_ptr<Run> state = run;
        QPointer<QWidget> host(window);
        std::shared_ptr<PosCustomerRepository> book = customers;
        runDetached(QStringLiteral("test.customerDialog"), [state, host, book, input]() -> QCoro::Task<> {
            state->result = co_await showCustomerInfoDialog(host, book, input);
            state->closed = true;
        });
        CustomerInfoDialog* dialog = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            dialog = nullptr;
            for (CustomerInfoDialog* open : window->findChildren<CustomerInfoDialog*>())
                if (!open->isFinished()) dialog = open;
            return dialog && dialog->savedCustomers().size() == savedCustomers;
        }));
        return dialog;
    }
    std::shared_ptr<Run> run;
};

} // namespace

// A phone typed with the country code, with a plus sign and blanks, or in Arabic-Indic digits finds
// the customer stored with the eight digits, and fills name, phone and the first address.
TEST_F(CustomerInfoDialogUi, TypingAPhoneFindsTheSavedCustomerWhateverItsForm) {
    await(customers->save(QStringLiteral("50001234"), QStringLiteral("Salem"),
                          QStringLiteral("Block 1, Street 2"), QStringLiteral("Home")));
    await(customers->save(QStringLiteral("66661111"), QString(), QStringLiteral("Jabriya"), QString()));
    for (const QString& typed : {QStringLiteral("96550001234"), QStringLiteral("+965 5000 1234"),
                                 QStringLiteral("٩٦٥٥٠٠٠١٢٣٤"), QStringLiteral("٥٠٠٠١٢٣٤")}) {
        SCOPED_TRACE(typed.toStdString());
        CustomerInfoDialog* dialog = openDialog({}, 2);
        ASSERT_NE(dialog, nullptr);
        EXPECT_FALSE(dialog->selectedCustomer().has_value());
        typeInto(dialog->phoneField(), typed);
        ASSERT_TRUE(waitUntil([&] { return dialog->selectedCustomer().has_value(); }));
        EXPECT_EQ(dialog->selectedCustomer()->name, "Salem");
        EXPECT_EQ(dialog->nameField()->text(), "Salem");
        EXPECT_EQ(dialog->phoneField()->text(), "50001234");
        EXPECT_EQ(dialog->addressField()->text(), "Block 1, Street 2");
        EXPECT_EQ(dialog->addressLabelField()->text(), "Home");
        EXPECT_EQ(dialog->addressChips().size(), 1);
        // The chip of the customer without a name shows the phone.
        QStringList chips;
        for (QAbstractButton* chip : dialog->customerChips())
            chips << chip->text();
        EXPECT_TRUE(chips.contains("66661111")) << chips.join(',').toStdString();
        dialog->done(AppDialog::Rejected);
        ASSERT_TRUE(waitUntil([&] { return run->closed; }));
        EXPECT_FALSE(run->result.has_value()) << "closing hands nothing back";
    }
}

// The dialog opens with the focus in the first detail still missing, so the cashier types at once;
// with every detail given, in the fee.
TEST_F(CustomerInfoDialogUi, TheFirstEmptyFieldTakesTheFocus) {
    const struct {
        const char* name;
        const char* phone;
        const char* address;
        const char* focused;
    } cases[] = {
        {"", "", "", "customer-name-field"},
        {"Salem", "", "", "customer-phone-field"},
        {"", "50001234", "Salmiya", "customer-name-field"},
        {"Salem", "50001234", "", "customer-address-field"},
        {"Salem", "50001234", "Salmiya", "delivery-fee-field"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.focused);
        CustomerInfoDialog::Input input;
        input.name = QString::fromLatin1(c.name);
        input.phone = QString::fromLatin1(c.phone);
        input.address = QString::fromLatin1(c.address);
        CustomerInfoDialog* dialog = openDialog(input);
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(waitUntil([&] {
            return QApplication::focusWidget() &&
                   QApplication::focusWidget()->objectName() == QLatin1String(c.focused);
        })) << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                            : "none");
        dialog->done(AppDialog::Rejected);
        ASSERT_TRUE(waitUntil([&] { return run->closed; }));
    }
}

TEST_F(CustomerInfoDialogUi, TheFeeIsReadyToTypeOverAndATypedFeeIsSavedInFils) {
    CustomerInfoDialog::Input input;
    input.deliveryFeeFils = 750;
    input.name = QStringLiteral("Salem");
    input.phone = QStringLiteral("50001234");
    input.address = QStringLiteral("Block 1");
    CustomerInfoDialog* dialog = openDialog(input);
    ASSERT_NE(dialog, nullptr);
    QLineEdit* fee = dialog->deliveryFeeField();
    ASSERT_NE(fee, nullptr);
    EXPECT_EQ(fee->text(), "0.750");
    ASSERT_TRUE(waitUntil([&] { return fee->selectedText() == "0.750"; }))
        << "all of the fee selected on opening";
    fee->setText(QStringLiteral("0.000"));
    dialog->prepareDeliveryFeeForTyping();
    EXPECT_EQ(fee->text(), "") << "a zero fee is emptied for typing";

    typeInto(fee, QStringLiteral("123456789012345678"));
    EXPECT_EQ(fee->text(), "12345678901234") << "no longer than an amount in fils";
    fee->clear();
    typeInto(fee, QStringLiteral("1a,5"));
    EXPECT_EQ(fee->text(), "1,5") << "what is not a digit, point or comma is dropped";
    dialog->addressField()->setText(QStringLiteral("Salmiya"));
    dialog->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return run->closed; }));
    ASSERT_TRUE(run->result.has_value());
    EXPECT_EQ(run->result->deliveryFeeFils, 1500);
    EXPECT_EQ(run->result->phone, "50001234");
    EXPECT_EQ(run->result->address, "Salmiya");
    EXPECT_EQ(run->result->civilId, "");
    const std::vector<PosCustomer> saved = await(customers->all());
    ASSERT_EQ(saved.size(), 1u) << "the customer went into the customer book";
    EXPECT_EQ(saved[0].addresses.size(), 1u);
}

// The fee's keypad writes the currency unit of the dialog's language beside the amount, as every
// other amount field does.
TEST_F(CustomerInfoDialogUi, TheFeeKeypadWritesTheLanguagesCurrencyUnit) {
    for (const auto& [language, unit] : {std::pair{"en", "KWD"}, std::pair{"ar", "د.ك"}}) {
        SCOPED_TRACE(language);
        WidgetLanguage::apply(window, QString::fromLatin1(language));
        CustomerInfoDialog::Input input;
        input.deliveryFeeFils = 750;
        CustomerInfoDialog* dialog = openDialog(input);
        ASSERT_NE(dialog, nullptr);
        QPointer<CustomerInfoDialog> open(dialog);
        runDetached(QStringLiteral("test.feeKeypad"), [open]() -> QCoro::Task<> {
            if (open) co_await open->openDeliveryKeypad();
        });
        NumericKeyboardSheet* sheet = nullptr;
        ASSERT_TRUE(
            waitUntil([&] { return (sheet = window->findChild<NumericKeyboardSheet*>()) != nullptr; }));
        EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("NumericKeyboardCurrency"))->text(),
                  QString::fromUtf8(unit));
        sheet->findChild<QAbstractButton*>(QStringLiteral("NumericKeyboardCancel"))->click();
        ASSERT_TRUE(waitUntil([&] { return window->findChild<NumericKeyboardSheet*>() == nullptr; }));
        dialog->done(AppDialog::Rejected);
        ASSERT_TRUE(waitUntil([&] { return run->closed; }));
    }
}

// What keeps the dialog open: no phone, a delivery without address, a fee that is not an amount
// (refused with a message instead of being saved as no fee). Nothing is saved or handed back, and the
// message is seen without scrolling the form, also on a 1024 x 600 screen.
TEST_F(CustomerInfoDialogUi, RefusalsKeepTheDialogOpenWithTheirMessage) {
    struct Case {
        const char* phone;
        const char* address;
        const char* fee;
        const char* message;
    };
    const Case cases[] = {
        {"", "Salmiya", "1.000", "Phone number is required to save the customer"},
        {"50001234", "  ", "1.000", "Delivery address is required"},
        {"50001234", "Salmiya", "1.2.3", "The delivery fee is not an amount. Enter it like 1.500"},
    };
    for (const QSize size : {QSize(1280, 720), QSize(1024, 600)}) {
        window->resize(size);
        settleUi();
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.fee) + " at " + std::to_string(size.width()));
            CustomerInfoDialog* dialog = openDialog({});
            ASSERT_NE(dialog, nullptr);
            dialog->phoneField()->setText(QString::fromUtf8(c.phone));
            dialog->addressField()->setText(QString::fromUtf8(c.address));
            dialog->deliveryFeeField()->setText(QString::fromUtf8(c.fee));
            dialog->saveButton()->click();
            ASSERT_TRUE(waitUntil([&] { return !dialog->errorText().isEmpty(); }));
            EXPECT_EQ(dialog->errorText(), QString::fromUtf8(c.message));
            settleUi();
            EXPECT_NE(labelInView(dialog, QString::fromUtf8(c.message)), nullptr) << "seen without scrolling";
            EXPECT_FALSE(run->closed);
            EXPECT_TRUE(await(customers->all()).empty());
            dialog->done(AppDialog::Rejected);
            ASSERT_TRUE(waitUntil([&] { return run->closed; }));
        }
    }
}

namespace {

class PosOrderTypeSelectorUi : public RestaurantScreenFixture {
protected:
    void SetUp() override {
        RestaurantScreenFixture::SetUp();
        window = new QWidget;
        WidgetLanguage::apply(window, QStringLiteral("en"));
        OverlayHost::install(window);
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        PosOrderTypeSelector::Callbacks callbacks;
        callbacks.serviceTypeChanged = [this](ServiceType type) { calls << "type:" + serviceTypeName(type); };
        callbacks.tableNumberChanged = [this](const QString& table) { calls << "table:" + table; };
        selector = new PosOrderTypeSelector(customers, callbacks, window);
        layout->addWidget(selector);
        layout->addStretch(1);
        window->resize(1280, 720);
        window->show();
        settleUi();
    }
    TablePickerSheet* picker() const { return overlay<TablePickerSheet>(); }
    void waitClosed() {
        ASSERT_TRUE(waitUntil([&] { return picker() == nullptr; }));
    }

    PosOrderTypeSelector* selector = nullptr;
    QStringList calls;
};

} // namespace

TEST_F(PosOrderTypeSelectorUi, ChipsAndPillsShareARowFrom720Wide) {
    RestaurantPosState state;
    state.tableNumber = QStringLiteral("5");
    selector->setState(state);
    for (const auto& [width, oneRow] : {std::pair{1280, true}, {720, true}, {719, false}, {400, false}}) {
        SCOPED_TRACE(width);
        window->resize(width, 720);
        settleUi();
        EXPECT_EQ(selector->isOneRow(), oneRow);
        const int chipTop = selector->chip(ServiceType::dineIn)->mapTo(selector, QPoint()).y();
        const int pillTop = selector->pills().front()->mapTo(selector, QPoint()).y();
        EXPECT_EQ(pillTop > chipTop + 20, !oneRow) << "the pill stands under the chips only below 720";
    }
}

TEST_F(PosOrderTypeSelectorUi, PillsFollowTheServiceType) {
    RestaurantPosState state;
    state.tableNumber = QStringLiteral("07");
    selector->setState(state);
    ASSERT_EQ(selector->pills().size(), 1);
    EXPECT_EQ(selector->pills()[0]->text(), QStringLiteral("Table #") + QChar(0x2066) + "07" + QChar(0x2069));
    state.tableNumber.clear();
    selector->setState(state);
    EXPECT_EQ(selector->pills()[0]->text(), "Table");
    state.serviceType = ServiceType::delivery;
    selector->setState(state);
    ASSERT_EQ(selector->pills().size(), 1) << "no phone pill without a phone";
    EXPECT_EQ(selector->pills()[0]->text(), "Customer details");
    state.customerName = QStringLiteral("Salem");
    state.customerPhone = QStringLiteral("50001234");
    selector->setState(state);
    ASSERT_EQ(selector->pills().size(), 2);
    EXPECT_EQ(selector->pills()[0]->text(), "Salem");
    state.serviceType = ServiceType::takeaway;
    selector->setState(state);
    EXPECT_TRUE(selector->pills().isEmpty());
    EXPECT_TRUE(selector->chip(ServiceType::takeaway)->isChecked());
    EXPECT_FALSE(selector->chip(ServiceType::dineIn)->isChecked());
}

// The dine-in chip (also when already chosen) reports the type and opens the table picker on the
// current table; the picker's ways out and what each reports.
TEST_F(PosOrderTypeSelectorUi, TheTablePickerReportsTheTrimmedTableOrNothing) {
    RestaurantPosState state;
    state.tableNumber = QStringLiteral("3");
    selector->setState(state);
    selector->chip(ServiceType::dineIn)->click();
    EXPECT_EQ(calls, QStringList{"type:dineIn"});
    ASSERT_TRUE(waitUntil([&] { return picker() != nullptr; }));
    EXPECT_EQ(picker()->manualField()->text(), "3");
    QStringList checked;
    for (QAbstractButton* chip : picker()->tableChips())
        if (chip->isChecked()) checked << chip->text();
    EXPECT_EQ(checked, QStringList{"Table 3"});
    picker()->closeButton()->click();
    waitClosed();
    EXPECT_EQ(calls, QStringList{"type:dineIn"}) << "closing changes nothing";

    struct Way {
        std::function<void(TablePickerSheet*)> act;
        const char* reported;
    };
    const Way ways[] = {
        {[](TablePickerSheet* sheet) {
             sheet->manualField()->setText(QStringLiteral("  12  "));
             sheet->confirmButton()->click();
         },
         "table:12"},
        {[](TablePickerSheet* sheet) { sheet->tableChips()[5]->click(); }, "table:6"},
        {[](TablePickerSheet* sheet) { sheet->clearButton()->click(); }, "table:"},
        {[](TablePickerSheet* sheet) {
             sheet->manualField()->setText(QStringLiteral("07"));
             QTest::keyClick(sheet->manualField(), Qt::Key_Return);
         },
         "table:07"},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.reported);
        calls.clear();
        runDetached(QStringLiteral("test.picker"),
                    [this]() -> QCoro::Task<> { co_await selector->showTablePicker(); });
        ASSERT_TRUE(waitUntil([&] { return picker() != nullptr && picker()->isVisible(); }));
        way.act(picker());
        waitClosed();
        EXPECT_EQ(calls, QStringList{QString::fromUtf8(way.reported)});
    }
    // Table 07 is none of the six.
    state.tableNumber = QStringLiteral("07");
    selector->setState(state);
    runDetached(QStringLiteral("test.picker"),
                [this]() -> QCoro::Task<> { co_await selector->showTablePicker(); });
    ASSERT_TRUE(waitUntil([&] { return picker() != nullptr; }));
    for (QAbstractButton* chip : picker()->tableChips())
        EXPECT_FALSE(chip->isChecked()) << chip->text().toStdString();
    picker()->finish(std::nullopt);
    waitClosed();
}

// A table number is short: the picker's field takes at most 12 characters, and a longer one that came
// from elsewhere (an old held order) is cut on its pill, so the service chips keep their room.
TEST_F(PosOrderTypeSelectorUi, ALongTableNumberIsLimitedAndSqueezesNothing) {
    for (const int width : {1280, 1024}) {
        SCOPED_TRACE(width);
        window->resize(width, 720);
        RestaurantPosState state;
        state.serviceType = ServiceType::dineIn;
        state.tableNumber = QString(500, QLatin1Char('7'));
        selector->setState(state);
        settleUi();
        for (const ServiceType type : {ServiceType::dineIn, ServiceType::takeaway, ServiceType::delivery}) {
            QAbstractButton* chip = selector->chip(type);
            EXPECT_GE(chip->width(), chip->sizeHint().width())
                << "chip " << serviceTypeName(type).toStdString();
            EXPECT_TRUE(selector->rect().contains(QRect(chip->mapTo(selector, QPoint(0, 0)), chip->size())));
        }
        ASSERT_EQ(selector->pills().size(), 1);
        QAbstractButton* pill = selector->pills()[0];
        EXPECT_LE(pill->width(), 320) << "the pill is cut";
        EXPECT_TRUE(selector->rect().contains(QRect(pill->mapTo(selector, QPoint(0, 0)), pill->size())));
    }

    calls.clear();
    runDetached(QStringLiteral("test.picker"),
                [this]() -> QCoro::Task<> { co_await selector->showTablePicker(); });
    ASSERT_TRUE(waitUntil([&] { return picker() != nullptr && picker()->isVisible(); }));
    picker()->manualField()->clear();
    QTest::keyClicks(picker()->manualField(), QString(40, QLatin1Char('9')));
    EXPECT_EQ(picker()->manualField()->text(), QString(12, QLatin1Char('9')));
    picker()->confirmButton()->click();
    waitClosed();
    EXPECT_EQ(calls, QStringList{QStringLiteral("table:") + QString(12, QLatin1Char('9'))});
}

TEST_F(PosOrderTypeSelectorUi, DeliveryOpensTheCustomerDialogAndTakeawayNothing) {
    selector->chip(ServiceType::takeaway)->click();
    settleUi();
    EXPECT_EQ(calls, QStringList{"type:takeaway"});
    EXPECT_EQ(overlay<OverlayPanel>(), nullptr);
    selector->chip(ServiceType::delivery)->click();
    CustomerInfoDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = overlay<CustomerInfoDialog>()) != nullptr; }));
    EXPECT_NE(dialog->deliveryFeeField(), nullptr) << "the dialog asks for the delivery fee";
    dialog->done(AppDialog::Rejected);
    ASSERT_TRUE(waitUntil([&] { return overlay<CustomerInfoDialog>() == nullptr; }));
}

// The order header counts its lines with the number's own word form in each language.
TEST(RestaurantOrderHeader, CountsLinesInTheLanguagesOwnForms) {
    struct Case {
        int lines;
        const char* english;
        const char* arabic;
    };
    const Case cases[] = {
        {1, "Current order • 1 item", "الطلب الحالي • صنف واحد"},
        {2, "Current order • 2 items", "الطلب الحالي • صنفان"},
        {3, "Current order • 3 items", "الطلب الحالي • 3 أصناف"},
        {10, "Current order • 10 items", "الطلب الحالي • 10 أصناف"},
        {11, "Current order • 11 items", "الطلب الحالي • 11 صنف"},
        {0, "Current order • 0 items", "الطلب الحالي • 0 صنف"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RestaurantTexts(QStringLiteral("en")).currentOrder(c.lines), QString::fromUtf8(c.english));
        EXPECT_EQ(RestaurantTexts(QStringLiteral("ar")).currentOrder(c.lines), QString::fromUtf8(c.arabic));
    }
}
