#include "shared/ui/theme/app_theme.h"

#include "shared/ui/theme/app_colors.h"
#include "support/async_test.h"
#include "support/root_view_support.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <variant>

using namespace tpos;

namespace {
QImage drawn(QWidget* widget) {
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The columns where two pictures of the same size differ, as first and last.
std::pair<int, int> differingColumns(const QImage& a, const QImage& b) {
    int first = -1;
    int last = -1;
    for (int x = 0; x < a.width(); ++x) {
        for (int y = 0; y < a.height(); ++y) {
            if (a.pixel(x, y) == b.pixel(x, y)) continue;
            if (first < 0) first = x;
            last = x;
            break;
        }
    }
    return {first, last};
}
} // namespace

// Every drop-down of the program, through the theme alone: its text on the start side of the
// reading direction and popup rows of touch height.
TEST(AppThemeUi, DropDownsFollowTheReadingDirectionAndHaveTouchRows) {
    const ScopedAppTheme theme;
    for (const Qt::LayoutDirection direction : {Qt::RightToLeft, Qt::LeftToRight}) {
        QWidget page;
        page.setLayoutDirection(direction);
        page.resize(480, 200);
        auto* layout = new QVBoxLayout(&page);
        auto* combo = new QComboBox(&page);
        combo->addItems(
            {QStringLiteral("فواتير العملاء"), QStringLiteral("Kitchen"), QStringLiteral("Both")});
        layout->addWidget(combo);
        layout->addStretch(1);
        page.show();
        ASSERT_TRUE(waitUntil([&] { return combo->isVisible() && combo->width() > 400; }));

        const QImage withText = drawn(combo);
        combo->setCurrentIndex(-1);
        const QImage withoutText = drawn(combo);
        const auto [first, last] = differingColumns(withText, withoutText);
        ASSERT_GE(first, 0) << "the current text is drawn";
        if (direction == Qt::RightToLeft) {
            EXPECT_GT(first, combo->width() / 2) << "on the right in Arabic";
        } else {
            EXPECT_LT(last, combo->width() / 2) << "on the left in English";
        }

        combo->setCurrentIndex(0);
        combo->showPopup();
        QAbstractItemView* view = combo->view();
        ASSERT_TRUE(waitUntil([&] { return view->isVisible(); }));
        for (int row = 0; row < combo->count(); ++row) {
            EXPECT_GE(view->visualRect(view->model()->index(row, 0)).height(), 44) << "row " << row;
        }
        EXPECT_EQ(view->layoutDirection(), direction);
        combo->hidePopup();
    }
}

// The drop-down's arrow stands on the field's own background: no separator line beside it, on the
// right in English and on the left in Arabic.
TEST(AppThemeUi, DropDownsDrawNoLineBesideTheArrow) {
    const ScopedAppTheme theme;
    for (const Qt::LayoutDirection direction : {Qt::RightToLeft, Qt::LeftToRight}) {
        QWidget page;
        page.setLayoutDirection(direction);
        page.resize(360, 120);
        auto* layout = new QVBoxLayout(&page);
        auto* combo = new QComboBox(&page);
        combo->setMinimumHeight(48);
        combo->addItems({QStringLiteral("HTTPS"), QStringLiteral("HTTP")});
        layout->addWidget(combo);
        layout->addStretch(1);
        page.show();
        ASSERT_TRUE(waitUntil([&] { return combo->isVisible() && combo->width() > 300; }));
        const QImage image = drawn(combo);
        const QColor fill = image.pixelColor(image.width() / 2, image.height() / 2);
        // The arrow's side: the last 60 pixels inside the frame.
        const int inset = 4;
        const int from = direction == Qt::RightToLeft ? inset : image.width() - 60;
        const int to = direction == Qt::RightToLeft ? 60 : image.width() - inset;
        const int top = inset;
        const int bottom = image.height() - inset;
        int arrow = 0;
        for (int x = from; x < to; ++x) {
            int marked = 0;
            for (int y = top; y < bottom; ++y) {
                const QColor pixel = image.pixelColor(x, y);
                if (std::abs(pixel.lightness() - fill.lightness()) > 12) ++marked;
            }
            arrow += marked;
            EXPECT_LT(marked, (bottom - top) / 2)
                << "a line down column " << x << (direction == Qt::RightToLeft ? " (Arabic)" : " (English)");
        }
        EXPECT_GT(arrow, 20) << "the arrow is drawn"
                             << (direction == Qt::RightToLeft ? " (Arabic)" : " (English)");
    }
}

// A page names a look and the theme's style sheet draws it: the role's size and weight, a weight or
// a tone given beside the role winning over the role's own, and a look given to a widget already
// on screen taking effect at once.
TEST(AppThemeUi, NamedLooksGiveTheirSizeWeightAndColour) {
    const ScopedAppTheme theme;
    using Role = AppTheme::TextRole;
    using Weight = AppTheme::Weight;
    using Tone = AppTheme::Tone;
    struct Case {
        const char* name;
        std::optional<Role> role;
        std::optional<Weight> weight;
        std::optional<Tone> tone;
        int pixelSize;
        int fontWeight;
        QRgb colour;
    };
    const Case cases[] = {
        {"a title", Role::title, {}, {}, 18, 800, AppColors::onSurface},
        {"a caption", Role::caption, {}, {}, 12, 400, AppColors::onSurface},
        {"a bold caption", Role::caption, Weight::bold, {}, 12, 700, AppColors::onSurface},
        {"a title of regular weight", Role::titleSmall, Weight::regular, {}, 16, 400, AppColors::onSurface},
        {"a weight alone", {}, Weight::semibold, {}, 14, 600, AppColors::onSurface},
        {"a tone alone", {}, {}, Tone::secondary, 14, 400, AppColors::secondaryText},
        {"a muted caption", Role::caption, {}, Tone::muted, 12, 400, AppColors::tertiaryText},
        {"an error in heavy type", Role::bodySmall, Weight::heavy, Tone::error, 13, 800, AppColors::error},
    };
    for (const bool shownFirst : {false, true}) {
        for (const Case& c : cases) {
            QWidget page;
            auto* layout = new QVBoxLayout(&page);
            auto* label = new QLabel(QStringLiteral("1.250 KWD"), &page);
            layout->addWidget(label);
            if (shownFirst) {
                page.show();
                ASSERT_TRUE(waitUntil([&] { return label->isVisible(); }));
            }
            if (c.role && c.weight)
                AppTheme::setTextRole(label, *c.role, *c.weight);
            else if (c.role)
                AppTheme::setTextRole(label, *c.role);
            else if (c.weight)
                AppTheme::setWeight(label, *c.weight);
            if (c.tone) AppTheme::setTone(label, *c.tone);
            if (!shownFirst) page.show();
            label->ensurePolished();
            const std::string what = std::string(c.name) + (shownFirst ? " (given on screen)" : "");
            EXPECT_EQ(label->font().pixelSize(), c.pixelSize) << what;
            EXPECT_EQ(label->font().weight(), c.fontWeight) << what;
            EXPECT_EQ(label->palette().color(QPalette::WindowText).rgb(), QColor::fromRgb(c.colour).rgb())
                << what;
        }
    }
}

// What a page paints itself takes the same sizes, weights and colours as the named looks.
TEST(AppTheme, PaintedTextTakesTheRolesSizeAndWeight) {
    QFont base(QStringLiteral("Noto Sans Arabic"));
    base.setPixelSize(14);
    const QFont caption = AppTheme::font(AppTheme::TextRole::caption, AppTheme::Weight::bold, base);
    EXPECT_EQ(caption.pixelSize(), 12);
    EXPECT_EQ(caption.weight(), QFont::Bold);
    EXPECT_EQ(caption.family(), base.family());
    const QFont title = AppTheme::font(AppTheme::TextRole::title, base);
    EXPECT_EQ(title.pixelSize(), AppTheme::pixelSize(AppTheme::TextRole::title));
    EXPECT_EQ(title.weight(), 800);
    EXPECT_EQ(AppTheme::color(AppTheme::Tone::successText).rgb(),
              QColor::fromRgb(AppColors::successText).rgb());
}

// A component's own style sheet names the theme's colours: each name is read whole (a name that
// begins with another one is not taken for it), a see-through colour keeps its alpha, and a name the
// theme does not hold stays as written.
TEST(AppTheme, ComponentSheetsNameTheThemesColours) {
    EXPECT_EQ(AppTheme::sheet(QStringLiteral("border: 1px solid $primaryOutline; color: $primary;")),
              QStringLiteral("border: 1px solid %1; color: %2;")
                  .arg(hex(AppColors::primaryOutline), hex(AppColors::primary)));
    EXPECT_EQ(AppTheme::sheet(QStringLiteral("background: $onNoteContainer $noteContainer")),
              QStringLiteral("background: %1 %2")
                  .arg(hex(AppColors::onNoteContainer), hex(AppColors::noteContainer)));
    EXPECT_EQ(AppTheme::sheet(QStringLiteral("color: $nothing;")), QStringLiteral("color: $nothing;"));
    // A colour with an alpha of its own keeps it, where an opaque one is written without.
    EXPECT_EQ(AppTheme::sheet(QStringLiteral("background: $pressedShade;")),
              QStringLiteral("background: %1;")
                  .arg(QColor::fromRgba(AppColors::pressedShade).name(QColor::HexArgb)));
}

// A choice card shows whether it is the picked one, and changes when the cashier picks another.
TEST(AppThemeUi, ChoiceSurfaceShowsTheSelection) {
    const ScopedAppTheme theme;
    QWidget page;
    page.resize(200, 120);
    auto* layout = new QVBoxLayout(&page);
    auto* card = new QFrame(&page);
    card->setMinimumSize(160, 80);
    layout->addWidget(card);
    AppTheme::setSurface(card, AppTheme::Surface::choice);
    page.show();
    ASSERT_TRUE(waitUntil([&] { return card->isVisible(); }));
    const auto middle = [card] {
        return drawn(card).pixelColor(card->width() / 2, card->height() / 2).rgb();
    };
    EXPECT_EQ(middle(), QColor::fromRgb(AppColors::surface).rgb());
    AppTheme::setSelected(card, true);
    EXPECT_EQ(middle(), QColor::fromRgb(AppColors::primaryContainer).rgb());
    AppTheme::setSelected(card, false);
    EXPECT_EQ(middle(), QColor::fromRgb(AppColors::surface).rgb());
}

// Shapes and surfaces named by a page take their fill from the theme, and a shape's fill holds over
// its type's own rule (a disabled or a blue filled button) as a widget's own sheet would. Shapes that
// follow the widget's tone draw in it, and a state change (checked, picked, enabled) redraws at once.
TEST(AppThemeUi, ShapesDrawTheirFillInTheirToneAndState) {
    const ScopedAppTheme theme;
    using Shape = AppTheme::Shape;
    using Surface = AppTheme::Surface;
    using Tone = AppTheme::Tone;
    const auto seeThrough = [](QRgb rgb, int alpha) {
        QColor over = QColor::fromRgb(rgb);
        QColor base = Qt::white;
        return QColor::fromRgbF(base.redF() + (over.redF() - base.redF()) * alpha / 255.0,
                                base.greenF() + (over.greenF() - base.greenF()) * alpha / 255.0,
                                base.blueF() + (over.blueF() - base.blueF()) * alpha / 255.0)
            .rgb();
    };
    struct Case {
        const char* name;
        std::function<QWidget*(QWidget*)> make;
        // Changes the state after the first look; nothing when empty.
        std::function<void(QWidget*)> change;
        QRgb before;
        QRgb after;
    };
    const auto button = [](Shape shape, std::optional<Tone> tone, bool checkable) {
        return [=](QWidget* parent) -> QWidget* {
            auto* b = new QPushButton(QString(), parent);
            b->setCheckable(checkable);
            AppTheme::setShape(b, shape);
            if (tone) AppTheme::setTone(b, *tone);
            return b;
        };
    };
    const Case cases[] = {
        {"a filter chip, then checked", button(Shape::filterChip, Tone::error, true),
         [](QWidget* w) { static_cast<QPushButton*>(w)->setChecked(true); }, AppColors::surface,
         AppColors::error},
        {"a kind to switch to, then picked", button(Shape::toggleChip, Tone::amber, true),
         [](QWidget* w) { AppTheme::setSelected(w, true); }, AppColors::subtleSurface,
         AppColors::amberOutline},
        {"a table to pick, then checked", button(Shape::pickChip, {}, true),
         [](QWidget* w) { static_cast<QPushButton*>(w)->setChecked(true); }, AppColors::subtleSurface,
         AppColors::success},
        {"the step that completes an order, then disabled", button(Shape::goButton, {}, false),
         [](QWidget* w) { w->setEnabled(false); }, AppColors::success, seeThrough(AppColors::success, 115)},
        {"a row of a list, not the blue of a button, also disabled", button(Shape::listRow, {}, false),
         [](QWidget* w) { w->setEnabled(false); }, AppColors::surface, AppColors::surface},
        {"a state to tap in its tone, faintly",
         button(Shape::tintedPill, Tone::accent, false),
         {},
         seeThrough(AppColors::accentBlue, 30),
         0},
        {"an invoice's state in its tone, then another state",
         [](QWidget* parent) -> QWidget* {
             auto* label = new QLabel(parent);
             AppTheme::setShape(label, Shape::statusBadge);
             AppTheme::setTone(label, Tone::success);
             return label;
         },
         [](QWidget* w) { AppTheme::setTone(w, Tone::error); }, AppColors::success, AppColors::error},
        {"a state told under the figures, faintly in its tone",
         [](QWidget* parent) -> QWidget* {
             auto* band = new QFrame(parent);
             AppTheme::setSurface(band, Surface::tintedBand);
             AppTheme::setTone(band, Tone::warning);
             return band;
         },
         [](QWidget* w) { AppTheme::setTone(w, Tone::success); }, seeThrough(AppColors::warning, 30),
         seeThrough(AppColors::success, 30)},
        {"a card of figures",
         [](QWidget* parent) -> QWidget* {
             auto* card = new QFrame(parent);
             AppTheme::setSurface(card, Surface::card);
             return card;
         },
         {},
         AppColors::surface,
         0},
    };
    for (const Case& c : cases) {
        QWidget page;
        page.resize(240, 120);
        auto* layout = new QVBoxLayout(&page);
        QWidget* widget = c.make(&page);
        widget->setMinimumSize(200, 60);
        layout->addWidget(widget);
        page.show();
        ASSERT_TRUE(waitUntil([&] { return widget->isVisible(); })) << c.name;
        const auto middle = [widget] {
            return drawn(widget).pixelColor(widget->width() / 2, widget->height() / 2).rgb();
        };
        // Blending by the painter may round a see-through fill by one step.
        const auto near = [](QRgb a, QRgb b) {
            return std::abs(qRed(a) - qRed(b)) <= 1 && std::abs(qGreen(a) - qGreen(b)) <= 1 &&
                   std::abs(qBlue(a) - qBlue(b)) <= 1;
        };
        EXPECT_PRED2(near, middle(), c.before) << c.name;
        if (!c.change) continue;
        c.change(widget);
        EXPECT_PRED2(near, middle(), c.after) << c.name << " (after the change)";
    }
}

// A tone may be see-through: the text on a coloured fill takes the fill through it.
TEST(AppThemeUi, SeeThroughToneKeepsItsAlpha) {
    const ScopedAppTheme theme;
    QLabel label(QStringLiteral("x"));
    AppTheme::setTone(&label, AppTheme::Tone::onPrimaryFaint);
    label.ensurePolished();
    const QColor colour = label.palette().color(QPalette::WindowText);
    EXPECT_EQ(colour.rgb(), QColor(Qt::white).rgb());
    EXPECT_NEAR(colour.alphaF(), 0.85, 0.01);
    EXPECT_NEAR(AppTheme::color(AppTheme::Tone::onPrimaryFaint).alphaF(), 0.85, 0.01);
}

namespace {
// A fill of `rgb` at `alpha` over white, as the theme's tinted surfaces show on a white card.
QRgb overWhite(QRgb rgb, double alpha) {
    const auto channel = [alpha](int value) { return qRound(value * alpha + 255 * (1 - alpha)); };
    return qRgb(channel(qRed(rgb)), channel(qGreen(rgb)), channel(qBlue(rgb)));
}

bool nearlyEqual(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) <= 1 && std::abs(qGreen(a) - qGreen(b)) <= 1 &&
           std::abs(qBlue(a) - qBlue(b)) <= 1;
}
} // namespace

