#include "features/invoices/presentation/invoice_detail_page.h"

#include "core/localization/app_localizations.h"
#include "core/money/fils_arithmetic.h"
#include "features/invoices/presentation/invoice_detail_texts.h"
#include "shared/ui/router/router_view.h"
#include "shared/ui/theme/app_theme.h"
#include "shared/ui/widgets/app_badge.h"
#include "shared/ui/widgets/app_icons.h"
#include "shared/ui/widgets/bidi_text.h"
#include "shared/ui/widgets/page_parts.h"
#include "shared/ui/widgets/responsive_grid.h"
#include "shared/ui/widgets/widget_language.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace tpos {

namespace {

bool blank(const std::optional<QString>& text) {
    return !text || text->trimmed().isEmpty();
}

QString localTime(const UtcTime& time, const char* pattern) {
    return QLocale::c().toString(time.toLocal(), QString::fromLatin1(pattern));
}

QString statusLabel(PosInvoiceStatus status, const InvoiceDetailTexts& texts) {
    switch (status) {
    case PosInvoiceStatus::paid: return texts.statusPaid();
    case PosInvoiceStatus::voided: return texts.statusVoided();
    case PosInvoiceStatus::refunded: return texts.statusRefunded();
    case PosInvoiceStatus::partiallyRefunded: return texts.statusPartiallyRefunded();
    }
    return texts.statusPaid();
}

AppTheme::Tone statusTone(PosInvoiceStatus status) {
    switch (status) {
    case PosInvoiceStatus::paid: return AppTheme::Tone::success;
    case PosInvoiceStatus::voided: return AppTheme::Tone::muted;
    case PosInvoiceStatus::refunded: return AppTheme::Tone::error;
    case PosInvoiceStatus::partiallyRefunded: return AppTheme::Tone::warning;
    }
    return AppTheme::Tone::success;
}

QString syncLabel(SyncStatus status, const InvoiceDetailTexts& texts) {
    const QString name = syncStatusName(status);
    if (name == QLatin1String("synced")) return texts.syncSynced();
    if (name == QLatin1String("syncing")) return texts.syncSyncing();
    if (name == QLatin1String("failed")) return texts.syncFailed();
    if (name == QLatin1String("conflict")) return texts.syncConflict();
    return texts.syncPending();
}

// An amount taken off: the sign inside the island, so that it stays before the number in Arabic.
QString deducted(Fils fils, const InvoiceDetailTexts& texts) {
    return leftToRightIsland(QStringLiteral("- ") + FilsMoney::formatKwd(fils, texts.languageCode()));
}

QString fullNumber(const PosInvoice& invoice) {
    return invoice.invoiceNumber ? *invoice.invoiceNumber : invoice.localOfflineUuid;
}

// The first text that is not blank, in order.
QString firstFilled(std::initializer_list<std::optional<QString>> texts) {
    for (const std::optional<QString>& text : texts) {
        if (!blank(text)) return *text;
    }
    return {};
}

// A wrapped label lays its text out in the text's own direction; a name in Latin letters would sit
// at the left of a right-to-left page. Anchor it at the page's start edge instead.
void alignToStart(QLabel* label, bool rightToLeft) {
    label->setAlignment(Qt::AlignAbsolute | (rightToLeft ? Qt::AlignRight : Qt::AlignLeft) |
                        Qt::AlignVCenter);
}

QFont monospace(AppTheme::TextRole role, bool bold) {
    QFont font(QStringLiteral("Courier"));
    font.setStyleHint(QFont::Monospace);
    return AppTheme::font(role, bold ? AppTheme::Weight::bold : AppTheme::Weight::regular, font);
}

QFrame* whiteCard(QWidget* parent, const QString& name) {
    auto* card = new QFrame(parent);
    card->setObjectName(name);
    AppTheme::setSurface(card, AppTheme::Surface::card);
    return card;
}

struct DetailRow {
    QString label;
    QString value;
    std::optional<AppTheme::Tone> tone;
    bool leftToRight = false;
};

// A card with a blue icon and title, a thin divider, and its rows 9 apart: the label (small, grey)
// takes the start half, the value (bold) the end half, aligned to the end.
QFrame* detailCard(QWidget* parent, const QString& name, AppGlyph glyph, const QString& title,
                   const QList<DetailRow>& rows) {
    QFrame* card = whiteCard(parent, name);
    card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(9);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* icon = new QLabel(card);
    icon->setPixmap(AppIcons::glyph(glyph, AppTheme::color(AppTheme::Tone::primary)).pixmap(20, 20));
    header->addWidget(icon);
    auto* heading = new QLabel(title, card);
    heading->setObjectName(QStringLiteral("DetailCardTitle"));
    AppTheme::setTextRole(heading, AppTheme::TextRole::bodyLarge, AppTheme::Weight::heavy);
    AppTheme::setTone(heading, AppTheme::Tone::primary);
    header->addWidget(heading, 1);
    layout->addLayout(header);
    auto* divider = new QFrame(card);
    divider->setFixedHeight(1);
    AppTheme::setSurface(divider, AppTheme::Surface::divider);
    layout->addWidget(divider);
    for (const DetailRow& row : rows) {
        auto* line = new QWidget(card);
        line->setObjectName(QStringLiteral("DetailRow"));
        line->setProperty("rowLabel", row.label);
        auto* item = new QHBoxLayout(line);
        item->setContentsMargins(0, 0, 0, 0);
        item->setSpacing(8);
        auto* label = new QLabel(row.label, line);
        label->setWordWrap(true);
        AppTheme::setTextRole(label, AppTheme::TextRole::caption);
        AppTheme::setTone(label, AppTheme::Tone::secondary);
        item->addWidget(label, 1);
        auto* value = new QLabel(row.leftToRight ? leftToRightIsland(row.value) : row.value, line);
        value->setObjectName(QStringLiteral("DetailRowValue"));
        value->setWordWrap(true);
        // At the column's end edge whatever the value's own script: a plain trailing alignment puts
        // a name in the other script at the far side of its half of the row.
        value->setAlignment(Qt::AlignAbsolute | (card->isRightToLeft() ? Qt::AlignLeft : Qt::AlignRight) |
                            Qt::AlignVCenter);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        AppTheme::setTone(value, row.tone.value_or(AppTheme::Tone::onSurface));
        AppTheme::setTextRole(value, AppTheme::TextRole::bodySmall, AppTheme::Weight::bold);
        item->addWidget(value, 1);
        layout->addWidget(line);
    }
    layout->addStretch(1);
    return card;
}

} // namespace

