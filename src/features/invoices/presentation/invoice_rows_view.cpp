#include "features/invoices/presentation/invoice_rows_view.h"

#include "core/localization/app_localizations.h"
#include "core/localization/ui_language.h"
#include "features/invoices/presentation/invoice_texts.h"
#include "features/payments/models/payment_method_codes.h"
#include "shared/ui/theme/app_theme.h"
#include "shared/ui/widgets/app_icons.h"
#include "shared/ui/widgets/app_spinner.h"
#include "shared/ui/widgets/widget_language.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QToolTip>

namespace tpos {

namespace {

AppGlyph glyphOf(InvoiceAction action, Qt::LayoutDirection direction) {
    switch (action) {
    case InvoiceAction::pdf: return AppGlyph::document;
    case InvoiceAction::paymentMethod: return AppGlyph::creditCard;
    case InvoiceAction::refund: return AppGlyph::payments;
    case InvoiceAction::voidSale: return AppGlyph::close;
    case InvoiceAction::reprint: return AppGlyph::printer;
    case InvoiceAction::details:
        return direction == Qt::RightToLeft ? AppGlyph::chevronLeft : AppGlyph::chevronRight;
    }
    return AppGlyph::document;
}

// The start of the reading direction, for the painter (which does not mirror alignments itself).
int leadingAlignment(Qt::LayoutDirection direction) {
    return static_cast<int>(Qt::AlignVCenter | QStyle::visualAlignment(direction, Qt::AlignLeading));
}

QString dateOf(const PosInvoice& invoice) {
    return invoice.createdAt.toLocal().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString languageOf(const QStyleOptionViewItem& option) {
    return WidgetLanguage::of(option.widget);
}

// A rounded pill: the text in `color` over the same colour at 12 %; returns the width it took.
int drawPill(QPainter* painter, const QRect& area, const QString& text, const QColor& color,
             const QFont& font, Qt::LayoutDirection direction) {
    const QFontMetrics metrics(font);
    const int width = std::min(area.width(), metrics.horizontalAdvance(text) + 20);
    const int height = std::min(area.height(), metrics.height() + 8);
    QRect pill(area.left(), area.center().y() - height / 2 + 1, width, height);
    pill = QStyle::visualRect(direction, area, pill);
    QColor fill = color;
    fill.setAlphaF(0.12);
    painter->setPen(Qt::NoPen);
    painter->setBrush(fill);
    painter->drawRoundedRect(pill, height / 2.0, height / 2.0);
    painter->setFont(font);
    painter->setPen(color);
    painter->drawText(pill.adjusted(8, 0, -8, 0), Qt::AlignCenter,
                      metrics.elidedText(text, Qt::ElideRight, pill.width() - 16));
    return width;
}

// A text laid out left to right (numbers, amounts, dates), aligned to the start of `area`.
void drawLeftToRight(QPainter* painter, const QRect& area, const QString& text, Qt::LayoutDirection direction,
                     Qt::Alignment horizontal = Qt::AlignLeading) {
    Qt::Alignment alignment = Qt::AlignVCenter;
    const bool start = horizontal == Qt::AlignLeading;
    if (direction == Qt::RightToLeft)
        alignment |= start ? Qt::AlignRight : Qt::AlignLeft;
    else
        alignment |= start ? Qt::AlignLeft : Qt::AlignRight;
    const QString shown = painter->fontMetrics().elidedText(text, Qt::ElideRight, area.width());
    painter->save();
    painter->setLayoutDirection(Qt::LeftToRight);
    painter->drawText(area, static_cast<int>(alignment), shown);
    painter->restore();
}

void drawNet(QPainter* painter, const QRect& area, const PosInvoice& invoice,
             const QStyleOptionViewItem& option, Qt::Alignment horizontal, const QString& language) {
    QFont font = AppTheme::font(AppTheme::TextRole::bodyLarge, AppTheme::Weight::bold, option.font);
    const bool voided = invoice.status == PosInvoiceStatus::voided;
    font.setStrikeOut(voided);
    painter->setFont(font);
    painter->setPen(AppTheme::color(voided ? AppTheme::Tone::muted : AppTheme::Tone::primary));
    drawLeftToRight(painter, area, FilsMoney::formatKwd(InvoiceListQuery::netFils(invoice), language),
                    option.direction, horizontal);
}

} // namespace

InvoiceListStyle InvoiceListStyle::status(PosInvoiceStatus status, const QString& languageCode) {
    const InvoiceTexts texts(languageCode);
    switch (status) {
    case PosInvoiceStatus::paid: return {texts.invoiceStatusPaid(), AppTheme::color(AppTheme::Tone::success)};
    case PosInvoiceStatus::voided:
        return {texts.invoiceStatusVoided(), AppTheme::color(AppTheme::Tone::muted)};
    case PosInvoiceStatus::refunded:
        return {texts.invoiceStatusRefunded(), AppTheme::color(AppTheme::Tone::error)};
    case PosInvoiceStatus::partiallyRefunded:
        return {texts.invoiceStatusPartiallyRefunded(), AppTheme::color(AppTheme::Tone::warning)};
    }
    return {texts.invoiceStatusPaid(), AppTheme::color(AppTheme::Tone::success)};
}

InvoiceListStyle InvoiceListStyle::payment(const QString& code, const QString& languageCode) {
    // Named by the one table of methods; the colour by the method's code.
    const QString name = PaymentMethods::nameOf(code, languageCode);
    const StandardPaymentMethod* standard = PaymentMethods::standardOf(code);
    const QString key = standard ? standard->code : QString();
    if (key == PaymentMethodCode::cash) return {name, AppTheme::color(AppTheme::Tone::success)};
    if (key == PaymentMethodCode::knet) return {name, AppTheme::color(AppTheme::Paint::knetPayment)};
    if (key == PaymentMethodCode::card) return {name, AppTheme::color(AppTheme::Paint::cardPayment)};
    return {name, AppTheme::color(AppTheme::Tone::warning)};
}

QString InvoiceListStyle::paymentBadgeText(const PosInvoice& invoice, const QString& languageCode) {
    QString text = invoice.paymentMethodName(invoice.paymentMethod, languageCode);
    if (invoice.manualPaymentLast4 && !invoice.manualPaymentLast4->isEmpty())
        text += QStringLiteral(" • ") + *invoice.manualPaymentLast4;
    return text;
}

QColor InvoiceListStyle::actionColor(InvoiceAction action) {
    switch (action) {
    case InvoiceAction::refund: return AppTheme::color(AppTheme::Tone::error);
    case InvoiceAction::voidSale: return AppTheme::color(AppTheme::Tone::warning);
    default: return AppTheme::color(AppTheme::Tone::primary);
    }
}

QString InvoiceListStyle::actionTooltip(InvoiceAction action, const QString& languageCode) {
    const InvoiceTexts texts(languageCode);
    switch (action) {
    case InvoiceAction::pdf: return texts.invoiceActionPdf();
    case InvoiceAction::paymentMethod: return texts.invoiceActionPaymentMethod();
    case InvoiceAction::refund: return texts.invoiceActionRefund();
    case InvoiceAction::voidSale: return texts.invoiceActionVoid();
    case InvoiceAction::reprint: return texts.invoiceActionReprint();
    case InvoiceAction::details: return texts.invoiceActionDetails();
    }
    return {};
}

void InvoiceRowsModel::setRows(std::vector<PosInvoice> rows) {
    beginResetModel();
    _rows = std::move(rows);
    endResetModel();
}

void InvoiceRowsModel::setNames(InvoiceShownNames names, bool arabic) {
    _names = std::move(names);
    _arabic = arabic;
    if (!_rows.empty()) Q_EMIT dataChanged(index(0), index(rowCount() - 1));
}

void InvoiceRowsModel::setBusy(QSet<QString> changingPayment, QSet<QString> reprinting,
                               QSet<QString> generatingPdf) {
    _changingPayment = std::move(changingPayment);
    _reprinting = std::move(reprinting);
    _generatingPdf = std::move(generatingPdf);
    if (!_rows.empty()) Q_EMIT dataChanged(index(0), index(rowCount() - 1));
}

InvoiceRowActions InvoiceRowsModel::actionsAt(int row) const {
    const PosInvoice& invoice = invoiceAt(row);
    return InvoiceRowActions::of(invoice, _changingPayment.contains(invoice.localOfflineUuid),
                                 _reprinting.contains(invoice.localOfflineUuid));
}

bool InvoiceRowsModel::pdfBusy(int row) const {
    return _generatingPdf.contains(invoiceAt(row).localOfflineUuid);
}

bool InvoiceRowsModel::offers(int row, InvoiceAction action) const {
    const InvoiceRowActions actions = actionsAt(row);
    switch (action) {
    case InvoiceAction::pdf: return !pdfBusy(row);
    case InvoiceAction::paymentMethod: return actions.paymentMethod;
    case InvoiceAction::refund: return actions.refund;
    case InvoiceAction::voidSale: return actions.voidSale;
    case InvoiceAction::reprint: return actions.reprint;
    case InvoiceAction::details: return true;
    }
    return false;
}

int InvoiceRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(_rows.size());
}

QVariant InvoiceRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const PosInvoice& invoice = invoiceAt(index.row());
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return invoice.shortNumber();
    if (role == Qt::UserRole) return invoice.localOfflineUuid;
    return {};
}

