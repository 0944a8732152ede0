#include "shared/ui/theme/app_theme.h"

#include "shared/ui/theme/app_colors.h"
#include "shared/ui/theme/app_fonts.h"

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
QString rgba(QRgb rgb, double alpha) {
    const QColor color = QColor::fromRgb(rgb);
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(alpha);
}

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
    {AppTheme::Surface::cartLine, "cartLine"},
    {AppTheme::Surface::sentCartLine, "sentCartLine"},
    {AppTheme::Surface::subtleInset, "subtleInset"},
    {AppTheme::Surface::stepper, "stepper"},
    {AppTheme::Surface::primaryNotice, "primaryNotice"},
    {AppTheme::Surface::errorPanel, "errorPanel"},
    {AppTheme::Surface::highlightNote, "highlightNote"},
    {AppTheme::Surface::plain, "plain"},
    {AppTheme::Surface::hero, "hero"},
    {AppTheme::Surface::primaryBand, "primaryBand"},
    {AppTheme::Surface::tintedBand, "tintedBand"},
    {AppTheme::Surface::bar, "bar"},
    {AppTheme::Surface::headerBar, "headerBar"},
    {AppTheme::Surface::strip, "strip"},
    {AppTheme::Surface::panelHead, "panelHead"},
    {AppTheme::Surface::tintedPanelHead, "tintedPanelHead"},
    {AppTheme::Surface::panelFoot, "panelFoot"},
    {AppTheme::Surface::primaryPanelFoot, "primaryPanelFoot"},
    {AppTheme::Surface::footRule, "footRule"},
    {AppTheme::Surface::rule, "rule"},
    {AppTheme::Surface::sentRule, "sentRule"},
    {AppTheme::Surface::sheetHandle, "sheetHandle"},
    // Staff, shift, settings and back-office pages.
    {AppTheme::Surface::sheetFoot, "sheetFoot"},
    {AppTheme::Surface::pendingPanel, "pendingPanel"},
    {AppTheme::Surface::listPanel, "listPanel"},
    {AppTheme::Surface::popupPanel, "popupPanel"},
    {AppTheme::Surface::codePanel, "codePanel"},
    {AppTheme::Surface::summaryPanel, "summaryPanel"},
    {AppTheme::Surface::figureTile, "figureTile"},
    {AppTheme::Surface::metricTile, "metricTile"},
    {AppTheme::Surface::primaryMetricTile, "primaryMetricTile"},
    {AppTheme::Surface::heroHeader, "heroHeader"},
    {AppTheme::Surface::headerMark, "headerMark"},
    {AppTheme::Surface::iconTile, "iconTile"},
    {AppTheme::Surface::avatar, "avatar"},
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
    {AppTheme::Shape::flatButton, "flatButton"},
    {AppTheme::Shape::roundButton, "roundButton"},
    {AppTheme::Shape::headerButton, "headerButton"},
    {AppTheme::Shape::outlinedButton, "outlinedButton"},
    {AppTheme::Shape::squareButton, "squareButton"},
    {AppTheme::Shape::optionTile, "optionTile"},
    {AppTheme::Shape::listRow, "listRow"},
    {AppTheme::Shape::lineAction, "lineAction"},
    {AppTheme::Shape::goButton, "goButton"},
    {AppTheme::Shape::pickChip, "pickChip"},
    {AppTheme::Shape::filterChip, "filterChip"},
    {AppTheme::Shape::toggleChip, "toggleChip"},
    {AppTheme::Shape::tintedPill, "tintedPill"},
    {AppTheme::Shape::searchField, "searchField"},
    {AppTheme::Shape::compactField, "compactField"},
    {AppTheme::Shape::codeField, "codeField"},
    {AppTheme::Shape::codeText, "codeText"},
    {AppTheme::Shape::countBadge, "countBadge"},
    {AppTheme::Shape::statusBadge, "statusBadge"},
    {AppTheme::Shape::tintedBadge, "tintedBadge"},
    {AppTheme::Shape::tag, "tag"},
    {AppTheme::Shape::errorTag, "errorTag"},
    {AppTheme::Shape::optionChip, "optionChip"},
    {AppTheme::Shape::noteChip, "noteChip"},
    {AppTheme::Shape::sentBadge, "sentBadge"},
    // Staff, shift, settings and back-office pages.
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

