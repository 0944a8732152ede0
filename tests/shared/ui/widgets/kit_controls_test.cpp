#include "kit_fixture.h"

#include "shared/ui/router/employee_permission_gate.h"
#include "shared/ui/widgets/app_badge.h"
#include "shared/ui/widgets/app_button.h"
#include "shared/ui/widgets/app_card.h"
#include "shared/ui/widgets/app_language_switcher.h"
#include "shared/ui/widgets/app_runtime_badge.h"
#include "shared/ui/widgets/app_text_field.h"
#include "shared/ui/widgets/app_toast.h"
#include "shared/ui/widgets/offline_banner.h"
#include "shared/ui/widgets/page_parts.h"
#include "shared/ui/widgets/pdf_preview_dialog.h"
#include "shared/ui/widgets/pos_sidebar.h"
#include "shared/ui/widgets/widget_language.h"
#include "support/wheel_turn.h"

#include <QBuffer>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <qcorotimer.h>

using namespace tpos;
using namespace kit_test;

TEST(KitControlsUi, ButtonSizesVariantsAndDisabledLook) {
    struct Case {
        AppButtonSize size;
        int height;
        int inset;
    };
    QWidget screen;
    for (const Case& c : {Case{AppButtonSize::small, 44, 12}, Case{AppButtonSize::medium, 52, 16},
                          Case{AppButtonSize::large, 60, 24}, Case{AppButtonSize::xl, 68, 32}}) {
        AppButton button(
            QStringLiteral("Pay"), [] {}, AppButtonVariant::primary, c.size, AppGlyph::payments, false,
            &screen);
        EXPECT_EQ(button.minimumSizeHint().height(), c.height);
        EXPECT_EQ(button.sizeHint().height(), c.height);
        EXPECT_EQ(AppButton::sideInsetOf(c.size), c.inset);
        EXPECT_GE(button.sizeHint().width(), 2 * c.inset + 20 + 8) << "insets, icon and gap";
    }
    struct Colours {
        AppButtonVariant variant;
        QRgb background;
        QRgb foreground;
    };
    for (const Colours& c : {Colours{AppButtonVariant::primary, 0xFF007AFF, 0xFFFFFFFF},
                             Colours{AppButtonVariant::secondary, 0xFF1C1C1E, 0xFFFFFFFF},
                             Colours{AppButtonVariant::success, 0xFF34C759, 0xFFFFFFFF},
                             Colours{AppButtonVariant::danger, 0xFFFF3B30, 0xFFFFFFFF},
                             Colours{AppButtonVariant::warning, 0xFFFF9500, 0xFF1C1C1E},
                             Colours{AppButtonVariant::ghost, 0x00000000, 0xFF007AFF},
                             Colours{AppButtonVariant::outline, 0x00000000, 0xFF007AFF},
                             Colours{AppButtonVariant::soft, 0xFFEAF3FF, 0xFF007AFF}}) {
        EXPECT_EQ(AppButton::backgroundOf(c.variant).rgba(), c.background);
        EXPECT_EQ(AppButton::foregroundOf(c.variant).rgba(), c.foreground);
    }

    int runs = 0;
    AppButton disabled(QStringLiteral("Save"), {}, AppButtonVariant::outline, AppButtonSize::medium, &screen);
    EXPECT_FALSE(disabled.isEnabled()) << "no action: disabled";
    disabled.click();
    disabled.setAction([&runs] { ++runs; });
    EXPECT_TRUE(disabled.isEnabled());
    disabled.click();
    EXPECT_EQ(runs, 1);
    disabled.setBusy(true);
    disabled.click();
    EXPECT_EQ(runs, 1) << "busy takes no clicks";

    // A drawn disabled button: its fill at 45 %, an outline keeps its border.
    AppButton dim(QStringLiteral("Pay"), {}, AppButtonVariant::success, AppButtonSize::medium, &screen);
    dim.resize(160, 52);
    QImage image(dim.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    dim.render(&image, {}, {}, QWidget::DrawChildren);
    const QColor fill = image.pixelColor(6, 26);
    EXPECT_NEAR(fill.alphaF(), 0.45, 0.03);
    EXPECT_NEAR(fill.toRgb().green(), QColor::fromRgba(0xFF34C759).green(), 2) << "the variant's colour";
}

// Every variant looks disabled when it is: drawn on the page's white, the disabled button either
// changes its face (a good part of its dots) or loses its colour (its most colourful dot is at most
// half as colourful), so a light variant whose fill alone barely changes still looks off.
TEST(KitControlsUi, EveryVariantLooksDisabledWhenItIs) {
    QWidget screen;
    const auto drawn = [&](AppButtonVariant variant, bool enabled) {
        AppButton button(QStringLiteral("Discount"),
                         enabled ? std::function<void()>([] {}) : std::function<void()>(), variant,
                         AppButtonSize::medium, AppGlyph::percent, false, &screen);
        button.resize(180, 52);
        QImage image(button.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        button.render(&image, {}, {}, QWidget::DrawChildren);
        return image;
    };
    const auto mostColourful = [](const QImage& image) {
        double most = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                most = std::max(most, static_cast<double>(image.pixelColor(x, y).hsvSaturationF()));
        return most;
    };
    for (const AppButtonVariant variant :
         {AppButtonVariant::primary, AppButtonVariant::secondary, AppButtonVariant::success,
          AppButtonVariant::danger, AppButtonVariant::warning, AppButtonVariant::ghost,
          AppButtonVariant::outline, AppButtonVariant::soft}) {
        SCOPED_TRACE(static_cast<int>(variant));
        const QImage on = drawn(variant, true);
        const QImage off = drawn(variant, false);
        int changed = 0;
        for (int y = 0; y < on.height(); ++y) {
            for (int x = 0; x < on.width(); ++x) {
                const QColor a = on.pixelColor(x, y);
                const QColor b = off.pixelColor(x, y);
                if (std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                              std::abs(a.blue() - b.blue())}) > 40)
                    ++changed;
            }
        }
        const bool faceChanged = changed > on.width() * on.height() / 4;
        const bool colourLost = mostColourful(off) <= mostColourful(on) / 2;
        EXPECT_TRUE(faceChanged || colourLost)
            << "changed " << changed << " dots; colour " << mostColourful(on) << " -> " << mostColourful(off);
    }
}

