#include "shared/ui/theme/app_colors.h"
#include "shared/ui/theme/app_theme.h"
#include "shared/ui/theme/app_theme_rules.h"

namespace tpos {

// The screen kit's own surfaces and controls (the toast, the keypads, the on-screen keyboard, the cart
// bar, the language switch). A kit widget names these instead of keeping a style sheet of its own.
QString AppThemeRules::kit() {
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
    background: $keyboardClearKey; color: $onSurface; border: none; border-radius: 6px; padding: 0;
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
    for (const ToneColour& tone : tones()) {
        rules += QStringLiteral("QWidget[surface=\"toast\"][tone=\"%1\"] { background: %2; }\n"
                                "QToolButton[shape=\"actionKey\"][tone=\"%1\"] { background: %3; }\n")
                     .arg(tone.name, tone.colour, seeThrough(tone.rgb, 0.12));
    }
    return rules;
}

} // namespace tpos
