#include "features/invoices/presentation/payment_dialog.h"

#include "core/errors/app_exception.h"
#include "core/sync/connectivity_monitor.h"
#include "features/inventory/data/local_stock_repository.h"
#include "features/invoices/application/sale_checkout_fixture.h"
#include "features/payments/data/pos_payment_method_repository.h"
#include "features/payments/presentation/add_pos_payment_method_dialog.h"
#include "features/sync/data/sync_service.h"
#include "shared/ui/widgets/app_toast.h"
#include "shared/ui/widgets/widget_language.h"
#include "support/backoffice_fixture.h"
#include "support/bidi_layout.h"
#include "support/currency_signs.h"
#include "support/esc_pos_stream_decoder.h"
#include "support/fake_raw_printer_channel.h"
#include "support/fake_thermal_printer.h"
#include "support/in_view.h"
#include "support/print_fixtures.h"
#include "support/qt_print.h"
#include "support/refused_port.h"
#include "support/root_view_support.h"
#include "support/text_icons.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace tpos;
using namespace tpos::testing;

namespace {

class PaymentDialogUi : public SaleCheckoutFixture {
protected:
    void SetUp() override {
        backoffice = std::make_unique<TestBackoffice>();
        ASSERT_NE(backoffice->listen(0), 0);
        AppToast::dismissCurrent();
    }
    void TearDown() override { AppToast::dismissCurrent(); }

    // The repository that creates methods on `baseUrl`, reloading the register's methods from the
    // back-office afterwards.
    // With `reloadFails` the reload after a created method fails, as when the connection drops in
    // between.
    std::shared_ptr<PosPaymentMethodRepository> methodsAt(const QString& baseUrl, bool reloadFails = false) {
        ApiClient::Options options;
        options.baseUrl = baseUrl;
        options.timeout = std::chrono::seconds(5);
        auto api = std::make_shared<ApiClient>(options);
        api->setAuthToken(backoffice->issueToken());
        return std::make_shared<PosPaymentMethodRepository>(api, [this, reloadFails]() -> QCoro::Task<> {
            if (reloadFails) throw AppException(QStringLiteral("Connection lost"));
            Json methods = registerContext()["payment_methods"];
            for (const auto& created : backoffice->state().paymentMethods)
                methods.push_back(Json::parse(created.dump()));
            context->paymentMethods = methods;
            co_return;
        });
    }

    void open(const char* language = "en", std::optional<QString> methodsUrl = std::nullopt,
              bool reloadFails = false, QSize size = QSize(1280, 720)) {
        WidgetLanguage::apply(&window, QString::fromLatin1(language));
        window.resize(size);
        window.show();
        PaymentDialog::Services services;
        services.checkout = checkout;
        services.cart = cart;
        services.registerContext = [this] { return context; };
        services.devices = devices;
        services.methods = methodsAt(methodsUrl.value_or(backoffice->baseUrl()), reloadFails);
        task.emplace(showPaymentDialog(&window, std::move(services)));
        ASSERT_TRUE(waitUntil([&] { return dialog() != nullptr && dialog()->isVisible(); }));
        settleUi();
    }
    PaymentDialog* dialog() { return window.findChild<PaymentDialog*>(); }
    // Buttons of a dialog window take QAbstractButton::click: the offscreen platform does not route
    // synthetic mouse events to a second top-level window.
    void tapMethod(const char* code) { dialog()->methodTile(QString::fromLatin1(code))->click(); }
    void type(QLineEdit* field, const QString& text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
    }
    QString toast() { return AppToast::current() ? AppToast::current()->message() : QString(); }
    // Asks for a new method "Transfer" through the add button and its dialog.
    void addTransferMethod() {
        dialog()->addMethodButton()->click();
        AddPosPaymentMethodDialog* add = nullptr;
        ASSERT_TRUE(
            waitUntil([&] { return (add = window.findChild<AddPosPaymentMethodDialog*>()) != nullptr; }));
        add->arabicField()->setText(QStringLiteral("تحويل"));
        add->englishField()->setText(QStringLiteral("Transfer"));
        add->addButton()->click();
    }