InvoiceDetailPage::InvoiceDetailPage(PosInvoice invoice, QWidget* parent)
    : InvoiceDetailPage(std::move(invoice), InvoiceShownNames(), parent) {}

InvoiceDetailPage::InvoiceDetailPage(PosInvoice invoice, InvoiceShownNames names, QWidget* parent)
    : QWidget(parent), _invoice(std::move(invoice)), _names(std::move(names)) {
    setObjectName(QStringLiteral("InvoiceDetailPage"));
    AppTheme::setSurface(this, AppTheme::Surface::page);
    const InvoiceDetailTexts texts(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildTopBar(texts));

    QVBoxLayout* column = nullptr;
    QScrollArea* scroll = PageParts::scrollingColumn(this, &column, 16, 16);
    scroll->setObjectName(QStringLiteral("InvoiceDetailScroll"));
    column->addWidget(buildHero(texts));
    column->addWidget(buildTotals(texts));
    column->addWidget(buildDetailCards(texts));
    if (QWidget* reason = buildRefundReason(texts)) column->addWidget(reason);
    if (QWidget* customerAndLines = buildCustomerAndLines(texts)) column->addWidget(customerAndLines);
    column->addWidget(buildFullNumber(texts));
    column->addStretch(1);
    layout->addWidget(scroll, 1);
}

bool InvoiceDetailPage::open(QWidget* from, const PosInvoice& invoice, const InvoiceShownNames& names) {
    RouterView* router = RouterView::of(from);
    if (!router) return false;
    router->push(new InvoiceDetailPage(invoice, names, router));
    return true;
}