QList<QRect> InvoiceRowDelegate::tableColumns(const QRect& area, Qt::LayoutDirection direction) {
    // The fixed columns give way (never the controls) so date and cashier keep at least 160.
    const int badges = numberWidth + paymentWidth + statusWidth + netWidth;
    const int room = area.width() - 24 - actionsWidth - 160;
    const double scale = room >= badges ? 1.0 : std::max(0.5, static_cast<double>(room) / badges);
    const int number = static_cast<int>(numberWidth * scale);
    const int payment = static_cast<int>(paymentWidth * scale);
    const int status = static_cast<int>(statusWidth * scale);
    const int net = static_cast<int>(netWidth * scale);
    const int shared = std::max(0, area.width() - 24 - actionsWidth - number - payment - status - net);
    const int date = shared * 3 / 5;
    const int cashier = shared - date;
    const int widths[] = {number, date, cashier, payment, status, net, actionsWidth};
    QList<QRect> columns;
    int x = area.left() + 12;
    for (int width : widths) {
        columns << QStyle::visualRect(direction, area, QRect(x, area.top(), width, area.height()));
        x += width;
    }
    return columns;
}

QRect InvoiceRowDelegate::actionsArea(const QRect& rowRect, Qt::LayoutDirection direction) const {
    if (_wide) {
        const QRect column = tableColumns(rowRect, direction).at(6);
        return QRect(column.left(), rowRect.center().y() - actionSize / 2 + 1, actionsWidth, actionSize);
    }
    const QRect card = rowRect.adjusted(0, 0, 0, -cardGap);
    QRect area(card.left() + 14, card.bottom() - actionSize - 6, actionsWidth, actionSize);
    return QStyle::visualRect(direction, card, area);
}

