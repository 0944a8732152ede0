#include "shared/ui/theme/app_theme.h"

#include "shared/ui/theme/app_colors.h"
#include "shared/ui/theme/app_fonts.h"
#include "shared/ui/theme/app_theme_rules.h"

#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QHash>
#include <QPainter>
#include <QProxyStyle>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include <iterator>

namespace tpos {

namespace {
// Fusion, with a drop-down's current text on the start side of its own layout direction. The style
// sheet draws that text "left" on a painter that carries the application's direction, not the
// widget's, so an Arabic drop-down would show it on the left.
class AppStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawItemText(QPainter* painter, const QRect& rect, int alignment, const QPalette& palette,
                      bool enabled, const QString& text, QPalette::ColorRole textRole) const override {
        if (const auto* combo = dynamic_cast<const QComboBox*>(painter->device()))
            alignment = QStyle::visualAlignment(combo->layoutDirection(), Qt::Alignment(alignment));
        QProxyStyle::drawItemText(painter, rect, alignment, palette, enabled, text, textRole);
    }
};

// The named looks, each written once: the style sheet's rules and the fonts and colours of what a
// page paints both come from these tables.
struct ThemeTextRoleLook {
    AppTheme::TextRole role;
    const char* name;
    int pixelSize;
    int weight;
};
constexpr ThemeTextRoleLook themeTextRoles[] = {
    {AppTheme::TextRole::displayLarge, "displayLarge", 30, 800},
    {AppTheme::TextRole::display, "display", 28, 800},
    {AppTheme::TextRole::headlineLarge, "headlineLarge", 26, 800},
    {AppTheme::TextRole::headline, "headline", 24, 800},
    {AppTheme::TextRole::headlineSmall, "headlineSmall", 22, 800},
    {AppTheme::TextRole::titleLarge, "titleLarge", 20, 800},
    {AppTheme::TextRole::sheetTitle, "sheetTitle", 19, 800},
    {AppTheme::TextRole::title, "title", 18, 800},
    {AppTheme::TextRole::titleMedium, "titleMedium", 17, 800},
    {AppTheme::TextRole::titleSmall, "titleSmall", 16, 800},
    {AppTheme::TextRole::bodyLarge, "bodyLarge", 15, 400},
    {AppTheme::TextRole::body, "body", 14, 400},
    {AppTheme::TextRole::bodySmall, "bodySmall", 13, 400},
    {AppTheme::TextRole::caption, "caption", 12, 400},
    {AppTheme::TextRole::overline, "overline", 11, 400},
    // The screen kit's own sizes.
    {AppTheme::TextRole::amountEntry, "amountEntry", 40, 800},
    {AppTheme::TextRole::markGlyph, "markGlyph", 32, 800},
    {AppTheme::TextRole::tiny, "tiny", 10, 400},
    {AppTheme::TextRole::railLabel, "railLabel", 9, 400},
};

struct ThemeWeightLook {
    AppTheme::Weight weight;
    const char* name;
    int value;
};
constexpr ThemeWeightLook themeWeights[] = {
    {AppTheme::Weight::regular, "regular", 400},   {AppTheme::Weight::medium, "medium", 500},
    {AppTheme::Weight::semibold, "semibold", 600}, {AppTheme::Weight::bold, "bold", 700},
    {AppTheme::Weight::heavy, "heavy", 800},       {AppTheme::Weight::black, "black", 900},
};

struct ThemeToneLook {
    AppTheme::Tone tone;
    const char* name;
    QRgb rgb;
    double alpha = 1.0;
};
const ThemeToneLook themeTones[] = {
    {AppTheme::Tone::onSurface, "onSurface", AppColors::onSurface},
    {AppTheme::Tone::strong, "strong", AppColors::strongText},
    {AppTheme::Tone::secondary, "secondary", AppColors::secondaryText},
    {AppTheme::Tone::muted, "muted", AppColors::tertiaryText},
    {AppTheme::Tone::primary, "primary", AppColors::primary},
    {AppTheme::Tone::primaryDark, "primaryDark", AppColors::primaryDark},
    {AppTheme::Tone::info, "info", AppColors::inversePrimary},
    {AppTheme::Tone::secondaryAccent, "secondaryAccent", AppColors::secondary},
    {AppTheme::Tone::tertiaryAccent, "tertiaryAccent", AppColors::tertiary},
    {AppTheme::Tone::onPrimary, "onPrimary", AppColors::onPrimary},
    {AppTheme::Tone::success, "success", AppColors::success},
    {AppTheme::Tone::successText, "successText", AppColors::successText},
    {AppTheme::Tone::warning, "warning", AppColors::warning},
    {AppTheme::Tone::error, "error", AppColors::error},
    {AppTheme::Tone::changed, "changed", AppColors::changed},
    {AppTheme::Tone::onErrorContainer, "onErrorContainer",
     QColor::fromRgb(AppColors::error).darker(130).rgb()},
    {AppTheme::Tone::onWarningContainer, "onWarningContainer",
     QColor::fromRgb(AppColors::warning).darker(150).rgb()},
    {AppTheme::Tone::primaryDeep, "primaryDeep", AppColors::primaryDeep},
    {AppTheme::Tone::accent, "accent", AppColors::accentBlue},
    {AppTheme::Tone::amber, "amber", AppColors::amberOutline},
    {AppTheme::Tone::neutral, "neutral", AppColors::teal},
    {AppTheme::Tone::onPrimaryFaint, "onPrimaryFaint", AppColors::onPrimary, 0.85},
    // The screen kit's own tones.
    {AppTheme::Tone::errorDeep, "errorDeep", AppColors::errorDeep},
    {AppTheme::Tone::successDeep, "successDeep", AppColors::successDeep},
    {AppTheme::Tone::warningDeep, "warningDeep", AppColors::warningDeep},
    {AppTheme::Tone::graphite, "graphite", AppColors::graphite},
    // Glyphs of the staff, shift, settings and back-office pages.
    {AppTheme::Tone::faint, "faint", AppColors::faintGlyph},
    {AppTheme::Tone::onPrimaryWarning, "onPrimaryWarning", AppColors::amber},
};

struct ThemeSurfaceLook {
    AppTheme::Surface surface;
    const char* name;
};
constexpr ThemeSurfaceLook themeSurfaces[] = {
    // General.
    {AppTheme::Surface::page, "page"},
    {AppTheme::Surface::panel, "panel"},
    {AppTheme::Surface::subtlePanel, "subtlePanel"},
    {AppTheme::Surface::inset, "inset"},
    {AppTheme::Surface::transparent, "transparent"},
    {AppTheme::Surface::divider, "divider"},
    {AppTheme::Surface::hairline, "hairline"},
    {AppTheme::Surface::choice, "choice"},
    {AppTheme::Surface::primaryChip, "primaryChip"},
    {AppTheme::Surface::errorNotice, "errorNotice"},
    {AppTheme::Surface::warningNotice, "warningNotice"},
    {AppTheme::Surface::card, "card"},
    {AppTheme::Surface::primaryNotice, "primaryNotice"},
    {AppTheme::Surface::plain, "plain"},
    {AppTheme::Surface::hero, "hero"},
    {AppTheme::Surface::strip, "strip"},
    {AppTheme::Surface::sheetHandle, "sheetHandle"},
    {AppTheme::Surface::avatar, "avatar"},
    // Selling.
    {AppTheme::Surface::cartLine, "cartLine"},
    {AppTheme::Surface::subtleInset, "subtleInset"},
    {AppTheme::Surface::stepper, "stepper"},
    {AppTheme::Surface::primaryBand, "primaryBand"},
    {AppTheme::Surface::tintedBand, "tintedBand"},
    {AppTheme::Surface::headerBar, "headerBar"},
    {AppTheme::Surface::panelHead, "panelHead"},
    {AppTheme::Surface::tintedPanelHead, "tintedPanelHead"},
    {AppTheme::Surface::panelFoot, "panelFoot"},
    {AppTheme::Surface::footRule, "footRule"},
    {AppTheme::Surface::sentRule, "sentRule"},
    {AppTheme::Surface::highlightNote, "highlightNote"},
    // Back office.
    {AppTheme::Surface::bar, "bar"},
    {AppTheme::Surface::errorPanel, "errorPanel"},
    {AppTheme::Surface::primaryPanelFoot, "primaryPanelFoot"},
    {AppTheme::Surface::rule, "rule"},
    {AppTheme::Surface::sheetFoot, "sheetFoot"},
    {AppTheme::Surface::pendingPanel, "pendingPanel"},
    {AppTheme::Surface::listPanel, "listPanel"},
    {AppTheme::Surface::popupPanel, "popupPanel"},
    {AppTheme::Surface::codePanel, "codePanel"},
    {AppTheme::Surface::summaryPanel, "summaryPanel"},
    {AppTheme::Surface::figureTile, "figureTile"},
    {AppTheme::Surface::metricTile, "metricTile"},
    {AppTheme::Surface::heroHeader, "heroHeader"},
    {AppTheme::Surface::headerMark, "headerMark"},
    {AppTheme::Surface::iconTile, "iconTile"},
    {AppTheme::Surface::tableCell, "tableCell"},
    {AppTheme::Surface::tableHeadCell, "tableHeadCell"},
    {AppTheme::Surface::tableTotalCell, "tableTotalCell"},
    {AppTheme::Surface::toneDot, "toneDot"},
    {AppTheme::Surface::toneCircle, "toneCircle"},
    {AppTheme::Surface::toneMark, "toneMark"},
    // The screen kit's own surfaces.
    {AppTheme::Surface::toast, "toast"},
    {AppTheme::Surface::amountDisplay, "amountDisplay"},
    {AppTheme::Surface::keyboardBar, "keyboardBar"},
    {AppTheme::Surface::overlayHandle, "overlayHandle"},
};

struct ThemeShapeLook {
    AppTheme::Shape shape;
    const char* name;
};
constexpr ThemeShapeLook themeShapes[] = {
    // General.
    {AppTheme::Shape::flatButton, "flatButton"},
    {AppTheme::Shape::squareButton, "squareButton"},
    {AppTheme::Shape::tintedBadge, "tintedBadge"},
    // Selling.
    {AppTheme::Shape::roundButton, "roundButton"},
    {AppTheme::Shape::headerButton, "headerButton"},
    {AppTheme::Shape::outlinedButton, "outlinedButton"},
    {AppTheme::Shape::optionTile, "optionTile"},
    {AppTheme::Shape::listRow, "listRow"},
    {AppTheme::Shape::lineAction, "lineAction"},
    {AppTheme::Shape::goButton, "goButton"},
    {AppTheme::Shape::pickChip, "pickChip"},
    {AppTheme::Shape::toggleChip, "toggleChip"},
    {AppTheme::Shape::tintedPill, "tintedPill"},
    {AppTheme::Shape::searchField, "searchField"},
    {AppTheme::Shape::compactField, "compactField"},
    {AppTheme::Shape::codeField, "codeField"},
    {AppTheme::Shape::codeText, "codeText"},
    {AppTheme::Shape::countBadge, "countBadge"},
    {AppTheme::Shape::tag, "tag"},
    {AppTheme::Shape::errorTag, "errorTag"},
    {AppTheme::Shape::optionChip, "optionChip"},
    {AppTheme::Shape::noteChip, "noteChip"},
    {AppTheme::Shape::sentBadge, "sentBadge"},
    // Back office.
    {AppTheme::Shape::filterChip, "filterChip"},
    {AppTheme::Shape::statusBadge, "statusBadge"},
    {AppTheme::Shape::statePill, "statePill"},
    {AppTheme::Shape::roundCountBadge, "roundCountBadge"},
    {AppTheme::Shape::infoChip, "infoChip"},
    {AppTheme::Shape::pinBox, "pinBox"},
    {AppTheme::Shape::staffChip, "staffChip"},
    {AppTheme::Shape::amountChip, "amountChip"},
    {AppTheme::Shape::categoryChip, "categoryChip"},
    {AppTheme::Shape::amountField, "amountField"},
    {AppTheme::Shape::notesField, "notesField"},
    {AppTheme::Shape::softKey, "softKey"},
    {AppTheme::Shape::pagerButton, "pagerButton"},
    {AppTheme::Shape::actionRow, "actionRow"},
    {AppTheme::Shape::dangerKey, "dangerKey"},
    {AppTheme::Shape::keypadKey, "keypadKey"},
    {AppTheme::Shape::keypadKeyLow, "keypadKeyLow"},
    {AppTheme::Shape::personTile, "personTile"},
    {AppTheme::Shape::listTile, "listTile"},
    // The screen kit's own controls.
    {AppTheme::Shape::fieldLabel, "fieldLabel"},
    {AppTheme::Shape::tonalButton, "tonalButton"},
    {AppTheme::Shape::bareRoundButton, "bareRoundButton"},
    {AppTheme::Shape::cartBadge, "cartBadge"},
    {AppTheme::Shape::digitKey, "digitKey"},
    {AppTheme::Shape::actionKey, "actionKey"},
    {AppTheme::Shape::barTextButton, "barTextButton"},
    {AppTheme::Shape::characterKey, "characterKey"},
    {AppTheme::Shape::controlKey, "controlKey"},
    {AppTheme::Shape::spaceKey, "spaceKey"},
    {AppTheme::Shape::clearKey, "clearKey"},
    {AppTheme::Shape::languageSegment, "languageSegment"},
    {AppTheme::Shape::choicePill, "choicePill"},
};

// Round surfaces take their corners from their diameter (setRound): one rule per even diameter.
constexpr int themeSmallestRound = 8;
constexpr int themeLargestRound = 64;

const ThemeTextRoleLook& themeLookOf(AppTheme::TextRole role) {
    for (const auto& look : themeTextRoles)
        if (look.role == role) return look;
    return themeTextRoles[0];
}
const ThemeWeightLook& themeLookOf(AppTheme::Weight weight) {
    for (const auto& look : themeWeights)
        if (look.weight == weight) return look;
    return themeWeights[0];
}
const ThemeToneLook& themeLookOf(AppTheme::Tone tone) {
    for (const auto& look : themeTones)
        if (look.tone == tone) return look;
    return themeTones[0];
}
const ThemeSurfaceLook& themeLookOf(AppTheme::Surface surface) {
    for (const auto& look : themeSurfaces)
        if (look.surface == surface) return look;
    return themeSurfaces[0];
}
const ThemeShapeLook& themeLookOf(AppTheme::Shape shape) {
    for (const auto& look : themeShapes)
        if (look.shape == shape) return look;
    return themeShapes[0];
}

QString themeToneColour(const ThemeToneLook& look) {
    return look.alpha < 1.0 ? AppThemeRules::rgba(look.rgb, look.alpha) : hex(look.rgb);
}

// The surfaces and shapes beyond the base sheet that pages of more than one area name. They come
// after the component rules, so a shape wins over its type's own rule (a hovered or disabled button) as
// a widget's own sheet would, and before the role, weight and tone rules, which hold over a shape's
// text (see app_theme_rules.h for the order of the parts).
QString themeGeneralRules() {
    QString rules = AppTheme::sheet(QStringLiteral(R"(
QWidget[surface="card"] { background: $surface; border: 1px solid $outline; border-radius: 12px; }
QWidget[surface="primaryNotice"] { background: $primaryContainer; border-radius: 10px; }
QWidget[surface="plain"], QScrollArea[surface="plain"] > QWidget > QWidget { background: $surface; }
QWidget[surface="hero"] {
    border-radius: 16px; background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 $gradientStart, stop:1 $gradientEnd);
}
QWidget[surface="hero"] QLabel { color: $onPrimary; background: transparent; }
QWidget[surface="strip"] { background: $surface; border-bottom: 1px solid $separator; }
QWidget[surface="sheetHandle"] { background: $disabledBackground; border-radius: 2px; }
QWidget[surface="avatar"] { background: $primaryContainer; }
QToolButton[shape="flatButton"] { border: none; border-radius: 10px; background: transparent; }
QToolButton[shape="flatButton"]:pressed { background: $pressedShade; }
QPushButton[shape="squareButton"] {
    padding: 0; min-width: 44px; max-width: 44px; min-height: 44px; max-height: 44px;
}
QLabel[shape="tintedBadge"] { border-radius: 11px; padding: 3px 10px; }
)"));
    // An outline button and a badge in the widget's tone, one rule each per tone.
    for (const AppThemeRules::ToneColour& tone : AppThemeRules::tones()) {
        rules +=
            QStringLiteral("QPushButton[variant=\"outline\"][tone=\"%1\"] { color: %2; border-color: %2; }\n"
                           "QLabel[shape=\"tintedBadge\"][tone=\"%1\"] { background: %3; color: %2; }\n")
                .arg(tone.name, tone.colour, AppThemeRules::seeThrough(tone.rgb, 0.12));
    }
    return rules;
}

// Round surfaces take their corners from their diameter (setRound): one rule per even diameter, after
// the surfaces' own corners.
QString themeRoundRules() {
    QString rules;
    for (int diameter = themeSmallestRound; diameter <= themeLargestRound; diameter += 2)
        rules += QStringLiteral("QWidget[round=\"%1\"] { border-radius: %2px; }\n")
                     .arg(diameter)
                     .arg(diameter / 2);
    return rules;
}

// Role, weight and tone rules, in that order: a weight or a tone given beside a role wins over the
// role's own (the rules are equally specific, so the later one holds).
QString themeRoleRules() {
    QString rules;
    for (const auto& look : themeTextRoles)
        rules += QStringLiteral("QWidget[role=\"%1\"] { font-size: %2px; font-weight: %3; }\n")
                     .arg(QLatin1String(look.name))
                     .arg(look.pixelSize)
                     .arg(look.weight);
    for (const auto& look : themeWeights)
        rules += QStringLiteral("QWidget[weight=\"%1\"] { font-weight: %2; }\n")
                     .arg(QLatin1String(look.name))
                     .arg(look.value);
    for (const auto& look : themeTones)
        rules += QStringLiteral("QWidget[tone=\"%1\"] { color: %2; }\n")
                     .arg(QLatin1String(look.name), themeToneColour(look));
    return rules;
}

void setThemeProperty(QWidget* widget, const char* property, const char* value) {
    if (widget->property(property).toString() == QLatin1String(value)) return;
    widget->setProperty(property, QString::fromLatin1(value));
    // A widget the style has already seen keeps its old look until it is polished again.
    if (widget->testAttribute(Qt::WA_WState_Polished)) {
        widget->style()->unpolish(widget);
        widget->style()->polish(widget);
        widget->update();
    }
}
} // namespace