QString InvoiceDetailPage::shortNumber(const PosInvoice& invoice) {
    return invoice.shortNumber();
}

int InvoiceDetailPage::totalsPerRow(int width) {
    return width >= 520 ? 4 : 2;
}

int InvoiceDetailPage::detailColumns(int width) {
    if (width >= 1100) return 4;
    if (width >= 760) return 2;
    return 1;
}

bool InvoiceDetailPage::customerBesideLines(int width) {
    return width >= 760;
}

QWidget* InvoiceDetailPage::buildTopBar(const InvoiceDetailTexts& texts) {
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("InvoiceDetailTopBar"));
    AppTheme::setSurface(bar, AppTheme::Surface::bar);
    bar->setFixedHeight(58);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 0, 16, 0);
    row->setSpacing(8);

    auto* back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("InvoiceDetailBack"));
    back->setText(texts.back());
    back->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The chevron points backwards in the reading direction.
    back->setIcon(AppIcons::glyph(isRightToLeft() ? AppGlyph::chevronRight : AppGlyph::chevronLeft,
                                  AppTheme::color(AppTheme::Tone::primary)));
    back->setIconSize(QSize(20, 20));
    back->setMinimumSize(88, 44);
    back->setCursor(Qt::PointingHandCursor);
    AppTheme::setShape(back, AppTheme::Shape::flatButton);
    AppTheme::setTextRole(back, AppTheme::TextRole::bodyLarge, AppTheme::Weight::bold);
    AppTheme::setTone(back, AppTheme::Tone::primary);
    connect(back, &QToolButton::clicked, this, [this] {
        Q_EMIT backRequested();
        if (RouterView* router = RouterView::of(this);
            router && router->canPop() && router->currentPage() == this)
            router->pop();
    });
    row->addWidget(back);

    auto* title = new QLabel(texts.title(), bar);
    title->setObjectName(QStringLiteral("InvoiceDetailTitle"));
    title->setAlignment(Qt::AlignCenter);
    AppTheme::setTextRole(title, AppTheme::TextRole::title);
    row->addWidget(title, 1);

    auto* badge =
        new AppBadge(shortNumber(_invoice), AppTheme::color(AppTheme::Tone::primary), std::nullopt, bar);
    badge->setObjectName(QStringLiteral("InvoiceDetailBadge"));
    row->addWidget(badge, 0, Qt::AlignVCenter);
    return bar;
}

QWidget* InvoiceDetailPage::buildHero(const InvoiceDetailTexts& texts) {
    QFrame* hero = PageParts::heroPanel(QStringLiteral("InvoiceDetailHero"), this);
    auto* row = new QHBoxLayout(hero);
    row->setContentsMargins(20, 18, 20, 18);
    row->setSpacing(16);

    auto* start = new QVBoxLayout;
    start->setSpacing(4);
    auto* caption = new QLabel(texts.invoiceNumber(), hero);
    AppTheme::setTextRole(caption, AppTheme::TextRole::bodySmall);
    start->addWidget(caption);
    auto* number = new QLabel(leftToRightIsland(shortNumber(_invoice)), hero);
    number->setObjectName(QStringLiteral("InvoiceDetailShortNumber"));
    number->setFont(monospace(AppTheme::TextRole::displayLarge, true));
    start->addWidget(number);
    auto* whole = new QLabel(hero);
    whole->setObjectName(QStringLiteral("InvoiceDetailHeroNumber"));
    whole->setFont(monospace(AppTheme::TextRole::caption, false));
    whole->setWordWrap(true);
    whole->setMaximumHeight(whole->fontMetrics().lineSpacing() * 2 + 2); // two lines at most
    whole->setText(leftToRightIsland(fullNumber(_invoice)));
    start->addWidget(whole);
    row->addLayout(start, 1);

    auto* end = new QVBoxLayout;
    end->setSpacing(6);
    auto* pill = new QLabel(statusLabel(_invoice.status, texts), hero);
    pill->setObjectName(QStringLiteral("InvoiceDetailStatusPill"));
    pill->setProperty("statusColor", AppTheme::color(statusTone(_invoice.status)).name());
    pill->setAlignment(Qt::AlignCenter);
    AppTheme::setShape(pill, AppTheme::Shape::statusBadge);
    AppTheme::setTone(pill, statusTone(_invoice.status));
    AppTheme::setWeight(pill, AppTheme::Weight::heavy);
    end->addWidget(pill, 0, Qt::AlignTrailing);
    auto* sync = new QLabel(syncLabel(_invoice.syncStatus, texts), hero);
    sync->setObjectName(QStringLiteral("InvoiceDetailSyncLabel"));
    end->addWidget(sync, 0, Qt::AlignTrailing);
    auto* created = new QLabel(leftToRightIsland(localTime(_invoice.createdAt, "yyyy-MM-dd HH:mm")), hero);
    created->setObjectName(QStringLiteral("InvoiceDetailCreated"));
    end->addWidget(created, 0, Qt::AlignTrailing);
    end->addStretch(1);
    row->addLayout(end);
    return hero;
}