QRect InvoiceRowDelegate::actionRect(const QRect& rowRect, InvoiceAction action,
                                     Qt::LayoutDirection direction) const {
    const QRect area = actionsArea(rowRect, direction);
    const int position = static_cast<int>(action);
    const QRect logical(area.left() + position * actionSize, area.top(), actionSize, actionSize);
    return QStyle::visualRect(direction, area, logical);
}

void InvoiceRowDelegate::paintActions(QPainter* painter, const QStyleOptionViewItem& option,
                                      const InvoiceRowsModel& model, int row) const {
    for (InvoiceAction action : kInvoiceActions) {
        const QRect target = actionRect(option.rect, action, option.direction);
        const InvoiceRowActions actions = model.actionsAt(row);
        const bool busy = (action == InvoiceAction::pdf && model.pdfBusy(row)) ||
                          (action == InvoiceAction::paymentMethod && actions.paymentMethodBusy) ||
                          (action == InvoiceAction::reprint && actions.reprintBusy);
        const QColor color = InvoiceListStyle::actionColor(action);
        const QRect icon(target.center().x() - 10, target.center().y() - 10, 20, 20);
        if (busy) {
            painter->drawPixmap(icon,
                                AppSpinner::frame(20, color, 0, painter->device()->devicePixelRatioF()));
            continue;
        }
        // Offered: the action's colour on its tint. Not offered: a faint outline and a pale mark, the
        // same for every action, so a control that does nothing never passes for one that does.
        const bool offered = model.offers(row, action);
        const QColor shown = offered ? color : AppTheme::color(AppTheme::Paint::outlineVariant);
        QColor fill = shown;
        fill.setAlphaF(0.12);
        painter->setPen(offered ? QPen(Qt::NoPen) : QPen(AppTheme::color(AppTheme::Paint::outline), 1));
        painter->setBrush(offered ? QBrush(fill) : QBrush(Qt::NoBrush));
        painter->drawRoundedRect(QRectF(target.adjusted(4, 4, -4, -4)).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        painter->drawPixmap(icon, AppIcons::glyph(glyphOf(action, option.direction), shown).pixmap(20, 20));
    }
}

void InvoiceRowDelegate::paintTableRow(QPainter* painter, const QStyleOptionViewItem& option,
                                       const InvoiceRowsModel& model, int row) const {
    const PosInvoice& invoice = model.invoiceAt(row);
    const QString language = languageOf(option);
    painter->fillRect(option.rect, (option.state & QStyle::State_MouseOver)
                                       ? AppTheme::color(AppTheme::Paint::subtleSurface)
                                       : Qt::white);
    painter->setPen(AppTheme::color(AppTheme::Paint::outline));
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    const QList<QRect> columns = tableColumns(option.rect, option.direction);
    const QFont small =
        AppTheme::font(AppTheme::TextRole::bodySmall, AppTheme::Weight::semibold, option.font);
    drawPill(painter, columns[0].adjusted(0, 0, -8, 0), invoice.shortNumber(),
             AppTheme::color(AppTheme::Tone::primary),
             AppTheme::font(AppTheme::TextRole::bodySmall, AppTheme::Weight::bold, option.font),
             option.direction);
    painter->setFont(AppTheme::font(AppTheme::TextRole::body, AppTheme::Weight::regular, option.font));
    painter->setPen(AppTheme::color(AppTheme::Tone::onSurface));
    drawLeftToRight(painter, columns[1].adjusted(4, 0, -8, 0), dateOf(invoice), option.direction);
    const QRect cashier = columns[2].adjusted(4, 0, -8, 0);
    painter->drawText(
        cashier, leadingAlignment(option.direction),
        painter->fontMetrics().elidedText(model.cashierAt(row), Qt::ElideRight, cashier.width()));
    const InvoiceListStyle payment = InvoiceListStyle::payment(invoice.paymentMethod, language);
    drawPill(painter, columns[3].adjusted(0, 0, -8, 0), InvoiceListStyle::paymentBadgeText(invoice, language),
             payment.color, small, option.direction);
    const InvoiceListStyle status = InvoiceListStyle::status(invoice.status, language);
    drawPill(painter, columns[4].adjusted(0, 0, -8, 0), status.label, status.color, small, option.direction);
    drawNet(painter, columns[5].adjusted(0, 0, -8, 0), invoice, option, Qt::AlignLeading, language);
    paintActions(painter, option, model, row);
}

void InvoiceRowDelegate::paintCard(QPainter* painter, const QStyleOptionViewItem& option,
                                   const InvoiceRowsModel& model, int row) const {
    const PosInvoice& invoice = model.invoiceAt(row);
    const QString language = languageOf(option);
    const QRect card = option.rect.adjusted(0, 0, 0, -cardGap);
    const InvoiceListStyle status = InvoiceListStyle::status(invoice.status, language);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter->setPen(AppTheme::color(AppTheme::Paint::outline));
    painter->setBrush(Qt::white);
    painter->drawPath(shape);
    painter->save();
    painter->setClipPath(shape);
    painter->fillRect(
        QStyle::visualRect(option.direction, card, QRect(card.left(), card.top(), 5, card.height())),
        status.color);
    painter->restore();
    const QRect inner = card.adjusted(16, 10, -14, -10);
    // First line: number badge and status pill at the start, the net amount at the end.
    const QRect first(inner.left(), inner.top(), inner.width(), 30);
    const int badge = drawPill(
        painter, first, invoice.shortNumber(), AppTheme::color(AppTheme::Tone::primary),
        AppTheme::font(AppTheme::TextRole::bodySmall, AppTheme::Weight::bold, option.font), option.direction);
    QRect afterBadge(first.left() + badge + 8, first.top(), first.width() / 2, first.height());
    afterBadge = QStyle::visualRect(option.direction, first, afterBadge);
    drawPill(painter, afterBadge, status.label, status.color,
             AppTheme::font(AppTheme::TextRole::bodySmall, AppTheme::Weight::semibold, option.font),
             option.direction);
    drawNet(painter, first, invoice, option, Qt::AlignTrailing, language);
    // Second line: the cashier and the time.
    const QRect second(inner.left(), first.bottom() + 6, inner.width(), 24);
    const int half = second.width() * 3 / 5;
    const QColor grey = AppTheme::color(AppTheme::Tone::secondary);
    painter->setFont(AppTheme::font(AppTheme::TextRole::bodySmall, AppTheme::Weight::regular, option.font));
    painter->setPen(grey);
    QRect personIcon =
        QStyle::visualRect(option.direction, second, QRect(second.left(), second.center().y() - 8, 16, 16));
    painter->drawPixmap(personIcon, AppIcons::glyph(AppGlyph::people, grey).pixmap(16, 16));
    QRect cashier = QStyle::visualRect(option.direction, second,
                                       QRect(second.left() + 22, second.top(), half - 30, second.height()));
    painter->drawText(
        cashier, leadingAlignment(option.direction),
        painter->fontMetrics().elidedText(model.cashierAt(row), Qt::ElideRight, cashier.width()));
    QRect clockIcon = QStyle::visualRect(option.direction, second,
                                         QRect(second.left() + half, second.center().y() - 8, 16, 16));
    painter->drawPixmap(clockIcon, AppIcons::glyph(AppGlyph::clock, grey).pixmap(16, 16));
    QRect date = QStyle::visualRect(
        option.direction, second,
        QRect(second.left() + half + 22, second.top(), second.width() - half - 22, second.height()));
    drawLeftToRight(painter, date, dateOf(invoice), option.direction);
    // Third line: the payment badge.
    const QRect third(inner.left(), second.bottom() + 6, inner.width(), 28);
    const InvoiceListStyle payment = InvoiceListStyle::payment(invoice.paymentMethod, language);
    drawPill(painter, third, InvoiceListStyle::paymentBadgeText(invoice, language), payment.color,
             AppTheme::font(AppTheme::TextRole::bodySmall, AppTheme::Weight::semibold, option.font),
             option.direction);
    // A divider, then the controls.
    const int dividerY = card.bottom() - actionSize - 12;
    painter->setPen(AppTheme::color(AppTheme::Paint::outline));
    painter->drawLine(inner.left(), dividerY, inner.right(), dividerY);
    paintActions(painter, option, model, row);
}

void InvoiceRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    const auto* model = qobject_cast<const InvoiceRowsModel*>(index.model());
    if (!model) return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (_wide)
        paintTableRow(painter, option, *model, index.row());
    else
        paintCard(painter, option, *model, index.row());
    painter->restore();
}