QPalette AppTheme::palette() {
    QPalette palette;
    const auto set = [&palette](QPalette::ColorRole role, QRgb rgb) {
        palette.setColor(QPalette::All, role, QColor::fromRgb(rgb));
    };
    set(QPalette::Window, AppColors::background);
    set(QPalette::WindowText, AppColors::onSurface);
    set(QPalette::Base, AppColors::surface);
    set(QPalette::AlternateBase, AppColors::background);
    set(QPalette::Text, AppColors::onSurface);
    set(QPalette::PlaceholderText, AppColors::secondaryText);
    set(QPalette::Button, AppColors::surface);
    set(QPalette::ButtonText, AppColors::primary);
    set(QPalette::Highlight, AppColors::primary);
    set(QPalette::HighlightedText, AppColors::onPrimary);
    set(QPalette::Link, AppColors::primary);
    set(QPalette::ToolTipBase, AppColors::inverseSurface);
    set(QPalette::ToolTipText, AppColors::surface);
    set(QPalette::Mid, AppColors::outline);
    set(QPalette::Dark, AppColors::outlineVariant);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor::fromRgb(AppColors::disabledText));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor::fromRgb(AppColors::disabledText));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor::fromRgb(AppColors::disabledText));
    return palette;
}

QString AppTheme::styleSheet(const QString& family) {
    // Sizes are logical pixels. Buttons are filled by default; "variant" picks the other forms.
    return QStringLiteral(R"(
* { font-family: "%1"; }
QWidget { color: %2; }
QDialog, QFrame[card="true"], QMenu { background: %3; }
QFrame[card="true"] { border: 1px solid %4; border-radius: 18px; }
QPushButton {
    background: %5; color: %3; border: none; border-radius: 14px;
    min-height: 24px; min-width: 8px; padding: 13px 20px; font-size: 14px; font-weight: 800;
}
QPushButton:hover { background: %6; }
QPushButton:disabled { background: %7; color: %8; }
QPushButton[variant="outline"] { background: %3; color: %5; border: 1px solid %4; }
QPushButton[variant="text"] {
    background: transparent; color: %5; min-height: 18px; padding: 13px 12px;
}
QPushButton[variant="text"]:hover { background: %9; }
QPushButton[variant="destructive"] { background: %10; }
/* Named after the variant, as it outranks the plain :disabled rule otherwise. */
QPushButton[variant="destructive"]:disabled { background: %7; color: %8; }
QLineEdit, QTextEdit, QPlainTextEdit, QComboBox, QSpinBox {
    background: %3; border: 1px solid %4; border-radius: 14px; padding: 15px 16px;
}
/* The list view's popup (not the menu-like one) so that its rows take the touch height. */
QComboBox { combobox-popup: 0; }
/* The arrow sits on the field itself, at its end (the left in Arabic): Fusion's own button would add
   a square box with a border beside it. */
QComboBox::drop-down {
    subcontrol-origin: padding; subcontrol-position: center right; width: 36px;
    border: none; background: transparent;
}
QComboBox::down-arrow { image: url(:/theme/drop_down_arrow.png); width: 12px; height: 8px; }
QComboBox QAbstractItemView { background: %3; border: 1px solid %4; outline: none; }
/* Every row names a background, so every row, not only the highlighted one, is laid out with the
   padding: otherwise a row's icon and text jump inwards when it is highlighted. */
QComboBox QAbstractItemView::item { min-height: 44px; padding: 0 16px; background: transparent; }
QComboBox QAbstractItemView::item:selected { background: %9; color: %5; }
QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus { border: 2px solid %5; }
QLineEdit[error="true"] { border: 2px solid %10; }
/* Menus (the held orders' list): rows of touch height. */
QMenu { border: 1px solid %4; padding: 4px 0; }
QMenu::item { padding: 13px 16px; }
QMenu::item:selected { background: %9; color: %5; }
QLabel[role="appBarTitle"] { font-size: 17px; font-weight: 800; }
QWidget[role="appBar"] { background: %11; }
QLabel[role="secondary"] { color: %12; }
QToolTip { background: %13; color: %3; border: none; }
QScrollBar:vertical { background: transparent; width: 8px; margin: 2px; }
QScrollBar:horizontal { background: transparent; height: 8px; margin: 2px; }
QScrollBar::handle { background: %20; border-radius: 2px; }
QScrollBar::handle:vertical { min-height: 32px; }
QScrollBar::handle:horizontal { min-width: 32px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
/* Surfaces: a container names its background and frame. */
QWidget[surface="page"] { background: %14; }
QWidget[surface="panel"] { background: %3; border: 1px solid %15; border-radius: 12px; }
QWidget[surface="subtlePanel"] { background: %16; border: 1px solid %15; border-radius: 12px; }
QWidget[surface="inset"] { background: %14; border-radius: 8px; }
/* A scroll area shows the surface it stands on: Qt fills its viewport and its contents with the
   window's grey, which shows as a grey block inside a white panel, card, dialog or sheet. Type
   selectors only, so a surface named on the area or on its contents still wins. */
QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }
QWidget[surface="transparent"], QScrollArea[surface="transparent"] > QWidget > QWidget { background: transparent; }
QWidget[surface="divider"] { background: %4; border: none; }
QFrame[surface="hairline"] { color: %15; }
QWidget[surface="choice"] { background: %3; border: 1px solid %4; border-radius: 10px; }
QWidget[surface="choice"][selected="true"] { background: %19; border: 1px solid %5; }
QWidget[surface="choice"] QRadioButton, QWidget[surface="choice"] QCheckBox { padding: 6px 12px; }
QWidget[surface="primaryChip"] { background: %19; color: %5; border-radius: 12px; padding: 4px 12px; }
QWidget[surface="errorNotice"] { background: %17; border-radius: 10px; }
QWidget[surface="warningNotice"] { background: %18; border-radius: 10px; }
QLabel[surface="errorNotice"], QLabel[surface="warningNotice"] { padding: 8px 10px; }
)")
               .arg(family, hex(AppColors::onSurface), hex(AppColors::surface), hex(AppColors::outline),
                    hex(AppColors::primary), QColor::fromRgb(AppColors::primary).darker(110).name(),
                    hex(AppColors::disabledBackground), hex(AppColors::disabledText),
                    AppThemeRules::rgba(AppColors::primary, 0.055))
               .arg(hex(AppColors::error), AppThemeRules::rgba(AppColors::surface, 0.96),
                    hex(AppColors::secondaryText), hex(AppColors::inverseSurface), hex(AppColors::background),
                    hex(AppColors::separator), hex(AppColors::subtleSurface), hex(AppColors::errorContainer),
                    QColor::fromRgb(AppColors::warning).lighter(185).name())
               .arg(hex(AppColors::primaryContainer), AppThemeRules::colour(AppColors::scrollHandle)) +
           themeGeneralRules() + AppThemeRules::selling() + AppThemeRules::backOffice() + themeRoundRules() +
           AppThemeRules::kit() + themeRoleRules();
}