    std::unique_ptr<TestBackoffice> backoffice;
    QWidget window;
    std::optional<QCoro::Task<>> task;
};

} // namespace

TEST_F(PaymentDialogUi, TogglingPrefillsAndTheAllocationFollowsTheAmounts) {
    ringUp();
    open();
    EXPECT_TRUE(dialog()->showsCashField());
    EXPECT_FALSE(dialog()->showsCardDetails());
    tapMethod("cash");
    EXPECT_EQ(dialog()->entry().selected(), QStringList{"cash"}) << "a lone method stays selected";

    tapMethod("knet");
    EXPECT_FALSE(dialog()->showsCashField());
    EXPECT_EQ(dialog()->amountField("cash")->text(), "12.500");
    EXPECT_EQ(dialog()->amountField("knet")->text(), "");
    EXPECT_EQ(dialog()->balanceText(), "Full amount allocated  0.000 KWD");
    type(dialog()->amountField("knet"), "5.000");
    EXPECT_EQ(dialog()->balanceText(), "Amount over total  5.000 KWD");
    type(dialog()->amountField("cash"), "7.000");
    EXPECT_EQ(dialog()->balanceText(), "Remaining amount  0.500 KWD");
    EXPECT_EQ(textIcons(dialog()), QStringList()) << "the marks are kit glyphs";
    EXPECT_TRUE(dialog()->showsCardDetails());
    ASSERT_TRUE(waitUntil([&] { return !dialog()->linkedDevicesText().isEmpty(); }));
    EXPECT_EQ(dialog()->linkedDevicesText(),
              "Linked payments will be sent automatically to: Counter terminal");

    tapMethod("visa");
    EXPECT_EQ(dialog()->amountField("visa")->text(), "") << "no prefill with two selected before";
    tapMethod("visa");
    tapMethod("knet");
    EXPECT_TRUE(dialog()->showsCashField()) << "back to cash alone";
    dialog()->cancelButton()->click();
    await(std::move(*task));
    settleUi();
    EXPECT_EQ(dialog(), nullptr) << "cancel closes the dialog";
}

// One currency sign per language in the whole dialog, the one of the table beside every amount
// field ("د.ك" in Arabic, "KWD" in English): the amount due, the cash field's hint, each split
// amount's unit and the allocation box alike.
TEST_F(PaymentDialogUi, EveryAmountOfTheDialogWritesTheLanguagesOneCurrencySign) {
    ringUp();
    for (const auto& [language, unit] : {std::pair{"en", "KWD"}, std::pair{"ar", "د.ك"}}) {
        SCOPED_TRACE(language);
        open(language);
        const QString sign = QString::fromUtf8(unit);
        EXPECT_EQ(textsWithTheOtherCurrencySign(dialog()), QStringList()) << "cash alone";
        auto* due = dialog()->findChild<QLabel*>(QStringLiteral("paymentTotal"));
        ASSERT_NE(due, nullptr);
        EXPECT_TRUE(due->text().contains(QStringLiteral("12.500 ") + sign)) << due->text().toStdString();
        // The amount the cash field offers reads as the total does, the figure before the sign, on
        // a screen of either direction.
        const QString offered = dialog()->cashField()->placeholderText();
        LaidOutLine offeredLine(offered, dialog()->layoutDirection());
        EXPECT_TRUE(offeredLine.leftOf(offered.indexOf(QLatin1Char('1')), offered.indexOf(sign)))
            << offered.toStdString();
        tapMethod("knet");
        for (const char* code : {"cash", "knet"}) {
            auto* label = dialog()->findChild<QLabel*>(QStringLiteral("amountUnit-") + QLatin1String(code));
            ASSERT_NE(label, nullptr) << code;
            EXPECT_EQ(label->text(), sign) << code;
        }
        type(dialog()->amountField("knet"), "5.000");
        EXPECT_TRUE(dialog()->balanceText().endsWith(QStringLiteral("5.000 ") + sign))
            << dialog()->balanceText().toStdString();
        EXPECT_EQ(textsWithTheOtherCurrencySign(dialog()), QStringList()) << "a split";
        dialog()->cancelButton()->click();
        await(std::move(*task));
        settleUi();
    }
}

