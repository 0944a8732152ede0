#include "shared/ui/theme/app_theme.h"

#include "shared/ui/theme/app_colors.h"
#include "shared/ui/theme/app_fonts.h"

#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>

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

    void drawItemText(QPainter* painter, const QRect& rect, int alignment, const QPalette& palette, bool enabled,
                      const QString& text, QPalette::ColorRole textRole) const override {
        if (const auto* combo = dynamic_cast<const QComboBox*>(painter->device()))
            alignment = QStyle::visualAlignment(combo->layoutDirection(), Qt::Alignment(alignment));
        QProxyStyle::drawItemText(painter, rect, alignment, palette, enabled, text, textRole);
    }
};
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
QComboBox QAbstractItemView::item { min-height: 44px; padding: 0 16px; }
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
)")
        .arg(family, hex(AppColors::onSurface), hex(AppColors::surface), hex(AppColors::outline),
             hex(AppColors::primary), QColor::fromRgb(AppColors::primary).darker(110).name(),
             hex(AppColors::disabledBackground), hex(AppColors::disabledText),
             rgba(AppColors::primary, 0.055))
        .arg(hex(AppColors::error), rgba(AppColors::surface, 0.96), hex(AppColors::secondaryText),
             hex(AppColors::inverseSurface));
}

QString AppTheme::apply(QApplication& application, const QString& fontsDirectory) {
    const QString family =
        AppFonts::load(fontsDirectory.isEmpty() ? AppFonts::defaultDirectory() : fontsDirectory);
    // Fusion draws the same on every platform and honours the style sheet fully.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) application.setStyle(new AppStyle(fusion));
    application.setPalette(palette());
    QFont font(family);
    font.setPixelSize(14);
    application.setFont(font);
    application.setStyleSheet(styleSheet(family));
    return family;
}

} // namespace tpos
