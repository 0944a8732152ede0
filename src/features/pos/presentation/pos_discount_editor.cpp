#include "features/pos/presentation/pos_discount_editor.h"

#include "features/pos/presentation/selling_texts.h"
#include "shared/ui/router/page_guard.h"
#include "shared/ui/theme/app_theme.h"
#include "shared/ui/widgets/app_dialog.h"
#include "shared/ui/widgets/app_icons.h"
#include "shared/ui/widgets/numeric_keyboard.h"
#include "shared/ui/widgets/overlay_host.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tpos {

namespace {

QPushButton* discountChoice(AppDialog* dialog, AppGlyph glyph, const QString& title, const QString& subtitle,
                            PosDiscountType type) {
    auto* button = new QPushButton(dialog);
    button->setObjectName(type == PosDiscountType::percentage ? QStringLiteral("DiscountPercentage")
                                                              : QStringLiteral("DiscountFixedAmount"));
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    // The height goes in the button's own style: the theme's button style would otherwise set a
    // minimum of its own and cut the explanation line under the name.
    AppTheme::setShape(button, AppTheme::Shape::optionTile);
    auto* row = new QHBoxLayout(button);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(12);
    auto* icon = new QLabel(button);
    icon->setPixmap(AppIcons::glyph(glyph, AppTheme::color(AppTheme::Tone::primary)).pixmap(28, 28));
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = new QLabel(title, button);
    AppTheme::setTextRole(name, AppTheme::TextRole::titleSmall, AppTheme::Weight::bold);
    AppTheme::setSurface(name, AppTheme::Surface::transparent);
    name->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* hint = new QLabel(subtitle, button);
    AppTheme::setTextRole(hint, AppTheme::TextRole::bodySmall);
    AppTheme::setTone(hint, AppTheme::Tone::muted);
    AppTheme::setSurface(hint, AppTheme::Surface::transparent);
    hint->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(name);
    texts->addWidget(hint);
    row->addWidget(icon);
    row->addLayout(texts, 1);
    QObject::connect(button, &QPushButton::clicked, dialog,
                     [dialog, type] { dialog->finish(QVariant(static_cast<int>(type))); });
    dialog->addChoice(button);
    return button;
}

} // namespace

AppDialog* openDiscountTypeDialog(const QWidget* context) {
    const OverlayHost* host = OverlayHost::of(context);
    if (!host) return nullptr;
    for (OverlayPanel* panel : host->openPanels())
        if (panel->objectName() == QLatin1String("DiscountTypeDialog"))
            return qobject_cast<AppDialog*>(panel);
    return nullptr;
}

QCoro::Task<std::optional<Fils>> showPosDiscountEditor(QWidget* context, Fils currentDiscountFils,
                                                       Fils subtotalFils) {
    const PageGuard guard(context);
    const SellingTexts texts(context);
    auto* dialog = new AppDialog(texts.discountType(), context);
    dialog->setObjectName(QStringLiteral("DiscountTypeDialog"));
    discountChoice(dialog, AppGlyph::percent, texts.discountPercentage(), texts.discountOfSubtotal(),
                   PosDiscountType::percentage);
    discountChoice(dialog, AppGlyph::payments, texts.discountFixedAmount(), texts.discountSpecificAmount(),
                   PosDiscountType::fixedAmount);
    const std::optional<int> chosen = co_await presentOverlayAs<int>(dialog);
    if (!chosen || !guard) co_return std::nullopt;

    if (static_cast<PosDiscountType>(*chosen) == PosDiscountType::fixedAmount) {
        co_return co_await showNumericFilsKeyboard(context, currentDiscountFils, texts.fixedDiscountAmount());
    }
    const std::optional<double> percent = co_await showNumericKeyboard(
        context, texts.discountPercentageMax(), posDiscountPercentOf(currentDiscountFils, subtotalFils));
    if (!percent || !guard) co_return std::nullopt;
    co_return calculatePosDiscountFils(subtotalFils, *percent);
}

} // namespace tpos