TEST_F(PaymentDialogUi, ASplitAmountTypedKeyByKeyStaysInItsField) {
    // Each key goes where a keyboard's would: to the focused widget. Re-laying out the amount rows
    // after every character once hid the focused row and sent the rest of the amount elsewhere.
    ringUp();
    open();
    tapMethod("knet");
    QLineEdit* knet = dialog()->amountField("knet");
    ASSERT_NE(knet, nullptr);
    window.activateWindow();
    knet->setFocus();
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == knet; }));
    for (const char key : std::string("5.250")) {
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        QTest::keyClick(QApplication::focusWidget(), key);
    }
    EXPECT_EQ(knet->text(), "5.250");
    EXPECT_EQ(QApplication::focusWidget(), knet);
    dialog()->cancelButton()->click();
    await(std::move(*task));
}

// Every amount field keeps at most the length of an amount that fits in fils, so a split of two
// typed or pasted giant amounts reads as over the total, never as a wrapped-around remainder.
TEST_F(PaymentDialogUi, AmountFieldsTakeNoMoreThanAnAmountInFils) {
    ringUp();
    open();
    type(dialog()->cashField(), "92233720368547758079");
    EXPECT_EQ(dialog()->cashField()->text(), "92233720368547");
    tapMethod("knet");
    for (const char* code : {"cash", "knet"}) {
        SCOPED_TRACE(code);
        QLineEdit* field = dialog()->amountField(QString::fromLatin1(code));
        ASSERT_NE(field, nullptr);
        field->setFocus();
        field->selectAll();
        field->insert(QStringLiteral("9223372036854775.807")); // as a paste does
        EXPECT_EQ(field->text(), "92233720368547");
    }
    EXPECT_EQ(dialog()->balanceText(), "Amount over total  184467440737081.500 KWD");
    dialog()->cancelButton()->click();
    await(std::move(*task));
}

TEST_F(PaymentDialogUi, AnEmptyCartCannotBeConfirmed) {
    open();
    EXPECT_FALSE(dialog()->confirmButton()->isEnabled());
    dialog()->reject();
    await(std::move(*task));
}

TEST_F(PaymentDialogUi, ARefusedEntryStaysInTheDialog) {
    ringUp();
    open();
    tapMethod("knet");
    type(dialog()->amountField("knet"), "5.000");
    type(dialog()->amountField("cash"), "5.000");
    dialog()->confirmButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !dialog()->errorText().isEmpty(); }));
    EXPECT_EQ(dialog()->errorText(), "Payment method amounts must equal the invoice total.");
    EXPECT_TRUE(bridge.requests.empty());
    EXPECT_EQ(toast(), "");
    tapMethod("knet");
    EXPECT_EQ(dialog()->errorText(), "") << "a tap on a method clears the error";
    dialog()->reject();
    await(std::move(*task));
}