// A colour see-through as a style sheet writes it ("#aarrggbb"), the alpha given as a fraction or as
// a byte the way the shapes were first drawn.
QString themeSeeThrough(QRgb rgb, double alpha) {
    QColor color = QColor::fromRgb(rgb);
    color.setAlphaF(float(alpha));
    return color.name(QColor::HexArgb);
}
QString themeSeeThrough(QRgb rgb, int alpha) {
    QColor color = QColor::fromRgb(rgb);
    color.setAlpha(alpha);
    return color.name(QColor::HexArgb);
}

QString themeToneColour(const ThemeToneLook& look) {
    return look.alpha < 1.0 ? rgba(look.rgb, look.alpha) : hex(look.rgb);
}

// Surfaces and shapes beyond the base sheet's. They come after the component rules, so a shape wins
// over its type's own rule (a hovered or disabled button) as a widget's own sheet would, and before
// the role, weight and tone rules, which hold over a shape's text.
QString themeShapeRules() {
    QString rules = AppTheme::sheet(QStringLiteral(R"(
QWidget[surface="card"] { background: $surface; border: 1px solid $outline; border-radius: 12px; }
QWidget[surface="cartLine"] { background: $surface; border: 1px solid $separator; border-radius: 10px; }
QWidget[surface="sentCartLine"] { background: $surface; border: 1px solid $disabledBackground; border-radius: 10px; }
QWidget[surface="subtleInset"] { background: $subtleSurface; border-radius: 10px; }
QWidget[surface="stepper"] { background: $background; border-radius: 10px; }
QWidget[surface="primaryNotice"] { background: $primaryContainer; border-radius: 10px; }
QWidget[surface="errorPanel"] { background: $errorContainer; border: 1px solid $errorOutline; border-radius: 12px; }
QWidget[surface="plain"], QScrollArea[surface="plain"] > QWidget > QWidget { background: $surface; }
QWidget[surface="hero"] {
    border-radius: 16px; background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 $gradientStart, stop:1 $gradientEnd);
}
QWidget[surface="hero"] QLabel { color: $onPrimary; background: transparent; }
QWidget[surface="primaryBand"] { background: $primary; border-radius: 16px; }
QWidget[surface="primaryBand"] QLabel { color: $onPrimary; }
QWidget[surface="bar"] { background: $surface; border-bottom: 1px solid $outline; }
QWidget[surface="headerBar"] { background: $background; border-bottom: 1px solid $outline; }
QWidget[surface="strip"] { background: $surface; border-bottom: 1px solid $separator; }
QWidget[surface="panelHead"] {
    background: $surface; border-bottom: 1px solid $separator;
    border-top-left-radius: 12px; border-top-right-radius: 12px;
}
QWidget[surface="panelFoot"] {
    background: $surface; border-top: 1px solid $separator;
    border-bottom-left-radius: 12px; border-bottom-right-radius: 12px;
}
QWidget[surface="primaryPanelFoot"] {
    background: $primaryContainer; border-bottom-left-radius: 12px; border-bottom-right-radius: 12px;
}
QWidget[surface="footRule"] { border-top: 1px solid $separator; }
QFrame[surface="rule"] { color: $outline; }
QWidget[surface="sentRule"] { background: $amberOutline; }
QWidget[surface="sheetHandle"] { background: $disabledBackground; border-radius: 2px; }
QToolButton[shape="flatButton"] { border: none; border-radius: 10px; background: transparent; }
QToolButton[shape="flatButton"]:pressed { background: rgba(0, 0, 0, 20); }
QToolButton[shape="roundButton"] { border: none; background: transparent; }
QToolButton[shape="roundButton"]:pressed { background: $background; border-radius: 22px; }
QToolButton[shape="headerButton"] { border: none; border-radius: 10px; background: transparent; }
QToolButton[shape="headerButton"]:hover { background: $separator; }
QToolButton[shape="headerButton"]:disabled { color: $tertiaryText; }
QToolButton[shape="outlinedButton"] {
    border: 1px solid $outline; border-radius: 10px; background: $surface; padding: 0 8px;
}
QPushButton[shape="squareButton"] {
    padding: 0; min-width: 44px; max-width: 44px; min-height: 44px; max-height: 44px;
}
QPushButton[shape="optionTile"] {
    text-align: start; background: $subtleSurface; border: 1px solid $separator;
    border-radius: 12px; padding: 8px 12px; min-height: 60px;
}
QPushButton[shape="optionTile"]:pressed { background: $primaryContainer; }
QPushButton[shape="listRow"] {
    background: $surface; border: none; border-bottom: 1px solid $separator; text-align: start;
}
QPushButton[shape="listRow"]:pressed { background: $primaryContainer; }
QPushButton[shape="lineAction"] {
    border: 1px solid $primaryOutline; border-radius: 10px; padding: 0; background: $surface;
    min-width: 42px; max-width: 42px; min-height: 42px; max-height: 42px;
}
QPushButton[shape="lineAction"]:disabled { border-color: $separator; }
QPushButton[shape="goButton"] { background: $success; border: none; border-radius: 14px; }
QPushButton[shape="pickChip"] {
    border-radius: 12px; padding: 0 12px; min-height: 46px; max-height: 46px;
    border: 1px solid $disabledBackground; background: $subtleSurface; color: $onSurface;
}
QPushButton[shape="pickChip"]:checked { background: $success; color: $onPrimary; border-color: $success; }
QPushButton[shape="filterChip"] {
    background: $surface; border-radius: 20px; min-height: 40px; max-height: 40px; padding: 0 18px;
}
QPushButton[shape="toggleChip"] {
    background: $subtleSurface; border: 1px solid $separator; border-radius: 12px; padding: 0 14px;
}
QPushButton[shape="tintedPill"] { border-radius: 14px; padding: 0 12px; }
QLineEdit[shape="searchField"] { background: $background; border: none; border-radius: 14px; padding: 0 10px; }
QLineEdit[shape="searchField"]:focus { background: $surface; border: 1px solid $primary; }
QWidget[shape="compactField"] {
    background: $surface; border: 1px solid $outline; border-radius: 12px; padding: 0 12px;
}
QLineEdit[shape="codeField"] {
    border: 1px solid $outline; border-radius: 12px; padding: 0 10px; letter-spacing: 1px;
}
QLabel[shape="codeText"] { letter-spacing: 4px; }
QLabel[shape="countBadge"] { background: $error; color: $onPrimary; border-radius: 9px; padding: 0 4px; }
QLabel[shape="statusBadge"] { color: $onPrimary; border-radius: 12px; padding: 4px 14px; }
QLabel[shape="tintedBadge"] { border-radius: 11px; padding: 3px 10px; }
QLabel[shape="tag"] { background: $background; border-radius: 10px; padding: 2px 10px; }
QLabel[shape="errorTag"] { background: $errorContainer; border-radius: 10px; padding: 2px 10px; }
QLabel[shape="optionChip"] { background: $primaryContainer; color: $primary; border-radius: 6px; padding: 0 6px; }
QLabel[shape="noteChip"] {
    background: $noteContainer; color: $onNoteContainer; border-radius: 6px; padding: 1px 6px;
}
QLabel[shape="sentBadge"] {
    color: $onAmberContainer; background: $amberContainer; border: 1px solid $amberOutline;
    border-radius: 8px; padding: 0 8px;
}
)"));
    rules += QStringLiteral(
                 "QWidget[surface=\"highlightNote\"] { background: %1; border-radius: 12px; padding: 8px; }\n"
                 "QWidget[surface=\"tintedPanelHead\"] { background: %2; border-top-left-radius: 12px;"
                 " border-top-right-radius: 12px; }\n"
                 "QPushButton[shape=\"goButton\"]:disabled { background: %3; }\n")
                 .arg(themeSeeThrough(AppColors::amber, 30), themeSeeThrough(AppColors::primary, 20),
                      rgba(AppColors::success, 0.45));
    // The shapes drawn in the widget's tone, one rule each per tone.
    for (const auto& look : themeTones) {
        const QString tone = QLatin1String(look.name);
        const QString colour = themeToneColour(look);
        rules +=
            QStringLiteral(
                "QPushButton[variant=\"outline\"][tone=\"%1\"] { color: %2; border-color: %2; }\n"
                "QPushButton[shape=\"filterChip\"][tone=\"%1\"] { color: %2; border: 1px solid %2; }\n"
                "QPushButton[shape=\"filterChip\"][tone=\"%1\"]:checked { background: %2; color: %3; }\n"
                "QPushButton[shape=\"toggleChip\"][tone=\"%1\"] { color: %2; }\n"
                "QPushButton[shape=\"toggleChip\"][tone=\"%1\"][selected=\"true\"] {"
                " background: %2; color: %3; border-color: %2; }\n"
                "QPushButton[shape=\"tintedPill\"][tone=\"%1\"] {"
                " background: %4; color: %2; border: 1px solid %5; }\n"
                "QLabel[shape=\"statusBadge\"][tone=\"%1\"] { background: %2; color: %3; }\n"
                "QLabel[shape=\"tintedBadge\"][tone=\"%1\"] { background: %4; color: %2; }\n"
                "QWidget[surface=\"tintedBand\"][tone=\"%1\"] { background: %6; border-radius: 12px; }\n")
                .arg(tone, colour, hex(AppColors::onPrimary), themeSeeThrough(look.rgb, 0.12),
                     themeSeeThrough(look.rgb, 0.25), themeSeeThrough(look.rgb, 30));
    }
    return rules;
}

