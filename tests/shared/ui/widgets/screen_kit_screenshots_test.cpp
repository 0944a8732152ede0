#include "kit_fixture.h"

#include "shared/ui/widgets/app_badge.h"
#include "shared/ui/widgets/app_button.h"
#include "shared/ui/widgets/app_card.h"
#include "shared/ui/widgets/app_confirm_dialog.h"
#include "shared/ui/widgets/app_toast.h"
#include "shared/ui/widgets/numeric_keyboard.h"
#include "shared/ui/widgets/offline_banner.h"
#include "shared/ui/widgets/pos_sidebar.h"
#include "shared/ui/widgets/virtual_text_keyboard.h"
#include "shared/ui/widgets/widget_language.h"
#include "support/currency_signs.h"
#include "support/root_view_support.h"

#include <QDir>
#include <QGridLayout>
#include <QLineEdit>

using namespace tpos;
using namespace kit_test;

namespace {
// A page body that shows the small controls, as a dashboard would hold them.
QWidget* demoBody(QWidget* parent, bool arabic) {
    const auto pick = [arabic](const char* ar, const char* en) {
        return QString::fromUtf8(arabic ? ar : en);
    };
    auto* body = new QWidget(parent);
    auto* column = new QVBoxLayout(body);
    column->setSpacing(12);
    column->addWidget(
        new OfflineBanner(pick("يجب فتح الوردية قبل البيع", "Open a shift before selling"), body));
    auto* inner = new QWidget;
    auto* grid = new QGridLayout(inner);
    grid->setSpacing(10);
    const struct {
        AppButtonVariant variant;
        const char* ar;
        const char* en;
        AppGlyph glyph;
    } buttons[] = {
        {AppButtonVariant::primary, "فتح الوردية", "Open shift", AppGlyph::clock},
        {AppButtonVariant::secondary, "الفواتير", "Invoices", AppGlyph::document},
        {AppButtonVariant::success, "دفع", "Pay", AppGlyph::payments},
        {AppButtonVariant::danger, "إلغاء الفاتورة", "Void invoice", AppGlyph::warning},
        {AppButtonVariant::warning, "مزامنة الآن", "Sync now", AppGlyph::sync},
        {AppButtonVariant::ghost, "تخطي", "Skip", AppGlyph::chevronRight},
        {AppButtonVariant::outline, "إعادة المحاولة", "Retry", AppGlyph::refresh},
        {AppButtonVariant::soft, "خصم", "Discount", AppGlyph::percent},
    };
    int index = 0;
    for (const auto& b : buttons) {
        auto* button = new AppButton(
            pick(b.ar, b.en), [] {}, b.variant, AppButtonSize::medium, b.glyph, true, inner);
        grid->addWidget(button, index / 4, index % 4);
        ++index;
    }
    auto* disabled = new AppButton(pick("طباعة", "Print"), {}, AppButtonVariant::primary,
                                   AppButtonSize::large, AppGlyph::printer, true, inner);
    grid->addWidget(disabled, 2, 0, 1, 2);
    auto* xl = new AppButton(
        pick("دفع 12.500 د.ك", "Pay 12.500 KWD"), [] {}, AppButtonVariant::success, AppButtonSize::xl,
        AppGlyph::payments, true, inner);
    grid->addWidget(xl, 2, 2, 1, 2);
    auto* badges = new QHBoxLayout;
    badges->addWidget(new SyncStatusBadge(pick("تمت المزامنة", "Synced"), SyncStatusTone::synced, inner));
    badges->addWidget(new SyncStatusBadge(pick("غير متصل", "Offline"), SyncStatusTone::offline, inner));
    badges->addWidget(new SyncStatusBadge(pick("تم حفظ الفاتورة محلياً", "Invoice saved offline"),
                                          SyncStatusTone::syncing, inner));
    badges->addWidget(new SyncStatusBadge(pick("فشل", "Failed"), SyncStatusTone::failed, inner));
    badges->addWidget(
        new AppBadge(pick("خيارات", "Options"), QColor::fromRgba(0xFF007AFF), std::nullopt, inner));
    badges->addStretch(1);
    grid->addLayout(badges, 3, 0, 1, 4);
    column->addWidget(new AppCard(inner, 16, {}, std::nullopt, body));
    column->addStretch(1);
    return body;
}

bool arabicScreen(const KitWindow& app) {
    return WidgetLanguage::of(&app.window) == QLatin1String("ar");
}

PosScaffold* showDashboard(KitWindow& app) {
    app.shell->setSignedIn(true);
    app.shell->setOnline(true);
    app.shell->setActiveEmployee(employeeWith("manager", {}));
    app.shell->setTracksInventory(true);
    app.router->go(QStringLiteral("/dashboard"));
    // The dashboard route of the test table shows a bare frame; give it the demo body and a top bar.
    const bool arabic = arabicScreen(app);
    auto* page = new QWidget(app.router);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* frame = new PosScaffold(
        demoBody(page, arabic),
        new PosTopbar(QString::fromUtf8(arabic ? "الرئيسية" : "Home"), {}, true, {}, page), {}, page);
    layout->addWidget(frame);
    app.router->push(page);
    settle();
    return frame;
}

// Waits until every visible rail of the window is `width` wide (the rail animates its width).
bool railsReach(KitWindow& app, int width) {
    return waitUntil([&] {
        for (PosSidebar* rail : app.window.findChildren<PosSidebar*>())
            if (rail->isVisible() && rail->width() != width) return false;
        return true;
    });
}

void save(KitWindow& app, const QString& folder, const QString& name, std::vector<std::string>& failures) {
    settle();
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    if (!app.window.grab().save(path)) failures.push_back(path.toStdString());
    for (const QString& text : tpos::testing::textsWithTheOtherCurrencySign(&app.window))
        failures.push_back(name.toStdString() + ": " + text.toStdString());
}
} // namespace