// A refused confirmation says why where the cashier looks: beside the buttons, never below the fold of
// the scrolling form, on the smallest window as on the common one. A fully discounted cart says plainly
// why it cannot be sold.
TEST_F(PaymentDialogUi, TheReasonOfARefusalIsInViewWithoutScrolling) {
    struct Case {
        const char* why;
        std::function<void()> enter;
        const char* message;
        const char* alsoInView; // a part of the form the refusal is about, scrolled into view
    };
    const Case cases[] = {
        {"a 100 % discount leaves nothing to charge",
         [this] {
             employee->permissions[static_cast<std::size_t>(EmployeeFlag::giveDiscounts)] = true;
             cart->applyDiscount(cart->state().subtotalFils());
         },
         "A sale needs a total above 0.000 KWD. Lower the discount to complete it.", nullptr},
        {"two of the last four digits",
         [this] {
             tapMethod("knet");
             tapMethod("cash");
             type(dialog()->findChild<QLineEdit*>(QStringLiteral("manualLast4")), QStringLiteral("12"));
         },
         "Last 4 digits must be exactly 4 digits, or leave it blank.", "manualLast4"},
        {"split amounts short of the total",
         [this] {
             tapMethod("knet");
             type(dialog()->amountField("knet"), QStringLiteral("5.000"));
             type(dialog()->amountField("cash"), QStringLiteral("5.000"));
         },
         "Payment method amounts must equal the invoice total.", "paymentBalance"},
    };
    for (const QSize size : {QSize(1280, 720), QSize(1024, 600)}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.why) + " at " + std::to_string(size.width()));
            cart->clear();
            ringUp();
            open("en", std::nullopt, false, size);
            c.enter();
            dialog()->confirmButton()->click();
            ASSERT_TRUE(waitUntil([&] { return !dialog()->errorText().isEmpty(); }));
            settleUi();
            EXPECT_EQ(dialog()->errorText(), QString::fromUtf8(c.message));
            EXPECT_NE(labelInView(dialog(), QString::fromUtf8(c.message)), nullptr)
                << "the reason is seen without scrolling";
            EXPECT_TRUE(inView(dialog()->confirmButton()));
            QString why;
            EXPECT_TRUE(inView(dialog()->findChild<QLabel*>(QStringLiteral("AppDialogTitle")), &why))
                << "the title is whole: " << why.toStdString();
            EXPECT_TRUE(inView(dialog()->addMethodButton(), &why))
                << "the add button is whole: " << why.toStdString();
            if (c.alsoInView) {
                QString why;
                EXPECT_TRUE(inView(dialog()->findChild<QWidget*>(QString::fromLatin1(c.alsoInView)), &why))
                    << c.alsoInView << ": " << why.toStdString();
            }
            EXPECT_FALSE(cart->state().items.empty()) << "nothing was sold";
            dialog()->reject();
            await(std::move(*task));
        }
    }
}