// The shapes of the staff, shift, settings and back-office pages, after the other shapes and before
// the role, weight and tone rules, as those.
QString themeStaffPageShapeRules() {
    QString rules = AppTheme::sheet(QStringLiteral(R"(
QWidget[surface="sheetFoot"] { border-top: 1px solid $outline; }
QWidget[surface="pendingPanel"] { background: $surface; border: 2px solid $warning; border-radius: 12px; }
QWidget[surface="listPanel"] { background: $surface; border: 1px solid $outline; border-radius: 8px; }
QWidget[surface="popupPanel"] { background: $surface; border: 1px solid $outline; border-radius: 10px; }
QWidget[surface="codePanel"] { background: $subtleSurface; border-radius: 8px; }
QWidget[surface="summaryPanel"] { background: $background; border-radius: 10px; }
QWidget[surface="figureTile"] { background: $background; border-radius: 10px; border: 1px solid $outline; }
QWidget[surface="metricTile"] { background: $surface; border-radius: 8px; }
QWidget[surface="primaryMetricTile"] { background: $primary; border-radius: 8px; }
QWidget[surface="primaryMetricTile"] QLabel { color: $onPrimary; }
QWidget[surface="heroHeader"] {
    background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 $gradientStart, stop:1 $headerGradientEnd);
}
QWidget[surface="heroHeader"] QLabel { color: $onPrimary; }
QWidget[surface="iconTile"] { background: $primaryContainer; border-radius: 12px; }
QWidget[surface="avatar"] { background: $primaryContainer; }
QLabel[surface="tableCell"], QLabel[surface="tableHeadCell"], QLabel[surface="tableTotalCell"] {
    padding: 10px 12px; border-bottom: 1px solid $outline;
}
QLabel[surface="tableHeadCell"] { background: $primaryContainer; }
QLabel[surface="tableTotalCell"] { background: $background; }
QWidget[surface="toneMark"] { border-radius: 10px; }
QLabel[shape="statePill"] { border-radius: 14px; padding: 6px 14px; }
QLabel[shape="roundCountBadge"] { background: $error; color: $onPrimary; border-radius: 11px; padding: 0 5px; }
QLabel[shape="infoChip"] { background: $primaryContainer; border-radius: 14px; padding: 6px 12px; }
QLabel[shape="pinBox"] { background: $background; border: 1px solid $outline; border-radius: 12px; }
QLabel[shape="pinBox"][selected="true"] {
    background: $primaryContainer; border: 2px solid $primary; border-radius: 12px; color: $primary;
}
QPushButton[shape="staffChip"] {
    background: $surface; color: $primary; border: 1px solid $outline; border-radius: 21px;
    min-height: 42px; padding: 0 16px; font-weight: 700;
}
QPushButton[shape="staffChip"]:checked { background: $primary; color: $onPrimary; border-color: $primary; }
QPushButton[shape="amountChip"] {
    border: 1px solid $outlineVariant; border-radius: 20px; padding: 0 14px; min-height: 42px;
    background: $surface; color: $onSurface;
}
QPushButton[shape="amountChip"]:checked { background: $primary; color: $onPrimary; border-color: $primary; }
QPushButton[shape="categoryChip"] {
    border: 1px solid $outline; border-radius: 16px; padding: 4px 14px; background: $surface; color: $onSurface;
}
QPushButton[shape="categoryChip"]:checked {
    background: $primaryContainer; color: $primary; border-color: $primary; font-weight: 700;
}
QLineEdit[shape="amountField"] {
    border: 1px solid $outlineVariant; border-radius: 10px; padding: 4px 12px; background: $surface;
}
QPlainTextEdit[shape="notesField"] { border: 1px solid $outlineVariant; border-radius: 8px; background: $surface; }
QToolButton[shape="softKey"] { background: $primaryContainer; border-radius: 10px; }
QToolButton[shape="pagerButton"] { border: 1px solid $outline; border-radius: 8px; background: $surface; }
QPushButton[shape="actionRow"] { text-align: left; border: none; border-radius: 8px; background: transparent; }
QPushButton[shape="actionRow"]:pressed { background: $background; }
QPushButton[shape="dangerKey"] { background: $errorContainer; border: none; border-radius: 6px; }
QPushButton[shape="keypadKey"] { padding: 0; min-width: 96px; max-width: 96px; min-height: 58px; max-height: 58px; }
QPushButton[shape="keypadKeyLow"] { padding: 0; min-width: 96px; max-width: 96px; min-height: 44px; max-height: 44px; }
QPushButton[shape="personTile"] { padding: 0; min-height: 150px; max-height: 150px; }
QPushButton[shape="listTile"] { padding: 0; min-height: 72px; text-align: left; }
)"));
    rules += QStringLiteral("QWidget[surface=\"headerMark\"] { background: %1; }\n")
                 .arg(rgba(AppColors::onPrimary, 0.2));
    // The marks and pills in the widget's tone, one rule each per tone.
    for (const auto& look : themeTones) {
        const QString tone = QLatin1String(look.name);
        rules += QStringLiteral("QWidget[surface=\"toneDot\"][tone=\"%1\"] { background: %2; }\n")
                     .arg(tone, themeToneColour(look));
        rules += QStringLiteral("QWidget[surface=\"toneCircle\"][tone=\"%1\"] { background: %2; }\n")
                     .arg(tone, themeSeeThrough(look.rgb, 36));
        rules += QStringLiteral("QWidget[surface=\"toneMark\"][tone=\"%1\"] { background: %2; }\n")
                     .arg(tone, QColor::fromRgb(look.rgb).lighter(185).name());
        rules += QStringLiteral("QLabel[shape=\"statePill\"][tone=\"%1\"] { background: %2; }\n")
                     .arg(tone, rgba(look.rgb, 0.12));
    }
    for (int diameter = themeSmallestRound; diameter <= themeLargestRound; diameter += 2)
        rules += QStringLiteral("QWidget[round=\"%1\"] { border-radius: %2px; }\n")
                     .arg(diameter)
                     .arg(diameter / 2);
    return rules;
}