// Writes the screen kit in each language to TPOS_SCREENSHOT_DIR (docs/screens when run by hand).
TEST(ScreenKitUi, Screenshots) {
    const QString folder = screenshotFolder();
    const ScopedAppTheme theme;
    std::vector<std::string> failures;
    for (const char* language : {"ar", "en"}) {
        const QString suffix = QStringLiteral("_") + QString::fromLatin1(language);
        const bool arabic = QString(language) == "ar";
        {
            KitWindow app(language, 1280, 720);
            showDashboard(app);
            save(app, folder, QStringLiteral("kit_frame_sidebar_open") + suffix, failures);
            app.shell->sidebar().setCollapsed(true);
            settle();
            ASSERT_TRUE(railsReach(app, PosSidebar::collapsedWidth));
            save(app, folder, QStringLiteral("kit_frame_sidebar_collapsed") + suffix, failures);
            app.shell->sidebar().setCollapsed(false);
            // The rail widens over a few frames: the next pictures wait for its full width, so
            // they do not catch it half way.
            ASSERT_TRUE(railsReach(app, PosSidebar::expandedWidth));

            AppToast::show(app.router,
                           QString::fromUtf8(arabic ? "تم حفظ الفاتورة رقم 1024" : "Invoice 1024 saved"),
                           ToastKind::success);
            save(app, folder, QStringLiteral("kit_toast") + suffix, failures);
            AppToast::dismissCurrent();

            auto confirm = showAppConfirmDialog(
                app.router,
                QString::fromUtf8(
                    arabic ? "سيتم إغلاق الوردية وطباعة التقرير. المبلغ المتوقع: 125.500 د.ك"
                           : "The shift will be closed and its report printed. Expected cash: 125.500 KWD"),
                QString::fromUtf8(arabic ? "إغلاق الوردية" : "Close shift"),
                {QString::fromUtf8(arabic ? "إغلاق الوردية" : "Close shift"), {}, true});
            save(app, folder, QStringLiteral("kit_confirm_dialog") + suffix, failures);
            app.overlay()->topPanel()->dismiss();
            settle();

            auto keypad = showNumericFilsKeyboard(
                app.router, 12500, QString::fromUtf8(arabic ? "رسوم التوصيل" : "Delivery fee"));
            save(app, folder, QStringLiteral("kit_keypad_fils") + suffix, failures);
            app.overlay()->topPanel()->dismiss();
            settle();
            auto percent = showNumericKeyboard(
                app.router, QString::fromUtf8(arabic ? "نسبة الخصم" : "Discount percentage"), 7.5);
            save(app, folder, QStringLiteral("kit_keypad_percent") + suffix, failures);
            app.overlay()->topPanel()->dismiss();
            settle();

            auto* field = new QLineEdit(app.router->currentPage());
            field->setText(QString::fromUtf8(arabic ? "محمد العلي" : "Mohammed Al-Ali"));
            field->setGeometry(300, 120, 500, 48);
            field->show();
            auto keyboard = showVirtualTextKeyboard(
                app.router, field, QString::fromUtf8(arabic ? "اسم العميل" : "Customer name"));
            save(app, folder, QStringLiteral("kit_keyboard") + suffix, failures);
            app.overlay()->topPanel()->dismiss();
            settle();
            auto digits = showVirtualTextKeyboard(
                app.router, field, QString::fromUtf8(arabic ? "رقم الهاتف" : "Phone number"), true);
            save(app, folder, QStringLiteral("kit_keyboard_digits") + suffix, failures);
            app.overlay()->topPanel()->dismiss();
            settle();
        }
        {
            KitWindow app(language, 740, 720);
            PosScaffold* frame = showDashboard(app);
            frame->openDrawer();
            save(app, folder, QStringLiteral("kit_drawer_narrow") + suffix, failures);
        }
    }
    EXPECT_TRUE(failures.empty()) << failures.front();
}
