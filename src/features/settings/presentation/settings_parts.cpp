#include "features/settings/presentation/settings_parts.h"

#include "features/settings/presentation/settings_texts.h"
#include "shared/ui/router/page_guard.h"
#include "shared/ui/theme/app_theme.h"
#include "shared/ui/widgets/app_confirm_dialog.h"
#include "shared/ui/widgets/app_toast.h"
#include "shared/ui/widgets/page_parts.h"
#include "shared/ui/widgets/pos_scaffold.h"
#include "shared/ui/widgets/pos_topbar.h"
#include "shared/ui/widgets/widget_language.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace tpos::SettingsParts {

ScrollingPage scrollingPage(QWidget* page, const QString& title, bool showBack) {
    page->setObjectName(QStringLiteral("SettingsPage"));
    AppTheme::setSurface(page, AppTheme::Surface::page);
    ScrollingPage frame;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    frame.scroll = PageParts::scrollingColumn(page, &frame.column, QMargins(8, 12, 8, 24), 14);
    frame.scroll->setObjectName(QStringLiteral("SettingsScroll"));
    auto* topbar = new PosTopbar(title, {}, showBack, {}, page);
    frame.body = new QWidget(page);
    frame.body->setObjectName(QStringLiteral("SettingsBody"));
    auto* bodyColumn = new QVBoxLayout(frame.body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(0);
    bodyColumn->addWidget(frame.scroll, 1);
    layout->addWidget(new PosScaffold(frame.body, topbar, {}, page));
    return frame;
}

QFrame* surface(QWidget* parent, const QString& objectName) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(objectName.isEmpty() ? QStringLiteral("SettingsSurface") : objectName);
    AppTheme::setSurface(frame, AppTheme::Surface::card);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(12);
    return frame;
}

QLabel* glyphLabel(AppGlyph glyph, QColor color, int size, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(AppIcons::glyph(glyph, color).pixmap(size, size));
    label->setFixedSize(size, size);
    return label;
}

QWidget* titleRow(AppGlyph glyph, const QString& title, const QString& subtitle, QWidget* parent,
                  QColor color) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(
        glyphLabel(glyph, color.isValid() ? color : AppTheme::color(AppTheme::Tone::primary), 26, row), 0,
        Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel* heading = startLabel(title, row);
    heading->setObjectName(QStringLiteral("SettingsSectionTitle"));
    AppTheme::setTextRole(heading, AppTheme::TextRole::titleMedium);
    heading->setWordWrap(true);
    texts->addWidget(heading);
    if (!subtitle.isEmpty()) texts->addWidget(secondaryText(subtitle, row));
    layout->addLayout(texts, 1);
    return row;
}

void alignToStart(QLabel* label) {
    const bool rtl = label->parentWidget() ? label->parentWidget()->isRightToLeft() : label->isRightToLeft();
    label->setAlignment(Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
}

QLabel* startLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    alignToStart(label);
    return label;
}

QLabel* secondaryText(const QString& text, QWidget* parent) {
    auto* label = startLabel(text, parent);
    label->setWordWrap(true);
    AppTheme::setTone(label, AppTheme::Tone::secondary);
    return label;
}

QLabel* leftToRightText(const QString& text, QWidget* parent) {
    // Isolated so that ":" and "/" keep their places among Arabic text.
    QLabel* label = startLabel(QChar(0x2066) + text + QChar(0x2069), parent);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    AppTheme::setTone(label, AppTheme::Tone::secondary);
    return label;
}

QToolButton* iconButton(const QString& objectName, const QString& tooltip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setFixedSize(44, 44);
    button->setIconSize(QSize(22, 22));
    button->setCursor(Qt::PointingHandCursor);
    AppTheme::setShape(button, AppTheme::Shape::flatButton);
    return button;
}

QCoro::Task<bool> confirmAndRemovePrinter(QWidget* page, PrinterRemoval removal) {
    const PageGuard guard(page);
    const SettingsTexts texts(page);
    ConfirmDialogOptions options;
    options.confirmLabel = removal.confirmLabel;
    options.cancelLabel = WidgetLanguage::texts(page).cancel();
    auto asking = showAppConfirmDialog(page, removal.question, removal.title, options);
    const std::optional<bool> answer = co_await std::move(asking);
    if (answer != true || !guard) co_return false;
    try {
        auto removing = removal.remove();
        co_await std::move(removing);
    } catch (const std::exception& error) {
        if (guard)
            AppToast::show(page, texts.printerChangeFailure(error, texts.unableToChangePrinter()),
                           ToastKind::failure);
        co_return false;
    }
    if (!guard) co_return true;
    auto refreshing = removal.refresh();
    co_await std::move(refreshing);
    if (guard && !removal.done.isEmpty()) AppToast::show(page, removal.done, ToastKind::success);
    co_return true;
}

} // namespace tpos::SettingsParts