QWidget* InvoiceDetailPage::buildTotals(const InvoiceDetailTexts& texts) {
    auto* grid = new ResponsiveGrid(&InvoiceDetailPage::totalsPerRow, 8, this);
    grid->setObjectName(QStringLiteral("InvoiceDetailTotals"));
    struct Tile {
        const char* name;
        QString label;
        Fils amount;
        AppTheme::Tone tone;
    };
    const Tile tiles[] = {
        {"Total", texts.totalTile(), _invoice.totalFils, AppTheme::Tone::primary},
        {"Paid", texts.paid(), _invoice.paidAmountFils, AppTheme::Tone::success},
        {"Change", texts.change(), _invoice.changeDueFils, AppTheme::Tone::muted},
        {"Net", texts.net(), _invoice.totalFils - _invoice.refundedAmountFils, AppTheme::Tone::primaryDark},
    };
    for (const Tile& tile : tiles) {
        QFrame* card = whiteCard(grid, QStringLiteral("InvoiceDetailTile") + QLatin1String(tile.name));
        auto* layout = new QVBoxLayout(card);
        layout->setContentsMargins(14, 12, 14, 12);
        layout->setSpacing(4);
        auto* label = new QLabel(tile.label, card);
        AppTheme::setTextRole(label, AppTheme::TextRole::caption);
        AppTheme::setTone(label, AppTheme::Tone::secondary);
        layout->addWidget(label);
        auto* value = new QLabel(texts.money(tile.amount), card);
        value->setObjectName(QStringLiteral("InvoiceDetailTileValue"));
        AppTheme::setTone(value, tile.tone);
        AppTheme::setTextRole(value, AppTheme::TextRole::title);
        layout->addWidget(value);
        grid->addItem(card);
    }
    return grid;
}

