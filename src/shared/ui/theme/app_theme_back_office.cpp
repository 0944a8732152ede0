#include "shared/ui/theme/app_colors.h"
#include "shared/ui/theme/app_theme.h"
#include "shared/ui/theme/app_theme_rules.h"

namespace tpos {

// The surfaces and shapes of the staff, shift, settings and back-office pages: an invoice's bars,
// bands and badges, panels and tiles of figures, table cells, chips and keys whose fill follows their
// state, and marks filled in the widget's own tone.
QString AppThemeRules::backOffice() {
    QString rules = AppTheme::sheet(QStringLiteral(R"(
QWidget[surface="errorPanel"] { background: $errorContainer; border: 1px solid $errorOutline; border-radius: 12px; }
QWidget[surface="bar"] { background: $surface; border-bottom: 1px solid $outline; }
QWidget[surface="primaryPanelFoot"] {
    background: $primaryContainer; border-bottom-left-radius: 12px; border-bottom-right-radius: 12px;
}
QFrame[surface="rule"] { color: $outline; }
QPushButton[shape="filterChip"] {
    background: $surface; border-radius: 20px; min-height: 40px; max-height: 40px; padding: 0 18px;
}
QLabel[shape="statusBadge"] { color: $onPrimary; border-radius: 12px; padding: 4px 14px; }
QWidget[surface="sheetFoot"] { border-top: 1px solid $outline; }
QWidget[surface="pendingPanel"] { background: $surface; border: 2px solid $warning; border-radius: 12px; }
QWidget[surface="listPanel"] { background: $surface; border: 1px solid $outline; border-radius: 8px; }
QWidget[surface="popupPanel"] { background: $surface; border: 1px solid $outline; border-radius: 10px; }
QWidget[surface="codePanel"] { background: $subtleSurface; border-radius: 8px; }
QWidget[surface="summaryPanel"] { background: $background; border-radius: 10px; }
QWidget[surface="figureTile"] { background: $background; border-radius: 10px; border: 1px solid $outline; }
QWidget[surface="metricTile"] { background: $surface; border-radius: 8px; }
QWidget[surface="metricTile"][selected="true"] { background: $primary; border-radius: 8px; }
QWidget[surface="metricTile"][selected="true"] QLabel { color: $onPrimary; }
QWidget[surface="heroHeader"] {
    background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 $gradientStart, stop:1 $headerGradientEnd);
}
QWidget[surface="heroHeader"] QLabel { color: $onPrimary; }
QWidget[surface="iconTile"] { background: $primaryContainer; border-radius: 12px; }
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
    // The chips, badges, marks and pills in the widget's tone, one rule each per tone.
    for (const ToneColour& tone : tones()) {
        rules += QStringLiteral(
                     "QPushButton[shape=\"filterChip\"][tone=\"%1\"] { color: %2; border: 1px solid %2; }\n"
                     "QPushButton[shape=\"filterChip\"][tone=\"%1\"]:checked { background: %2; color: %3; }\n"
                     "QLabel[shape=\"statusBadge\"][tone=\"%1\"] { background: %2; color: %3; }\n")
                     .arg(tone.name, tone.colour, hex(AppColors::onPrimary));
        rules += QStringLiteral("QWidget[surface=\"toneDot\"][tone=\"%1\"] { background: %2; }\n")
                     .arg(tone.name, tone.colour);
        rules += QStringLiteral("QWidget[surface=\"toneCircle\"][tone=\"%1\"] { background: %2; }\n")
                     .arg(tone.name, seeThrough(tone.rgb, 36));
        rules += QStringLiteral("QWidget[surface=\"toneMark\"][tone=\"%1\"] { background: %2; }\n")
                     .arg(tone.name, QColor::fromRgb(tone.rgb).lighter(185).name());
        rules += QStringLiteral("QLabel[shape=\"statePill\"][tone=\"%1\"] { background: %2; }\n")
                     .arg(tone.name, rgba(tone.rgb, 0.12));
    }
    return rules;
}

} // namespace tpos
