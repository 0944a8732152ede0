#include "shared/ui/theme/app_colors.h"
#include "shared/ui/theme/app_theme.h"
#include "shared/ui/theme/app_theme_rules.h"

namespace tpos {

// The selling screens' surfaces and shapes: a cart's lines and their parts, the selling header and the
// strip under it, the restaurant's order panel, the payment dialog's bands, a product's options and a
// coupon's code.
QString AppThemeRules::selling() {
    QString rules = AppTheme::sheet(QStringLiteral(R"(
QWidget[surface="cartLine"] { background: $surface; border: 1px solid $separator; border-radius: 10px; }
QWidget[surface="cartLine"][state="sent"] { background: $surface; border: 1px solid $disabledBackground; border-radius: 10px; }
QWidget[surface="subtleInset"] { background: $subtleSurface; border-radius: 10px; }
QWidget[surface="stepper"] { background: $background; border-radius: 10px; }
QWidget[surface="primaryBand"] { background: $primary; border-radius: 16px; }
QWidget[surface="primaryBand"] QLabel { color: $onPrimary; }
QWidget[surface="headerBar"] { background: $background; border-bottom: 1px solid $outline; }
QWidget[surface="panelHead"] {
    background: $surface; border-bottom: 1px solid $separator;
    border-top-left-radius: 12px; border-top-right-radius: 12px;
}
QWidget[surface="panelFoot"] {
    background: $surface; border-top: 1px solid $separator;
    border-bottom-left-radius: 12px; border-bottom-right-radius: 12px;
}
QWidget[surface="footRule"] { border-top: 1px solid $separator; }
QWidget[surface="sentRule"] { background: $amberOutline; }
QToolButton[shape="roundButton"] { border: none; background: transparent; }
QToolButton[shape="roundButton"]:pressed { background: $background; border-radius: 22px; }
QToolButton[shape="headerButton"] { border: none; border-radius: 10px; background: transparent; }
QToolButton[shape="headerButton"]:hover { background: $separator; }
QToolButton[shape="headerButton"]:disabled { color: $tertiaryText; }
QToolButton[shape="outlinedButton"] {
    border: 1px solid $outline; border-radius: 10px; background: $surface; padding: 0 8px;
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
                 .arg(seeThrough(AppColors::amber, 30), seeThrough(AppColors::primary, 20),
                      rgba(AppColors::success, 0.45));
    // The chips and the band drawn in the widget's tone, one rule each per tone.
    for (const ToneColour& tone : tones()) {
        rules +=
            QStringLiteral(
                "QPushButton[shape=\"toggleChip\"][tone=\"%1\"] { color: %2; }\n"
                "QPushButton[shape=\"toggleChip\"][tone=\"%1\"][selected=\"true\"] {"
                " background: %2; color: %3; border-color: %2; }\n"
                "QPushButton[shape=\"tintedPill\"][tone=\"%1\"] {"
                " background: %4; color: %2; border: 1px solid %5; }\n"
                "QWidget[surface=\"tintedBand\"][tone=\"%1\"] { background: %6; border-radius: 12px; }\n")
                .arg(tone.name, tone.colour, hex(AppColors::onPrimary), seeThrough(tone.rgb, 0.12),
                     seeThrough(tone.rgb, 0.25), seeThrough(tone.rgb, 30));
    }
    return rules;
}

} // namespace tpos