QString AppTheme::apply(QApplication& application, const QString& fontsDirectory) {
    const QString family =
        AppFonts::load(fontsDirectory.isEmpty() ? AppFonts::defaultDirectory() : fontsDirectory);
    // Fusion draws the same on every platform and honours the style sheet fully.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        application.setStyle(new AppStyle(fusion));
    application.setPalette(palette());
    QFont font(family);
    font.setPixelSize(14);
    application.setFont(font);
    application.setStyleSheet(styleSheet(family));
    return family;
}

void AppTheme::setTextRole(QWidget* widget, TextRole role) {
    setThemeProperty(widget, "role", themeLookOf(role).name);
}

void AppTheme::setTextRole(QWidget* widget, TextRole role, Weight weight) {
    setTextRole(widget, role);
    setWeight(widget, weight);
}

void AppTheme::setWeight(QWidget* widget, Weight weight) {
    setThemeProperty(widget, "weight", themeLookOf(weight).name);
}

void AppTheme::setTone(QWidget* widget, Tone tone) {
    setThemeProperty(widget, "tone", themeLookOf(tone).name);
}

void AppTheme::setSurface(QWidget* widget, Surface surface) {
    // A plain QWidget paints a style sheet's background only when asked to.
    widget->setAttribute(Qt::WA_StyledBackground, true);
    setThemeProperty(widget, "surface", themeLookOf(surface).name);
}