// A touch screen shows no tooltips: a tap on a disabled button shows why it is disabled, in a red
// toast, and runs nothing. Without a reason the tap does nothing.
TEST(KitControlsUi, ATapOnADisabledButtonShowsItsReason) {
    QWidget screen;
    OverlayHost::install(&screen);
    screen.resize(800, 600);
    auto* layout = new QVBoxLayout(&screen);
    int runs = 0;
    auto* discount = new AppButton(QStringLiteral("Discount"), {}, AppButtonVariant::soft,
                                   AppButtonSize::medium, AppGlyph::percent, false, &screen);
    discount->setDisabledReason(QStringLiteral("Giving discounts needs the discount permission."));
    auto* silent = new AppButton(QStringLiteral("Pay"), {}, AppButtonVariant::success, AppButtonSize::large,
                                 AppGlyph::payments, false, &screen);
    layout->addWidget(discount);
    layout->addWidget(silent);
    screen.show();
    settle();
    AppToast::dismissCurrent();
    QTest::mouseClick(silent, Qt::LeftButton);
    EXPECT_EQ(AppToast::current(), nullptr) << "no reason, no toast";
    QTest::mouseClick(discount, Qt::LeftButton);
    ASSERT_NE(AppToast::current(), nullptr);
    EXPECT_EQ(AppToast::current()->message(), "Giving discounts needs the discount permission.");
    EXPECT_EQ(AppToast::current()->kind(), ToastKind::failure);
    EXPECT_EQ(runs, 0);
    discount->setAction([&runs] { ++runs; });
    AppToast::dismissCurrent();
    QTest::mouseClick(discount, Qt::LeftButton);
    EXPECT_EQ(runs, 1) << "enabled again: the tap runs the action";
    EXPECT_EQ(AppToast::current(), nullptr);
    AppToast::dismissCurrent();
    settle();
}