QWidget* InvoiceDetailPage::buildDetailCards(const InvoiceDetailTexts& texts) {
    const AppLocalizations shared = WidgetLanguage::texts(this);
    auto* grid = new ResponsiveGrid(&InvoiceDetailPage::detailColumns, 12, this);
    grid->setObjectName(QStringLiteral("InvoiceDetailCards"));

    QString storeName = _names.storeName(_invoice, texts.languageCode());
    if (storeName.isEmpty()) storeName = QStringLiteral("-");
    QString registerName = _names.registerName(_invoice, texts.languageCode());
    if (registerName.isEmpty()) registerName = _invoice.registerId;
    grid->addItem(detailCard(grid, QStringLiteral("InvoiceDetailStoreCard"), AppGlyph::home,
                             texts.storeDetails(),
                             {{shared.store(), storeName},
                              {shared.registerLabel(), registerName},
                              {texts.storeId(), _invoice.storeId, std::nullopt, true}}));

    const QString cashierName = _names.cashier(_invoice, texts.isArabic());
    grid->addItem(detailCard(grid, QStringLiteral("InvoiceDetailCashierCard"), AppGlyph::people,
                             texts.cashierAndShift(),
                             {{shared.cashier(), cashierName},
                              {texts.shiftId(), _invoice.shiftId, std::nullopt, true},
                              {shared.device(), _invoice.deviceId, std::nullopt, true}}));

    QList<DetailRow> payment{{shared.t(QStringLiteral("paymentMethod")),
                              _invoice.paymentMethodName(_invoice.paymentMethod, shared.languageCode())}};
    if (_invoice.manualPaymentLast4)
        payment.append({texts.lastFourDigits(), QStringLiteral("**** ") + *_invoice.manualPaymentLast4,
                        std::nullopt, true});
    payment.append({shared.total(), texts.money(_invoice.totalFils), AppTheme::Tone::primary});
    payment.append({texts.paid(), texts.money(_invoice.paidAmountFils), AppTheme::Tone::success});
    if (_invoice.discountFils > 0)
        payment.append({shared.discount(), deducted(_invoice.discountFils, texts), AppTheme::Tone::error});
    // The coupon is a discount of its own, as on the printed receipt: Total is what is left of both.
    if (_invoice.couponDiscountFils > 0)
        payment.append({texts.coupon(), deducted(_invoice.couponDiscountFils, texts), AppTheme::Tone::error});
    if (_invoice.refundedAmountFils > 0)
        payment.append(
            {texts.refunded(), deducted(_invoice.refundedAmountFils, texts), AppTheme::Tone::error});
    grid->addItem(detailCard(grid, QStringLiteral("InvoiceDetailPaymentCard"), AppGlyph::creditCard,
                             texts.paymentDetails(), payment));

    QList<DetailRow> state{
        {texts.status(), statusLabel(_invoice.status, texts)},
        {texts.syncStatus(), syncLabel(_invoice.syncStatus, texts)},
        {texts.createdAt(), localTime(_invoice.createdAt, "yyyy-MM-dd HH:mm:ss"), std::nullopt, true}};
    if (_invoice.invoiceNumber)
        state.append({texts.serverInvoiceNumber(), *_invoice.invoiceNumber, std::nullopt, true});
    grid->addItem(detailCard(grid, QStringLiteral("InvoiceDetailStatusCard"), AppGlyph::clock,
                             texts.statusAndTime(), state));
    return grid;
}

QWidget* InvoiceDetailPage::buildRefundReason(const InvoiceDetailTexts& texts) {
    if (blank(_invoice.refundReason)) return nullptr;
    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("InvoiceDetailRefundReason"));
    AppTheme::setSurface(box, AppTheme::Surface::errorPanel);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(14, 12, 14, 12);
    auto* icon = new QLabel(box);
    icon->setPixmap(
        AppIcons::glyph(AppGlyph::warning, AppTheme::color(AppTheme::Tone::error)).pixmap(20, 20));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* text = new QLabel(texts.refundReason() + *_invoice.refundReason, box);
    text->setObjectName(QStringLiteral("InvoiceDetailRefundReasonText"));
    text->setWordWrap(true);
    AppTheme::setWeight(text, AppTheme::Weight::semibold);
    AppTheme::setTone(text, AppTheme::Tone::error);
    row->addWidget(text, 1);
    return box;
}

QWidget* InvoiceDetailPage::buildCustomerAndLines(const InvoiceDetailTexts& texts) {
    // An empty text counts as present: the cashier recorded the field.
    const bool hasCustomer = _invoice.customerName || _invoice.customerPhone || _invoice.customerAddress ||
                             _invoice.customerCivilId;
    const bool hasLines = !_invoice.items.empty();
    if (!hasCustomer && !hasLines) return nullptr;
    auto* grid = new ResponsiveGrid(
        [hasCustomer, hasLines](int width) {
            return hasCustomer && hasLines && InvoiceDetailPage::customerBesideLines(width) ? 2 : 1;
        },
        16, this);
    grid->setObjectName(QStringLiteral("InvoiceDetailCustomerAndLines"));
    if (hasCustomer) {
        const AppLocalizations shared = WidgetLanguage::texts(this);
        QList<DetailRow> rows{
            {texts.name(), _invoice.customerName.value_or(QStringLiteral("-"))},
            {texts.phone(), _invoice.customerPhone.value_or(QStringLiteral("-")), std::nullopt, true}};
        if (_invoice.customerAddress) rows.append({shared.address(), *_invoice.customerAddress});
        if (_invoice.customerCivilId)
            rows.append({shared.civilId(), *_invoice.customerCivilId, std::nullopt, true});
        QFrame* card = detailCard(grid, QStringLiteral("InvoiceDetailCustomerCard"), AppGlyph::people,
                                  texts.customerInformation(), rows);
        card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
        grid->addItem(card, 1, Qt::AlignTop);
    }
    if (hasLines) grid->addItem(buildItemsCard(texts), 2, Qt::AlignTop);
    return grid;
}