void AppTheme::setShape(QWidget* widget, Shape shape) {
    setThemeProperty(widget, "shape", themeLookOf(shape).name);
}

void AppTheme::setSelected(QWidget* widget, bool selected) {
    setThemeProperty(widget, "selected", selected ? "true" : "false");
}

void AppTheme::setState(QWidget* widget, State state) {
    setThemeProperty(widget, "state", state == State::sent ? "sent" : "current");
}

void AppTheme::setRound(QWidget* widget, int diameter) {
    if (diameter < themeSmallestRound || diameter > themeLargestRound || diameter % 2 != 0)
        qWarning("AppTheme::setRound: no round look of %d px; the corners stay square", diameter);
    widget->setFixedSize(diameter, diameter);
    setThemeProperty(widget, "round", QByteArray::number(diameter).constData());
}

int AppTheme::pixelSize(TextRole role) {
    return themeLookOf(role).pixelSize;
}

QFont AppTheme::font(TextRole role, const QFont& base) {
    const ThemeTextRoleLook& look = themeLookOf(role);
    QFont font = base;
    font.setPixelSize(look.pixelSize);
    font.setWeight(QFont::Weight(look.weight));
    return font;
}

QFont AppTheme::font(TextRole role, Weight weight, const QFont& base) {
    QFont font = AppTheme::font(role, base);
    font.setWeight(QFont::Weight(themeLookOf(weight).value));
    return font;
}