TEST(KitControlsUi, LongLabelsWrapToTwoLinesAndExpandTakesTheWidth) {
    QWidget screen;
    screen.resize(600, 400);
    AppButton button(
        QStringLiteral("Print the kitchen ticket again for every station of the restaurant today"), [] {},
        AppButtonVariant::primary, AppButtonSize::medium, AppGlyph::printer, false, &screen);
    button.resize(220, button.heightForWidth(220));
    EXPECT_EQ(button.labelLineCount(), 2) << "never more than two lines";
    EXPECT_GE(button.height(), 52);

    PayButton pay({}, &screen);
    DiscountButton discount([] {}, &screen);
    EXPECT_EQ(pay.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding) << "pay always fills the width";
    EXPECT_EQ(discount.sizePolicy().horizontalPolicy(), QSizePolicy::Maximum) << "discount never does";
    EXPECT_FALSE(pay.isEnabled()) << "an empty cart passes no action";
    EXPECT_EQ(pay.buttonSize(), AppButtonSize::large);
    EXPECT_EQ(pay.variant(), AppButtonVariant::success);
    EXPECT_EQ(discount.variant(), AppButtonVariant::soft);
    for (const char* language : {"ar", "en"}) {
        QWidget holder;
        WidgetLanguage::apply(&holder, QString::fromLatin1(language));
        PayButton localPay({}, &holder);
        DiscountButton localDiscount({}, &holder);
        const bool arabic = QString(language) == "ar";
        EXPECT_EQ(localPay.text(), arabic ? QStringLiteral("دفع") : QStringLiteral("Pay"));
        EXPECT_EQ(localDiscount.text(), arabic ? QStringLiteral("خصم") : QStringLiteral("Discount"));
    }
}

TEST(KitControlsUi, CardsBadgesFieldsAndBanner) {
    QWidget screen;
    screen.resize(500, 300);
    int taps = 0;
    auto* tappable = new AppCard(
        new QLabel(QStringLiteral("Table 4")), 16, [&taps] { ++taps; }, std::nullopt, &screen);
    auto* still = new AppCard(new QLabel(QStringLiteral("Info")), 16, {}, QColor(Qt::red), &screen);
    tappable->setGeometry(0, 0, 200, 80);
    still->setGeometry(0, 100, 200, 80);
    screen.show();
    QTest::mouseClick(tappable, Qt::LeftButton, {}, QPoint(100, 40));
    QTest::mouseClick(still, Qt::LeftButton, {}, QPoint(100, 40));
    EXPECT_EQ(taps, 1);
    EXPECT_FALSE(still->isTappable());
    EXPECT_EQ(still->borderColor(), QColor(Qt::red));
    EXPECT_EQ(tappable->borderColor(), QColor::fromRgba(0xFFD9D9DE));

    struct Tone {
        SyncStatusTone tone;
        QRgb color;
        AppGlyph icon;
    };
    for (const Tone& t : {Tone{SyncStatusTone::synced, 0xFF34C759, AppGlyph::cloudCheck},
                          Tone{SyncStatusTone::offline, 0xFFFF9500, AppGlyph::cloudOff},
                          Tone{SyncStatusTone::syncing, 0xFF5AC8FA, AppGlyph::sync},
                          Tone{SyncStatusTone::failed, 0xFFFF3B30, AppGlyph::warning}}) {
        SyncStatusBadge badge(QStringLiteral("Invoice saved offline"), t.tone, &screen);
        EXPECT_EQ(badge.color().rgba(), t.color);
        EXPECT_EQ(badge.icon(), t.icon);
    }

    AppTextField field(QStringLiteral("Reason"), QStringLiteral("Why is it voided?"), &screen);
    EXPECT_EQ(field.label()->text(), "Reason");
    EXPECT_EQ(field.field()->placeholderText(), "Why is it voided?");
    EXPECT_EQ(field.field()->echoMode(), QLineEdit::Normal);

    OfflineBanner banner(QStringLiteral("Open a shift before selling"), &screen);
    EXPECT_EQ(banner.message(), "Open a shift before selling");
}