QWidget* InvoiceDetailPage::buildItemsCard(const InvoiceDetailTexts& texts) {
    QFrame* card = whiteCard(this, QStringLiteral("InvoiceDetailItemsCard"));
    card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(0, 14, 0, 0);
    layout->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 0, 16, 10);
    header->setSpacing(8);
    auto* icon = new QLabel(card);
    icon->setPixmap(
        AppIcons::glyph(AppGlyph::document, AppTheme::color(AppTheme::Tone::primary)).pixmap(20, 20));
    header->addWidget(icon);
    auto* heading = new QLabel(texts.invoiceItems(), card);
    AppTheme::setTextRole(heading, AppTheme::TextRole::bodyLarge, AppTheme::Weight::heavy);
    AppTheme::setTone(heading, AppTheme::Tone::primary);
    header->addWidget(heading, 1);
    layout->addLayout(header);

    const auto divider = [card, layout] {
        auto* line = new QFrame(card);
        line->setFixedHeight(1);
        AppTheme::setSurface(line, AppTheme::Surface::divider);
        layout->addWidget(line);
    };
    divider();
    for (std::size_t i = 0; i < _invoice.items.size(); ++i) {
        const CartItem& item = _invoice.items[i];
        if (i > 0) divider();
        layout->addWidget(buildItemLine(texts, item, card));
    }

    auto* footer = new QFrame(card);
    footer->setObjectName(QStringLiteral("InvoiceDetailItemsFooter"));
    AppTheme::setSurface(footer, AppTheme::Surface::primaryPanelFoot);
    auto* band = new QHBoxLayout(footer);
    band->setContentsMargins(16, 10, 16, 10);
    band->addStretch(1);
    auto* total =
        new QLabel(texts.totalTile() + QStringLiteral(": ") + texts.money(_invoice.totalFils), footer);
    total->setObjectName(QStringLiteral("InvoiceDetailItemsTotal"));
    AppTheme::setWeight(total, AppTheme::Weight::heavy);
    AppTheme::setTone(total, AppTheme::Tone::primary);
    band->addWidget(total);
    layout->addWidget(footer);
    return card;
}