QColor AppTheme::color(Tone tone) {
    const ThemeToneLook& look = themeLookOf(tone);
    QColor color = QColor::fromRgb(look.rgb);
    if (look.alpha < 1.0) color.setAlphaF(float(look.alpha));
    return color;
}

QString AppTheme::sheet(QString styleSheet) {
    static const QHash<QString, QRgb> named = {
        {QStringLiteral("primaryContainer"), AppColors::primaryContainer},
        {QStringLiteral("primary"), AppColors::primary},
        {QStringLiteral("onPrimary"), AppColors::onPrimary},
        {QStringLiteral("errorContainer"), AppColors::errorContainer},
        {QStringLiteral("errorOutline"), AppColors::errorOutline},
        {QStringLiteral("error"), AppColors::error},
        {QStringLiteral("success"), AppColors::success},
        {QStringLiteral("warning"), AppColors::warning},
        {QStringLiteral("background"), AppColors::background},
        {QStringLiteral("subtleSurface"), AppColors::subtleSurface},
        {QStringLiteral("surface"), AppColors::surface},
        {QStringLiteral("onSurface"), AppColors::onSurface},
        {QStringLiteral("separator"), AppColors::separator},
        {QStringLiteral("outlineVariant"), AppColors::outlineVariant},
        {QStringLiteral("outline"), AppColors::outline},
        {QStringLiteral("secondaryText"), AppColors::secondaryText},
        {QStringLiteral("tertiaryText"), AppColors::tertiaryText},
        {QStringLiteral("strongText"), AppColors::strongText},
        {QStringLiteral("disabledBackground"), AppColors::disabledBackground},
        {QStringLiteral("accentBlue"), AppColors::accentBlue},
        {QStringLiteral("amberContainer"), AppColors::amberContainer},
        {QStringLiteral("onAmberContainer"), AppColors::onAmberContainer},
        {QStringLiteral("amberOutline"), AppColors::amberOutline},
        {QStringLiteral("noteContainer"), AppColors::noteContainer},
        {QStringLiteral("onNoteContainer"), AppColors::onNoteContainer},
        {QStringLiteral("primaryOutline"), AppColors::primaryOutline},
        {QStringLiteral("gradientStart"), AppColors::gradientStart},
        {QStringLiteral("gradientEnd"), AppColors::gradientEnd},
        {QStringLiteral("headerGradientEnd"), AppColors::headerGradientEnd},
        {QStringLiteral("keyboardControlKey"), AppColors::keyboardControlKey},
        {QStringLiteral("choiceFill"), AppColors::choiceFill},
        {QStringLiteral("pressedShade"), AppColors::pressedShade},
        {QStringLiteral("keyboardClearKey"), AppColors::keyboardClearKey},
    };
    static const QRegularExpression name(QStringLiteral("\\$([A-Za-z]+)"));
    QString written;
    qsizetype from = 0;
    for (const QRegularExpressionMatch& match : name.globalMatch(styleSheet)) {
        const auto found = named.constFind(match.captured(1));
        if (found == named.cend()) continue;
        written += styleSheet.mid(from, match.capturedStart() - from) + AppThemeRules::colour(*found);
        from = match.capturedEnd();
    }
    return written + styleSheet.mid(from);
}