TEST(KitControlsUi, LanguageSwitcherReportsOnce) {
    QWidget screen;
    QStringList reported;
    AppLanguageSwitcher switcher(
        QLocale(QLocale::English, QLocale::UnitedStates),
        [&reported](const QLocale& locale) { reported << QLocale::languageToCode(locale.language()); },
        &screen);
    EXPECT_EQ(switcher.selectedCode(), "en");
    switcher.englishSegment()->click();
    EXPECT_TRUE(reported.isEmpty()) << "the selected segment again reports nothing";
    switcher.arabicSegment()->click();
    EXPECT_EQ(reported, QStringList{"ar"});
    EXPECT_EQ(switcher.selectedCode(), "ar");
}

TEST(KitControlsUi, RuntimeBadgeShowsTheVersionOrADash) {
    struct Case {
        const char* why;
        AppRuntimeBadge::VersionLookup lookup;
        const char* shown;
    };
    const Case cases[] = {
        {"blanks around", []() -> QCoro::Task<QString> { co_return QStringLiteral(" 1.4.2 "); }, "v1.4.2"},
        {"blank version", []() -> QCoro::Task<QString> { co_return QStringLiteral("  "); }, "v—"},
        {"failed lookup",
         []() -> QCoro::Task<QString> {
             throw std::runtime_error("no package info");
             co_return QString();
         },
         "v—"},
    };
    for (const Case& c : cases) {
        QWidget screen;
        WidgetLanguage::apply(&screen, QStringLiteral("en"));
        AppRuntimeBadge badge(c.lookup, &screen);
        EXPECT_TRUE(waitUntil([&] { return badge.versionLabel() == QString::fromUtf8(c.shown); })) << c.why;
        EXPECT_EQ(badge.country(), "Kuwait");
    }
    // Pending: a lookup that has not answered yet.
    QWidget screen;
    WidgetLanguage::apply(&screen, QStringLiteral("ar"));
    QTimer gate;
    auto* badge = new AppRuntimeBadge(
        [&gate]() -> QCoro::Task<QString> {
            gate.start(60000);
            co_await gate;
            co_return QStringLiteral("9.9.9");
        },
        &screen);
    settle();
    EXPECT_EQ(badge->versionLabel(), "v—");
    EXPECT_EQ(badge->country(), "الكويت");
    EXPECT_EQ(badge->accessibleName(), "بلد التطبيق: الكويت");
    delete badge; // gone before the answer: nothing is touched
    gate.stop();
    QWidget other;
    AppRuntimeBadge built(&other);
    EXPECT_TRUE(waitUntil([&] { return built.versionLabel() != "v—"; })) << "the built version shows";
}

// The gate's loading, error and refusal states sit inside the page frame, side navigation and all.
TEST(KitControlsUi, PermissionGateStatesInsideTheFrame) {
    KitWindow app;
    app.shell->setSignedIn(true);
    app.go(QStringLiteral("/invoices"));
    AsyncValue<bool> state = AsyncValue<bool>::loading();
    int built = 0;
    auto* gate = new EmployeePermissionGate([&state] { return state; },
                                            [&built](QWidget* parent) {
                                                ++built;
                                                return new QLabel(QStringLiteral("invoices"), parent);
                                            },
                                            app.router->currentPage());
    struct Step {
        AsyncValue<bool> value;
        const char* body;
    };
    for (const Step& step : {Step{AsyncValue<bool>::loading(), "AppLoading"},
                             Step{AsyncValue<bool>::error("store unreadable"), "AppError"},
                             Step{AsyncValue<bool>::data(false), "PermissionDenied"}}) {
        state = step.value;
        gate->reevaluate();
        auto* frame = qobject_cast<PosScaffold*>(gate->content());
        ASSERT_NE(frame, nullptr) << step.body;
        EXPECT_EQ(frame->body()->objectName(), QString::fromLatin1(step.body));
        EXPECT_TRUE(frame->sidebarWanted()) << step.body << ": the side navigation stays to leave by";
    }
    auto* denied = qobject_cast<PosScaffold*>(gate->content());
    EXPECT_NE(denied->findChild<AppCard*>(), nullptr);
    EXPECT_EQ(denied->findChild<QLabel*>("PermissionDeniedTitle")->text(),
              "You do not have permission to access this page");
    EXPECT_EQ(built, 0);
    state = AsyncValue<bool>::data(true);
    gate->reevaluate();
    EXPECT_EQ(built, 1);
}