// A toned mark takes its fill from the widget's own tone, at the mark's strength, and follows the
// tone when the page changes it (a shift's dot when the shift opens).
TEST(AppThemeUi, TonedMarksFillInTheWidgetsTone) {
    const ScopedAppTheme theme;
    using Surface = AppTheme::Surface;
    using Shape = AppTheme::Shape;
    using Tone = AppTheme::Tone;
    struct Case {
        const char* name;
        std::variant<Surface, Shape> look;
        Tone tone;
        QRgb fill;
    };
    const Case cases[] = {
        {"a state's dot", Surface::toneDot, Tone::info, AppColors::inversePrimary},
        {"a state's dot, closed", Surface::toneDot, Tone::onPrimary, AppColors::surface},
        {"a figure's mark", Surface::toneMark, Tone::success,
         QColor::fromRgb(AppColors::success).lighter(185).rgb()},
        {"a glyph's circle", Surface::toneCircle, Tone::warning, overWhite(AppColors::warning, 36 / 255.0)},
        {"a state beside a heading", Shape::statePill, Tone::success, overWhite(AppColors::success, 0.12)},
    };
    for (const Case& c : cases) {
        QWidget page;
        page.resize(120, 120);
        auto* layout = new QVBoxLayout(&page);
        auto* mark = new QLabel(&page);
        layout->addWidget(mark, 0, Qt::AlignCenter);
        if (const auto* surface = std::get_if<Surface>(&c.look))
            AppTheme::setSurface(mark, *surface);
        else
            AppTheme::setShape(mark, std::get<Shape>(c.look));
        AppTheme::setTone(mark, c.tone);
        AppTheme::setRound(mark, 48);
        page.show();
        ASSERT_TRUE(waitUntil([&] { return mark->isVisible(); }));
        const auto middle = [mark] { return drawn(mark).pixel(mark->width() / 2, mark->height() / 2); };
        EXPECT_TRUE(nearlyEqual(middle(), c.fill)) << c.name << ": " << QColor(middle()).name().toStdString()
                                                   << " instead of " << QColor(c.fill).name().toStdString();
        // The same surface in another tone changes its fill on screen.
        AppTheme::setTone(mark, Tone::primary);
        EXPECT_FALSE(nearlyEqual(middle(), c.fill)) << c.name << " kept its fill in another tone";
    }
}