QString AppTheme::tint(Tone tone, double alpha) {
    return AppThemeRules::rgba(themeLookOf(tone).rgb, alpha);
}

// --- The parts of the style sheet by area (app_theme_rules.h) ---

QList<AppThemeRules::ToneColour> AppThemeRules::tones() {
    QList<ToneColour> tones;
    for (const auto& look : themeTones)
        tones.append({QLatin1String(look.name), look.rgb, themeToneColour(look)});
    return tones;
}

QString AppThemeRules::rgba(QRgb rgb, double alpha) {
    const QColor color = QColor::fromRgb(rgb);
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(alpha);
}

QString AppThemeRules::seeThrough(QRgb rgb, double alpha) {
    QColor color = QColor::fromRgb(rgb);
    color.setAlphaF(float(alpha));
    return color.name(QColor::HexArgb);
}

QString AppThemeRules::seeThrough(QRgb rgb, int alpha) {
    QColor color = QColor::fromRgb(rgb);
    color.setAlpha(alpha);
    return color.name(QColor::HexArgb);
}

QString AppThemeRules::colour(QRgb argb) {
    return qAlpha(argb) == 255 ? hex(argb) : QColor::fromRgba(argb).name(QColor::HexArgb);
}

// --- What a page paints itself ---

namespace {
struct ThemePaintLook {
    AppTheme::Paint paint;
    QRgb rgb;
};
constexpr ThemePaintLook themePaints[] = {
    {AppTheme::Paint::outline, AppColors::outline},
    {AppTheme::Paint::outlineVariant, AppColors::outlineVariant},
    {AppTheme::Paint::separator, AppColors::separator},
    {AppTheme::Paint::page, AppColors::background},
    {AppTheme::Paint::surface, AppColors::surface},
    {AppTheme::Paint::subtleSurface, AppColors::subtleSurface},
    {AppTheme::Paint::primaryContainer, AppColors::primaryContainer},
    {AppTheme::Paint::disabledFill, AppColors::disabledBackground},
    {AppTheme::Paint::knetPayment, AppColors::paymentKnet},
    {AppTheme::Paint::cardPayment, AppColors::paymentCard},
};
} // namespace

QColor AppTheme::color(Paint paint) {
    for (const auto& look : themePaints)
        if (look.paint == paint) return QColor::fromRgb(look.rgb);
    return QColor::fromRgb(themePaints[0].rgb);
}

void AppTheme::setShadow(QWidget* widget, Shadow shadow) {
    switch (shadow) {
    case Shadow::card: AppColors::cardShadow.applyTo(widget); return;
    case Shadow::sidebar: AppColors::sidebarShadow.applyTo(widget); return;
    case Shadow::primary: AppColors::primaryShadow.applyTo(widget); return;
    }
}

} // namespace tpos