// A refusal of what was entered names what is wrong and goes as soon as the entry no longer gives
// it; beside a green "Full amount allocated" there is never a red "must equal the total".
TEST_F(PaymentDialogUi, ARefusalNamesItsCauseAndGoesWithIt) {
    struct Case {
        const char* why;
        std::function<void()> enter;
        const char* message;
        const char* refusedField; // has the focus once refused
        std::function<void()> mend;
    };
    const Case cases[] = {
        {"a split method's amount left empty",
         [this] { tapMethod("knet"); }, // the cash amount holds the whole total
         "Enter the amount for KNET, or deselect it.", "amount-knet",
         [this] {
             type(dialog()->amountField("cash"), "5.000");
             type(dialog()->amountField("knet"), "7.500");
         }},
        {"split amounts short of the total",
         [this] {
             tapMethod("knet");
             type(dialog()->amountField("knet"), "5.000");
             type(dialog()->amountField("cash"), "5.000");
         },
         "Payment method amounts must equal the invoice total.", "amount-cash",
         [this] { type(dialog()->amountField("cash"), "7.500"); }},
        {"two of the last four digits",
         [this] {
             tapMethod("knet");
             tapMethod("cash");
             type(dialog()->last4Field(), "12");
         },
         "Last 4 digits must be exactly 4 digits, or leave it blank.", "manualLast4",
         [this] { type(dialog()->last4Field(), "1234"); }},
        {"cash received below the total", [this] { type(dialog()->cashField(), "10.000"); },
         "Cash received is less than the required amount", "cashReceived",
         [this] { type(dialog()->cashField(), "20.000"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        cart->clear();
        ringUp();
        open();
        c.enter();
        dialog()->confirmButton()->click();
        ASSERT_TRUE(waitUntil([&] { return !dialog()->errorText().isEmpty(); }));
        settleUi();
        EXPECT_EQ(dialog()->errorText(), QString::fromUtf8(c.message));
        EXPECT_EQ(dialog()->refusal(), QString::fromUtf8(c.message));
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QString::fromLatin1(c.refusedField));
        c.mend();
        settleUi();
        EXPECT_EQ(dialog()->errorText(), "") << "the cause has gone";
        EXPECT_EQ(dialog()->refusal(), "");
        EXPECT_TRUE(bridge.requests.empty());
        dialog()->reject();
        await(std::move(*task));
    }
}

// The buttons stay where the cashier's finger left them while a refusal comes and goes: a tap on
// "Confirm" that is refused, the entry mended, a tap on "Confirm" again lands on it each time, on
// the small screen as on the common one, in either language.
TEST_F(PaymentDialogUi, TheButtonsStayPutAsARefusalComesAndGoes) {
    struct Case {
        const char* why;
        std::function<void()> enter;
        std::function<void()> mend;
    };
    const Case cases[] = {
        {"cash received below the total", [this] { type(dialog()->cashField(), "10.000"); },
         [this] { type(dialog()->cashField(), "20.000"); }},
        {"split amounts short of the total",
         [this] {
             tapMethod("knet");
             type(dialog()->amountField("knet"), "5.000");
             type(dialog()->amountField("cash"), "5.000");
         },
         [this] { type(dialog()->amountField("cash"), "7.500"); }},
        {"a split method's amount left empty", [this] { tapMethod("knet"); },
         [this] {
             type(dialog()->amountField("cash"), "5.000");
             type(dialog()->amountField("knet"), "7.500");
         }},
    };
    for (const QSize size : {QSize(1280, 720), QSize(1024, 600)}) {
        for (const char* language : {"en", "ar"}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.why) + " in " + language + " at " + std::to_string(size.width()));
                cart->clear();
                ringUp();
                open(language, std::nullopt, false, size);
                c.enter();
                settleUi();
                const auto placeOf = [&](QAbstractButton* button) {
                    return QRect(button->mapTo(&window, QPoint(0, 0)), button->size());
                };
                const QRect confirm = placeOf(dialog()->confirmButton());
                const QRect cancel = placeOf(dialog()->cancelButton());
                dialog()->confirmButton()->click();
                ASSERT_TRUE(waitUntil([&] { return !dialog()->refusal().isEmpty(); }));
                settleUi();
                EXPECT_EQ(placeOf(dialog()->confirmButton()), confirm) << "with the refusal";
                EXPECT_EQ(placeOf(dialog()->cancelButton()), cancel) << "with the refusal";
                EXPECT_NE(labelInView(dialog(), dialog()->refusal()), nullptr) << "the refusal is whole";
                c.mend();
                settleUi();
                ASSERT_EQ(dialog()->refusal(), "") << "the refusal has gone";
                EXPECT_EQ(placeOf(dialog()->confirmButton()), confirm) << "once the refusal has gone";
                EXPECT_EQ(placeOf(dialog()->cancelButton()), cancel) << "once the refusal has gone";
                EXPECT_TRUE(window.rect().contains(placeOf(dialog()->confirmButton())));
                dialog()->reject();
                await(std::move(*task));
            }
        }
    }
}