// A round surface is a circle of the diameter the page gives: filled in the middle, its corners
// left to what lies behind.
TEST(AppThemeUi, RoundSurfacesAreCirclesOfTheirDiameter) {
    const ScopedAppTheme theme;
    for (const int diameter : {12, 48, 56}) {
        QWidget page;
        page.resize(100, 100);
        auto* layout = new QVBoxLayout(&page);
        auto* avatar = new QLabel(&page);
        layout->addWidget(avatar, 0, Qt::AlignCenter);
        AppTheme::setSurface(avatar, AppTheme::Surface::avatar);
        AppTheme::setRound(avatar, diameter);
        page.show();
        ASSERT_TRUE(waitUntil([&] { return avatar->isVisible(); }));
        EXPECT_EQ(avatar->size(), QSize(diameter, diameter));
        const QImage image = drawn(avatar);
        const QRgb fill = QColor::fromRgb(AppColors::primaryContainer).rgb();
        EXPECT_EQ(image.pixel(diameter / 2, diameter / 2), fill) << diameter;
        EXPECT_EQ(image.pixel(diameter / 2, 1), fill) << diameter << " (the top of the circle)";
        EXPECT_EQ(image.pixel(0, 0), qRgb(255, 255, 255)) << diameter << " (a corner)";
        EXPECT_EQ(image.pixel(diameter - 1, diameter - 1), qRgb(255, 255, 255)) << diameter << " (a corner)";
    }
}