QSize InvoiceRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return {_rowWidth > 0 ? _rowWidth : option.rect.width(), _wide ? tableRowHeight : cardHeight + cardGap};
}

bool InvoiceRowDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                     const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() != QEvent::MouseButtonRelease)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const auto* rows = qobject_cast<const InvoiceRowsModel*>(model);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (!rows || mouse->button() != Qt::LeftButton) return false;
    const QPoint at = mouse->position().toPoint();
    for (InvoiceAction action : kInvoiceActions) {
        if (!actionRect(option.rect, action, option.direction).contains(at)) continue;
        if (rows->offers(index.row(), action)) Q_EMIT actionTriggered(index.row(), action);
        return true; // a control without a handler takes the tap and does nothing
    }
    if (!_wide && !option.rect.adjusted(0, 0, 0, -cardGap).contains(at)) return false;
    Q_EMIT actionTriggered(index.row(), InvoiceAction::details);
    return true;
}

bool InvoiceRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                   const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() == QEvent::ToolTip) {
        for (InvoiceAction action : kInvoiceActions) {
            if (actionRect(option.rect, action, option.direction).contains(event->pos())) {
                QToolTip::showText(event->globalPos(),
                                   InvoiceListStyle::actionTooltip(action, WidgetLanguage::of(view)), view);
                return true;
            }
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace tpos