TEST(KitControlsUi, PdfPreviewCleansTheFileNameAndSaves) {
    struct Case {
        const char* given;
        const char* clean;
    };
    for (const Case& c : {Case{"INV/2024 12", "INV_2024_12.pdf"}, Case{"../../etc/passwd", "etc_passwd.pdf"},
                          Case{"shift-7_report.PDF", "shift-7_report.PDF"}, Case{"  ", "document.pdf"},
                          Case{"فاتورة 5", "5.pdf"}, Case{".pdf", "document.pdf"}}) {
        EXPECT_EQ(PdfPreviewDialog::cleanFileName(QString::fromUtf8(c.given)), QString::fromUtf8(c.clean))
            << c.given;
    }

    QByteArray pdf;
    {
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        QPainter painter(&writer);
        painter.drawText(100, 100, QStringLiteral("Receipt 17"));
        writer.newPage();
        painter.drawText(100, 100, QStringLiteral("page 2"));
    }
    KitWindow app;
    auto* preview =
        new PdfPreviewDialog(app.router, pdf, QStringLiteral("Receipt"), QStringLiteral("receipt 17"));
    bool closed = false;
    auto waiting = [&]() -> QCoro::Task<> {
        co_await presentOverlay(preview);
        closed = true;
    };
    auto task = waiting();
    settle();
    EXPECT_EQ(preview->geometry(), app.window.rect()) << "full screen";
    EXPECT_EQ(preview->pageCount(), 2);
    EXPECT_EQ(preview->fileName(), "receipt_17.pdf");
    QTemporaryDir folder;
    const QString path = folder.filePath(preview->fileName());
    ASSERT_TRUE(preview->saveTo(path));
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), pdf);
    EXPECT_FALSE(preview->saveTo(folder.filePath("missing/folder/x.pdf"))) << "a failed write is reported";
    preview->findChild<AppButton*>("PdfPreviewClose")->click();
    EXPECT_TRUE(waitUntil([&] { return closed; }));
}

// A drop-down list and a slider in a scrolling column leave the wheel to the column: turned over
// them, it scrolls the column and their values stay, nor does it give them the focus; one that a
// tap is working (it has the focus) still takes it.
TEST(KitControlsUi, ControlsInAScrollingColumnLeaveTheWheelToIt) {
    QWidget window;
    window.resize(400, 300);
    auto* layout = new QVBoxLayout(&window);
    QVBoxLayout* column = nullptr;
    QScrollArea* scroll = PageParts::scrollingColumn(&window, &column);
    layout->addWidget(scroll);
    auto* list = new QComboBox;
    list->addItems({QStringLiteral("Count"), QStringLiteral("Adjustment"), QStringLiteral("Waste")});
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setRange(0, 10);
    slider->setValue(5);
    column->addWidget(list);
    column->addWidget(slider);
    column->addSpacing(1200);
    PageParts::leaveWheelToPage(list);
    PageParts::leaveWheelToPage(slider);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QScrollBar* bar = scroll->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    for (QWidget* control : std::initializer_list<QWidget*>{list, slider}) {
        SCOPED_TRACE(control->metaObject()->className());
        bar->setValue(0);
        tpos::testing::turnWheelOver(control);
        EXPECT_GT(bar->value(), 0) << "the column scrolls";
        EXPECT_EQ(list->currentIndex(), 0);
        EXPECT_EQ(slider->value(), 5);
        EXPECT_FALSE(control->hasFocus()) << "the wheel gives no focus";
    }
    list->setFocus();
    ASSERT_TRUE(list->hasFocus());
    bar->setValue(0);
    tpos::testing::turnWheelOver(list);
    EXPECT_EQ(list->currentIndex(), 1) << "the list a tap is working takes the wheel";
}