// Chips and PIN boxes show their state in their fill: a chip when it is checked, a PIN box while it
// holds a digit, each turning back when the state goes.
TEST(AppThemeUi, ChipsAndPinBoxesShowTheirState) {
    const ScopedAppTheme theme;
    using Shape = AppTheme::Shape;
    struct Case {
        const char* name;
        Shape shape;
        QRgb off;
        QRgb on;
    };
    const Case cases[] = {
        {"a staff filter or role", Shape::staffChip, AppColors::surface, AppColors::primary},
        {"an amount to take", Shape::amountChip, AppColors::surface, AppColors::primary},
        {"a kitchen category", Shape::categoryChip, AppColors::surface, AppColors::primaryContainer},
        {"a PIN box", Shape::pinBox, AppColors::background, AppColors::primaryContainer},
    };
    for (const Case& c : cases) {
        QWidget page;
        page.resize(200, 100);
        auto* layout = new QVBoxLayout(&page);
        QWidget* shape = nullptr;
        std::function<void(bool)> set;
        if (c.shape == Shape::pinBox) {
            auto* box = new QLabel(&page);
            box->setFixedSize(52, 52);
            shape = box;
            set = [box](bool on) { AppTheme::setSelected(box, on); };
        } else {
            auto* chip = new QPushButton(&page);
            chip->setCheckable(true);
            shape = chip;
            set = [chip](bool on) { chip->setChecked(on); };
        }
        layout->addWidget(shape, 0, Qt::AlignCenter);
        AppTheme::setShape(shape, c.shape);
        page.show();
        ASSERT_TRUE(waitUntil([&] { return shape->isVisible(); }));
        const auto middle = [shape] { return drawn(shape).pixel(shape->width() / 2, shape->height() / 2); };
        EXPECT_EQ(middle(), QColor::fromRgb(c.off).rgb()) << c.name;
        set(true);
        EXPECT_EQ(middle(), QColor::fromRgb(c.on).rgb()) << c.name << " (on)";
        set(false);
        EXPECT_EQ(middle(), QColor::fromRgb(c.off).rgb()) << c.name << " (off again)";
    }
}