// A green "Full amount allocated" never stands beside a red refusal: the amounts add up, but a
// selected method has none, and the dialog refuses the payment. The box is back once the refusal
// has gone.
TEST_F(PaymentDialogUi, NoGreenAllocationBesideARefusal) {
    ringUp();
    open();
    tapMethod("knet"); // the cash amount holds the whole total, KNET none
    settleUi();
    EXPECT_EQ(dialog()->balanceText(), "Full amount allocated  0.000 KWD");
    dialog()->confirmButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !dialog()->refusal().isEmpty(); }));
    EXPECT_EQ(dialog()->refusal(), "Enter the amount for KNET, or deselect it.");
    EXPECT_EQ(dialog()->balanceText(), "") << "no green beside the red";
    auto* box = dialog()->findChild<QWidget*>(QStringLiteral("paymentBalanceRow"));
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isVisible());
    type(dialog()->amountField("cash"), "5.000");
    type(dialog()->amountField("knet"), "7.500");
    settleUi();
    EXPECT_EQ(dialog()->refusal(), "");
    EXPECT_EQ(dialog()->balanceText(), "Full amount allocated  0.000 KWD") << "back with the refusal gone";
    EXPECT_TRUE(box->isVisible());
    dialog()->reject();
    await(std::move(*task));
}

// The refusal of an empty amount names the method in the dialog's language too.
TEST_F(PaymentDialogUi, AnEmptySplitAmountIsNamedInArabic) {
    ringUp();
    open("ar");
    tapMethod("knet");
    dialog()->confirmButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !dialog()->errorText().isEmpty(); }));
    EXPECT_EQ(dialog()->errorText(), "أدخل مبلغ كي نت، أو ألغِ اختيار هذه الطريقة.");
    dialog()->reject();
    await(std::move(*task));
}

// Enter in the cash field, as a keyboard or a scanner's keypad sends it, confirms like the button.
TEST_F(PaymentDialogUi, EnterInTheCashFieldConfirms) {
    ringUp();
    open();
    window.activateWindow();
    type(dialog()->cashField(), "20.000");
    QTest::keyClick(dialog()->cashField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return dialog() == nullptr; })) << "the sale went through";
    await(std::move(*task));
    EXPECT_EQ(toast(), "Invoice saved successfully");
    EXPECT_TRUE(cart->state().items.empty());
}

// The dialog cannot be closed while the terminal charges, and closes itself once the sale is saved.
TEST_F(PaymentDialogUi, NoDismissalWhileSubmitting) {
    ringUp();
    bridge.chargeScript = {{200, FakePaymentBridge::approvedBody("tx-slow"), 400}};
    open();
    tapMethod("knet");
    tapMethod("cash");
    dialog()->confirmButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !bridge.requests.empty(); }));
    EXPECT_TRUE(dialog()->isSubmitting());
    EXPECT_FALSE(dialog()->cancelButton()->isEnabled());
    EXPECT_FALSE(dialog()->confirmButton()->isEnabled());
    EXPECT_FALSE(dialog()->isDismissible());
    dialog()->reject();
    QTest::keyClick(dialog(), Qt::Key_Escape);
    EXPECT_NE(dialog(), nullptr) << "still open";
    await(std::move(*task));
    EXPECT_EQ(toast(), "Invoice saved successfully");
    EXPECT_TRUE(cart->state().items.empty());
    EXPECT_EQ(bridge.charged, std::vector<std::int64_t>{12'500});
}

TEST_F(PaymentDialogUi, AddingAMethodOnlineSelectsIt) {
    ringUp();
    open();
    dialog()->addMethodButton()->click();
    AddPosPaymentMethodDialog* add = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (add = window.findChild<AddPosPaymentMethodDialog*>()) != nullptr; }));
    add->addButton()->click();
    EXPECT_EQ(add->arabicError(), "Required");
    EXPECT_EQ(add->englishError(), "Required");
    add->arabicField()->setText(QStringLiteral("  تحويل "));
    add->englishField()->setText(QStringLiteral(" Transfer  "));
    add->addButton()->click();
    ASSERT_TRUE(waitUntil([&] { return toast() == "Payment method added."; }));
    ASSERT_EQ(backoffice->state().paymentMethods.size(), 1u);
    EXPECT_EQ(backoffice->state().paymentMethods[0]["name_en"], "Transfer");
    const QString code =
        QString::fromStdString(backoffice->state().paymentMethods[0]["code"].get<std::string>());
    EXPECT_TRUE(dialog()->entry().isSelected(code));
    EXPECT_NE(dialog()->methodTile(code), nullptr);
    EXPECT_EQ(dialog()->amountField("cash")->text(), "12.500");
    dialog()->reject();
    await(std::move(*task));
}