// A line of the invoice: its names, the quantity and the line's total.
QWidget* InvoiceDetailPage::buildItemLine(const InvoiceDetailTexts& texts, const CartItem& item,
                                          QWidget* card) {
    auto* row = new QWidget(card);
    row->setObjectName(QStringLiteral("InvoiceDetailLine"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(16, 10, 16, 10);
    line->setSpacing(12);

    line->addLayout(itemNames(texts, item, row), 1);

    auto* quantity =
        new QLabel(leftToRightIsland(QStringLiteral("× ") + QString::number(item.quantity)), row);
    quantity->setObjectName(QStringLiteral("InvoiceDetailLineQuantity"));
    AppTheme::setTone(quantity, AppTheme::Tone::secondary);
    line->addWidget(quantity, 0, Qt::AlignTop);
    // A stored line whose total does not fit in fils shows the dash its paper prints.
    const std::optional<Fils> total = item.shownTotalFils();
    auto* amount = new QLabel(total ? texts.money(*total) : FilsArithmetic::outOfRangeText, row);
    amount->setObjectName(QStringLiteral("InvoiceDetailLineTotal"));
    AppTheme::setWeight(amount, AppTheme::Weight::heavy);
    line->addWidget(amount, 0, Qt::AlignTop);
    return row;
}

// The item's name, then its variant, each chosen modifier and the note.
QVBoxLayout* InvoiceDetailPage::itemNames(const InvoiceDetailTexts& texts, const CartItem& item,
                                          QWidget* row) {
    const bool arabic = texts.isArabic();
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    const QString name = arabic ? firstFilled({item.nameAr, item.nameEn, item.name})
                                : firstFilled({item.nameEn, item.nameAr, item.name});
    auto* title = new QLabel(name, row);
    title->setObjectName(QStringLiteral("InvoiceDetailLineName"));
    title->setWordWrap(true);
    alignToStart(title, isRightToLeft());
    AppTheme::setWeight(title, AppTheme::Weight::bold);
    names->addWidget(title);
    if (!blank(item.productVariantId)) {
        const QString variant = arabic
                                    ? firstFilled({item.variantNameAr, item.variantNameEn, item.variantName})
                                    : firstFilled({item.variantNameEn, item.variantNameAr, item.variantName});
        if (!variant.isEmpty()) {
            auto* text = new QLabel(variant, row);
            text->setObjectName(QStringLiteral("InvoiceDetailLineVariant"));
            alignToStart(text, isRightToLeft());
            AppTheme::setTextRole(text, AppTheme::TextRole::caption);
            AppTheme::setTone(text, AppTheme::Tone::secondary);
            names->addWidget(text);
        }
    }
    for (const Json& modifier : item.modifiers) {
        const auto field = [&modifier](const char* key) -> QString {
            if (!modifier.is_object() || !modifier.contains(key) || !modifier[key].is_string()) return {};
            return toQString(modifier[key].get<std::string>()).trimmed();
        };
        QString chosen = arabic ? field("name_ar") : field("name_en");
        if (chosen.isEmpty()) chosen = arabic ? field("name_en") : field("name_ar");
        if (chosen.isEmpty()) chosen = field("name");
        if (chosen.isEmpty()) continue;
        auto* text = new QLabel(QStringLiteral("  + ") + chosen, row);
        text->setObjectName(QStringLiteral("InvoiceDetailLineModifier"));
        alignToStart(text, isRightToLeft());
        AppTheme::setTextRole(text, AppTheme::TextRole::caption);
        AppTheme::setTone(text, AppTheme::Tone::secondary);
        names->addWidget(text);
    }
    if (!blank(item.note)) {
        auto* text = new QLabel(QStringLiteral("(") + texts.note() + QStringLiteral(": ") + *item.note +
                                    QStringLiteral(")"),
                                row);
        text->setObjectName(QStringLiteral("InvoiceDetailLineNote"));
        text->setWordWrap(true);
        alignToStart(text, isRightToLeft());
        QFont italic = text->font();
        italic.setItalic(true);
        text->setFont(italic);
        AppTheme::setTextRole(text, AppTheme::TextRole::caption);
        AppTheme::setTone(text, AppTheme::Tone::secondary);
        names->addWidget(text);
    }
    return names;
}

QWidget* InvoiceDetailPage::buildFullNumber(const InvoiceDetailTexts& texts) {
    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("InvoiceDetailFullNumberBox"));
    AppTheme::setSurface(box, AppTheme::Surface::card);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(6);
    auto* caption = new QLabel(texts.fullInvoiceNumber(), box);
    AppTheme::setTextRole(caption, AppTheme::TextRole::caption);
    AppTheme::setTone(caption, AppTheme::Tone::secondary);
    layout->addWidget(caption);
    auto* number = new QLabel(fullNumber(_invoice), box);
    number->setObjectName(QStringLiteral("InvoiceDetailFullNumber"));
    number->setLayoutDirection(Qt::LeftToRight);
    number->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    number->setFont(monospace(AppTheme::TextRole::body, false));
    number->setWordWrap(true);
    number->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    layout->addWidget(number);
    return box;
}

} // namespace tpos
