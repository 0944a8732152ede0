#include "features/payments/presentation/payment_methods_page.h"

#include "features/payments/presentation/add_pos_payment_method_dialog.h"
#include "shared/ui/widgets/app_button.h"
#include "shared/ui/widgets/app_toast.h"
#include "shared/ui/widgets/pos_topbar.h"
#include "support/back_office_page_fixture.h"

#include <QLineEdit>

using namespace tpos;

class PaymentMethodsUi : public BackOfficePageFixture {
protected:
    PaymentMethodsPage* methodsPage() { return pageShown<PaymentMethodsPage>(); }
    QStringList rowCodes() const {
        QStringList codes;
        for (QWidget* row : terminal->root->findChildren<QWidget*>(QStringLiteral("PaymentMethodRow")))
            if (row->isVisible()) codes << row->property("code").toString();
        return codes;
    }
    AddPosPaymentMethodDialog* addDialog() {
        return qobject_cast<AddPosPaymentMethodDialog*>(dialogNamed("AddPosPaymentMethodDialog"));
    }
    void addMethod(const QString& arabic, const QString& english) {
        methodsPage()->addButton()->click();
        ASSERT_TRUE(waitUntil([&] { return addDialog() != nullptr; }));
        addDialog()->arabicField()->setText(arabic);
        addDialog()->englishField()->setText(english);
        addDialog()->submit();
    }
};

TEST_F(PaymentMethodsUi, AMethodAddedOnlineShowsAndARefusedAddChangesNothing) {
    open(QStringLiteral("/payment-methods"), manager, "en");
    ASSERT_NE(methodsPage(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return rowCodes() == QStringList{"cash", "knet", "card"}; }));
    auto* bar = methodsPage()->findChild<PosTopbar*>();
    ASSERT_NE(bar, nullptr) << "the page's own top bar, not the default one";
    EXPECT_EQ(bar->titleLabel()->text(), "Payment methods") << "its title, not \"Tarvelo POS\"";

    addMethod(QStringLiteral("بطاقة هدية"), QStringLiteral("Gift card"));
    ASSERT_TRUE(waitUntil([&] { return rowCodes().size() == 4 && !methodsPage()->isAdding(); }));
    ASSERT_NE(AppToast::current(), nullptr);
    EXPECT_EQ(AppToast::current()->message(), "Payment method added and synced.");

    backoffice->script("POST", "*", TestBackoffice::fail(503, "unavailable", "Service unavailable"));
    addMethod(QStringLiteral("آجل"), QStringLiteral("Deferred"));
    ASSERT_TRUE(waitUntil([&] {
        return AppToast::current() && AppToast::current()->message().startsWith(
                                          "An internet connection is required to add a payment method: ");
    }));
    EXPECT_EQ(rowCodes().size(), 4);
    EXPECT_FALSE(methodsPage()->isAdding());
}

TEST_F(PaymentMethodsUi, AContextWithoutActiveMethodsShowsTheSystemMethodsLocked) {
    for (auto& method : backoffice->state().paymentMethods)
        method["is_active"] = false;
    open(QStringLiteral("/payment-methods"), manager, "ar");
    ASSERT_NE(methodsPage(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return rowCodes() == QStringList{"cash", "knet", "card"}; }));
    int locks = 0;
    for (QWidget* lock : terminal->root->findChildren<QWidget*>(QStringLiteral("PaymentMethodLock")))
        locks += lock->isVisible() ? 1 : 0;
    EXPECT_EQ(locks, 3);
    EXPECT_EQ(shown<QLabel>(QStringLiteral("PaymentMethodName"))->text(), QStringLiteral("نقدي"));
}

TEST_F(PaymentMethodsUi, Screenshots) {
    const ScopedAppTheme theme;
    for (const char* language : {"ar", "en"}) {
        open(QStringLiteral("/payment-methods"), manager, language);
        ASSERT_NE(methodsPage(), nullptr);
        ASSERT_TRUE(waitUntil([&] { return rowCodes().size() == 3; }));
        shoot(QStringLiteral("payment_methods_%1").arg(QString::fromLatin1(language)));
    }
}