// The server created the method but the register's list could not be reloaded: the dialog says so
// (not "added"), selects nothing it cannot show, and leaves the add button ready.
TEST_F(PaymentDialogUi, AMethodCreatedWithoutAReloadIsNotReportedAsAdded) {
    ringUp();
    open("en", std::nullopt, true);
    addTransferMethod();
    ASSERT_TRUE(waitUntil([&] { return !toast().isEmpty(); })) << "a toast follows the add";
    EXPECT_EQ(toast(), "Payment method created. It can be chosen for payment after the next sync.");
    EXPECT_EQ(AppToast::current()->kind(), ToastKind::warning);
    EXPECT_EQ(backoffice->state().paymentMethods.size(), 1u) << "the server has it";
    EXPECT_EQ(dialog()->entry().selected(), QStringList{"cash"}) << "nothing unlisted is selected";
    EXPECT_TRUE(dialog()->addMethodButton()->isEnabled());
    dialog()->reject();
    await(std::move(*task));
}

TEST_F(PaymentDialogUi, AddingAMethodOfflineSaysItNeedsTheInternet) {
    ringUp();
    const QString closed = QStringLiteral("http://127.0.0.1:%1").arg(refusedLoopbackPort);
    open("en", closed);
    addTransferMethod();
    ASSERT_TRUE(
        waitUntil([&] { return toast().startsWith("Adding a payment method requires internet: "); }, 15000))
        << toast().toStdString();
    EXPECT_EQ(dialog()->entry().selected(), QStringList{"cash"}) << "the selection is unchanged";
    EXPECT_TRUE(dialog()->addMethodButton()->isEnabled());
    dialog()->reject();
    await(std::move(*task));
}

// A whole sale as the cashier makes it: two cards of the same kind through the dialog, the receipt
// on a network printer, then one synchronisation.
TEST_F(PaymentDialogUi, AWholeSaleReachesTheTerminalThePrinterAndTheBackOffice) {
    tpos::test::FakeThermalPrinter printer;
    const std::string uri = "tcp://127.0.0.1:" + std::to_string(printer.port());
    context->printers = Json::array({printfx::printer("p1", "Front", Json::object(), uri.c_str())});
    // The program's printer service over the register's store, printing through the process's print run.
    ProviderContainer printingScope;
    printingScope.overrideWith(offlineStoreProvider, store);
    printingScope.overrideWith(rawPrinterChannelProvider, std::static_pointer_cast<RawPrinterChannel>(
                                                              std::make_shared<FakeRawPrinterChannel>()));
    checkout = makeCheckout(printingScope.read(printerServiceProvider));
    ringUp();
    open();
    tapMethod("visa");
    tapMethod("cash");
    tapMethod("mastercard");
    EXPECT_EQ(dialog()->amountField("visa")->text(), "12.500");
    type(dialog()->amountField("visa"), "6.250");
    type(dialog()->amountField("mastercard"), "6.250");
    EXPECT_EQ(dialog()->balanceText(), "Full amount allocated  0.000 KWD");
    dialog()->confirmButton()->click();
    await(std::move(*task));
    EXPECT_EQ(toast(), "Invoice saved successfully");
    EXPECT_TRUE(cart->state().items.empty());

    EXPECT_EQ(bridge.charged, (std::vector<std::int64_t>{6'250, 6'250})) << "each card charged once";
    ASSERT_EQ(bridge.requests.size(), 2u);
    EXPECT_NE(keyOf(bridge.requests[0]), keyOf(bridge.requests[1]));

    ASSERT_TRUE(printer.waitForJobs(1, 15000));
    const tpos::test::DecodedEscPos receipt = tpos::test::DecodedEscPos::decode(printer.jobs().front());
    EXPECT_TRUE(receipt.ok) << receipt.error.toStdString();
    EXPECT_GT(receipt.blackDots(), 1000);

    ApiClient::Options options;
    options.baseUrl = backoffice->baseUrl();
    auto api = std::make_shared<ApiClient>(options);
    api->setAuthToken(backoffice->issueToken());
    SyncService::Collaborators with;
    with.api = api;
    with.store = store;
    with.queue = std::make_shared<OfflineQueue>(store, uuidV4, clock);
    with.connectivity = std::make_shared<ManualConnectivityMonitor>(true);
    with.invoices = std::make_shared<PosInvoiceLocalRepository>(store);
    with.stock = std::make_shared<LocalStockRepository>(store, clock);
    with.clock = clock;
    auto sync = std::make_shared<SyncService>(with);
    await(sync->synchronize(false));
    int invoicesPushed = 0;
    for (const auto& [key, record] : backoffice->state().pushed.items()) {
        if (record["item"].value("entity_type", std::string()) == "pos_invoice" &&
            record["item"].value("operation", std::string()) == "create")
            ++invoicesPushed;
    }
    EXPECT_EQ(invoicesPushed, 1) << "exactly one invoice on the back-office";
}