// What a page paints itself (a list's cards and rows, a switch) takes the same colour as the widgets of
// the same role beside it: a painted card's frame is a styled card's frame, a hovered row's grey is a
// subtle panel's, and so on.
TEST(AppThemeUi, PaintedColoursMatchTheStyledWidgetsOfTheirRole) {
    const ScopedAppTheme theme;
    using Paint = AppTheme::Paint;
    using Surface = AppTheme::Surface;
    enum class Spot { middle, topEdge };
    struct Case {
        const char* name;
        Paint paint;
        std::function<QWidget*(QWidget*)> make;
        Spot spot;
    };
    const auto surface = [](Surface look, bool selected) {
        return [=](QWidget* parent) -> QWidget* {
            auto* frame = new QFrame(parent);
            AppTheme::setSurface(frame, look);
            if (selected) AppTheme::setSelected(frame, true);
            return frame;
        };
    };
    const Case cases[] = {
        {"card fill", Paint::surface, surface(Surface::card, false), Spot::middle},
        {"card frame", Paint::outline, surface(Surface::card, false), Spot::topEdge},
        {"panel frame", Paint::separator, surface(Surface::panel, false), Spot::topEdge},
        {"subtle panel fill", Paint::subtleSurface, surface(Surface::subtlePanel, false), Spot::middle},
        {"page", Paint::page, surface(Surface::page, false), Spot::middle},
        {"picked choice", Paint::primaryContainer, surface(Surface::choice, true), Spot::middle},
        {"disabled button", Paint::disabledFill,
         [](QWidget* parent) -> QWidget* {
             auto* button = new QPushButton(QString(), parent);
             button->setEnabled(false);
             return button;
         },
         Spot::middle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget page;
        page.resize(220, 140);
        auto* layout = new QVBoxLayout(&page);
        QWidget* widget = c.make(&page);
        widget->setMinimumSize(180, 100);
        layout->addWidget(widget);
        page.show();
        ASSERT_TRUE(waitUntil([widget] { return widget->isVisible(); }));
        const QImage picture = drawn(widget);
        const QPoint spot = c.spot == Spot::middle ? QPoint(widget->width() / 2, widget->height() / 2)
                                                   : QPoint(widget->width() / 2, 0);
        EXPECT_EQ(QColor(picture.pixel(spot)).name(), AppTheme::color(c.paint).name());
    }
}

// A scroll area built by hand inside a white panel, card or sheet shows the surface it stands on: Qt
// fills its viewport and its contents with the window's grey unless the theme says otherwise. A
// container or contents given a surface of their own keep it.
TEST(AppThemeUi, ScrollAreasShowTheSurfaceTheyStandOn) {
    const ScopedAppTheme theme;
    using Surface = AppTheme::Surface;
    struct Case {
        const char* name;
        Surface container;
        bool fillsViewport;                 // widgetResizable: the contents cover the viewport
        std::optional<Surface> contentsOwn; // a surface the contents name themselves
        QRgb expected;
    };
    const Case cases[] = {
        {"a white panel", Surface::panel, true, {}, AppColors::surface},
        {"a card", Surface::card, true, {}, AppColors::surface},
        {"a subtle panel shows its own lightest grey",
         Surface::subtlePanel,
         true,
         {},
         AppColors::subtleSurface},
        {"contents shorter than the viewport", Surface::panel, false, {}, AppColors::surface},
        {"contents that name the page's grey keep it", Surface::panel, true, Surface::page,
         AppColors::background},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget page;
        AppTheme::setSurface(&page, Surface::page);
        page.resize(320, 260);
        auto* pageLayout = new QVBoxLayout(&page);
        auto* container = new QFrame(&page);
        AppTheme::setSurface(container, c.container);
        pageLayout->addWidget(container);
        auto* inside = new QVBoxLayout(container);
        inside->setContentsMargins(16, 16, 16, 16);
        auto* scroll = new QScrollArea(container);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(c.fillsViewport);
        auto* contents = new QWidget(scroll);
        if (c.contentsOwn) AppTheme::setSurface(contents, *c.contentsOwn);
        auto* column = new QVBoxLayout(contents);
        column->addWidget(new QLabel(QStringLiteral("2× Latte"), contents));
        if (c.fillsViewport) column->addStretch(1);
        scroll->setWidget(contents);
        inside->addWidget(scroll);
        page.show();
        ASSERT_TRUE(waitUntil([&] { return scroll->isVisible() && scroll->viewport()->height() > 120; }));
        QImage picture(page.size(), QImage::Format_ARGB32);
        picture.fill(Qt::magenta);
        page.render(&picture);
        // Low in the scroll area, below the one label: nothing but the fill is drawn there.
        const QPoint spot = scroll->mapTo(&page, QPoint(scroll->width() / 2, scroll->height() - 12));
        EXPECT_EQ(QColor(picture.pixel(spot)).name(), QColor::fromRgb(c.expected).name());
    }
}

// A look's variant is a state of it: a cart line takes a grey frame once the kitchen has it, and a
// summary's tile the blue fill when it is the figure the summary is about; each turns back when the
// state goes.
TEST(AppThemeUi, StatesChangeTheLookTheyBelongTo) {
    const ScopedAppTheme theme;
    using Surface = AppTheme::Surface;
    enum class Spot { middle, topEdge };
    struct Case {
        const char* name;
        Surface surface;
        std::function<void(QWidget*, bool)> set;
        Spot spot;
        QRgb off;
        QRgb on;
    };
    const Case cases[] = {
        {"a cart line, then sent to the kitchen", Surface::cartLine,
         [](QWidget* w, bool on) {
             AppTheme::setState(w, on ? AppTheme::State::sent : AppTheme::State::current);
         },
         Spot::topEdge, AppColors::separator, AppColors::disabledBackground},
        {"a summary's tile, then the one it is about", Surface::metricTile,
         [](QWidget* w, bool on) { AppTheme::setSelected(w, on); }, Spot::middle, AppColors::surface,
         AppColors::primary},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget page;
        page.resize(240, 120);
        auto* layout = new QVBoxLayout(&page);
        auto* frame = new QFrame(&page);
        frame->setMinimumSize(200, 60);
        layout->addWidget(frame);
        AppTheme::setSurface(frame, c.surface);
        page.show();
        ASSERT_TRUE(waitUntil([frame] { return frame->isVisible(); }));
        const auto spot = [&] {
            const QPoint at = c.spot == Spot::middle ? QPoint(frame->width() / 2, frame->height() / 2)
                                                     : QPoint(frame->width() / 2, 0);
            return QColor(drawn(frame).pixel(at)).name();
        };
        EXPECT_EQ(spot(), QColor::fromRgb(c.off).name());
        c.set(frame, true);
        EXPECT_EQ(spot(), QColor::fromRgb(c.on).name()) << "(on)";
        c.set(frame, false);
        EXPECT_EQ(spot(), QColor::fromRgb(c.off).name()) << "(off again)";
    }
}