// The screen kit's own surfaces and controls (toast, keypads, the on-screen keyboard,
// the cart bar, the language switch), after the pages' shapes and before the role, weight and tone
// rules, as those. A kit widget names these instead of keeping a style sheet of its own.
QString themeKitRules() {
    QString rules = AppTheme::sheet(QStringLiteral(R"(
QWidget[surface="toast"] { border-radius: 14px; }
QWidget[surface="toast"] QLabel { color: $onPrimary; font-size: 14px; font-weight: 800; background: transparent; }
QWidget[surface="amountDisplay"] { background: $background; border-radius: 12px; }
QWidget[surface="keyboardBar"] {
    background: $background; border-bottom: 1px solid $disabledBackground;
    border-top-left-radius: 16px; border-top-right-radius: 16px;
}
QWidget[surface="overlayHandle"] { background: $outlineVariant; border-radius: 2px; }
QLabel[shape="fieldLabel"] { font-size: 14px; font-weight: 700; padding-bottom: 8px; }
QToolButton[shape="tonalButton"] {
    background: $primaryContainer; color: $primary; border: none; border-radius: 20px;
    padding: 0 14px; font-weight: bold;
}
QToolButton[shape="bareRoundButton"] { background: transparent; border: none; border-radius: 22px; }
QLabel[shape="cartBadge"] { background: $error; color: $onPrimary; border-radius: 10px; }
QPushButton[shape="digitKey"] {
    background: $background; color: $onSurface; border: none; border-radius: 12px;
    font-size: 28px; font-weight: 700; padding: 0;
}
QPushButton[shape="digitKey"]:pressed { background: $separator; }
QToolButton[shape="actionKey"] { border: none; border-radius: 12px; }
QPushButton[shape="barTextButton"] {
    background: transparent; color: $primary; font-size: 16px; font-weight: 700; border: none;
    padding: 4px 12px; min-height: 30px;
}
QPushButton[shape="characterKey"] {
    background: $surface; color: $onSurface; border: none; border-radius: 6px;
    font-size: 19px; font-weight: 600; padding: 0;
}
QPushButton[shape="characterKey"]:pressed { background: $separator; }
QPushButton[shape="controlKey"] {
    background: $keyboardControlKey; color: $onSurface; border: none; border-radius: 6px; padding: 0;
    font-size: 12px; font-weight: 700;
}
QPushButton[shape="controlKey"][selected="true"] { background: $surface; }
QPushButton[shape="spaceKey"] {
    background: $surface; color: $onSurface; border: none; border-radius: 6px; padding: 0; font-size: 14px;
}
QPushButton[shape="clearKey"] {
    background: rgba(252, 165, 165, 230); color: $onSurface; border: none; border-radius: 6px; padding: 0;
    font-size: 12px; font-weight: 700;
}
QPushButton[shape="languageSegment"] {
    background: $surface; color: $primary; border: 1px solid $primary; border-radius: 0;
    padding: 6px 16px; font-weight: 800; min-height: 30px;
}
QPushButton[shape="languageSegment"]:checked { background: $primary; color: $onPrimary; }
QPushButton[shape="choicePill"] {
    border-radius: 20px; padding: 0 14px; min-height: 42px; font-weight: 600;
    border: 1px solid $primaryOutline; background: $choiceFill; color: $onSurface;
}
QPushButton[shape="choicePill"]:checked { background: $primary; color: $onPrimary; border-color: $primary; }
)"));
    // The toast and the keypad's action keys in the widget's tone.
    for (const auto& look : themeTones) {
        const QString tone = QLatin1String(look.name);
        rules += QStringLiteral("QWidget[surface=\"toast\"][tone=\"%1\"] { background: %2; }\n"
                                "QToolButton[shape=\"actionKey\"][tone=\"%1\"] { background: %3; }\n")
                     .arg(tone, themeToneColour(look), themeSeeThrough(look.rgb, 0.12));
    }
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
QScrollBar::handle { background: rgba(60, 60, 67, 0.3); border-radius: 2px; }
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
                    rgba(AppColors::primary, 0.055))
               .arg(hex(AppColors::error), rgba(AppColors::surface, 0.96), hex(AppColors::secondaryText),
                    hex(AppColors::inverseSurface), hex(AppColors::background), hex(AppColors::separator),
                    hex(AppColors::subtleSurface), hex(AppColors::errorContainer),
                    QColor::fromRgb(AppColors::warning).lighter(185).name())
               .arg(hex(AppColors::primaryContainer)) +
           themeShapeRules() + themeStaffPageShapeRules() + themeKitRules() + themeRoleRules();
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
    };
    static const QRegularExpression name(QStringLiteral("\\$([A-Za-z]+)"));
    QString written;
    qsizetype from = 0;
    for (const QRegularExpressionMatch& match : name.globalMatch(styleSheet)) {
        const auto found = named.constFind(match.captured(1));
        if (found == named.cend()) continue;
        written += styleSheet.mid(from, match.capturedStart() - from) + hex(*found);
        from = match.capturedEnd();
    }
    return written + styleSheet.mid(from);
}

QString AppTheme::tint(Tone tone, double alpha) {
    return rgba(themeLookOf(tone).rgb, alpha);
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