// Writes the dialog in each language to TPOS_SCREENSHOT_DIR.
TEST_F(PaymentDialogUi, Screenshots) {
    const QString folder = screenshotFolder();
    ScopedAppTheme theme;
    ringUp();
    for (const char* language : {"ar", "en"}) {
        open(language);
        tapMethod("knet");
        type(dialog()->amountField("knet"), "5.000");
        ASSERT_TRUE(waitUntil([&] { return !dialog()->linkedDevicesText().isEmpty(); }));
        settleUi();
        ASSERT_TRUE(grabWithDialog(&window, dialog())
                        .save(QDir(folder).filePath(QStringLiteral("payment-dialog-%1.png").arg(language))));
        EXPECT_EQ(textsWithTheOtherCurrencySign(dialog()), QStringList());
        // The add-method dialog over it, with the errors of an empty entry.
        dialog()->addMethodButton()->click();
        AddPosPaymentMethodDialog* add = nullptr;
        ASSERT_TRUE(waitUntil(
            [&] { return (add = window.findChild<AddPosPaymentMethodDialog*>()) && add->isVisible(); }));
        add->addButton()->click();
        ASSERT_FALSE(add->englishError().isEmpty());
        settleUi();
        ASSERT_TRUE(grabWithDialog(&window, add)
                        .save(QDir(folder).filePath(
                            QStringLiteral("add-payment-method-dialog-%1.png").arg(language))));
        add->cancelButton()->click();
        ASSERT_TRUE(waitUntil([&] { return window.findChild<AddPosPaymentMethodDialog*>() == nullptr; }));
        dialog()->reject();
        await(std::move(*task));
        // A refused confirmation on the small screen: the reason beside the buttons, the field it is
        // about scrolled into view.
        open(language, std::nullopt, false, QSize(1024, 600));
        tapMethod("knet");
        type(dialog()->amountField("knet"), "5.000");
        type(dialog()->amountField("cash"), "5.000");
        dialog()->confirmButton()->click();
        ASSERT_TRUE(waitUntil([&] { return !dialog()->errorText().isEmpty(); }));
        settleUi();
        ASSERT_TRUE(
            grabWithDialog(&window, dialog())
                .save(QDir(folder).filePath(QStringLiteral("payment-dialog-refused-%1.png").arg(language))));
        EXPECT_EQ(textsWithTheOtherCurrencySign(dialog()), QStringList());
        dialog()->reject();
        await(std::move(*task));
    }
}
