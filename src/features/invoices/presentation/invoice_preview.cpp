#include "features/invoices/presentation/invoice_preview.h"

#include "core/localization/app_localizations.h"
#include "core/money/fils_arithmetic.h"
#include "core/money/tafkeet.h"
#include "features/invoices/presentation/invoice_texts.h"
#include "features/payments/models/manual_payment_labels.h"
#include "shared/ui/theme/app_theme.h"
#include "shared/ui/widgets/app_icons.h"
#include "shared/ui/widgets/bidi_text.h"
#include "shared/ui/widgets/elided_label.h"

#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace tpos {

namespace {

std::optional<QString> shownText(const std::optional<QString>& text) {
    if (!text || text->trimmed().isEmpty()) return std::nullopt;
    return text;
}

// Right to left when the text holds Arabic, left to right otherwise, whatever the page's direction.
Qt::LayoutDirection directionOf(const QString& text) {
    return ReceiptFormats::hasArabic(text) ? Qt::RightToLeft : Qt::LeftToRight;
}

// One label and value row of the receipt: the label at the start of the reading direction, the
// value at the end, read right to left when it holds Arabic.
class ReceiptMetaRow : public QWidget {
public:
    ReceiptMetaRow(const QString& label, const QString& value, QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("ReceiptMetaRow"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 3, 0, 3);
        row->setSpacing(12);
        auto* name = new QLabel(label, this);
        name->setObjectName(QStringLiteral("ReceiptMetaLabel"));
        name->setWordWrap(true);
        name->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
        auto* shown = new QLabel(ReceiptFormats::hasArabic(value) ? value : leftToRightIsland(value), this);
        shown->setObjectName(QStringLiteral("ReceiptMetaValue"));
        shown->setProperty("plainValue", value);
        shown->setLayoutDirection(directionOf(value));
        shown->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
        for (QLabel* text : {name, shown})
            text->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: 500;"));
        row->addWidget(name, 1);
        row->addWidget(shown, 0);
    }
};

QLabel* textLabel(const QString& text, const QString& style, QWidget* parent, const char* name = nullptr) {
    auto* label = new QLabel(text, parent);
    if (name) label->setObjectName(QString::fromLatin1(name));
    label->setStyleSheet(style);
    label->setWordWrap(true);
    return label;
}

QLabel* glyphLabel(AppGlyph glyph, int size, QWidget* parent) {
    auto* icon = new QLabel(parent);
    icon->setPixmap(AppIcons::glyph(glyph, AppTheme::color(AppTheme::Tone::secondary)).pixmap(size, size));
    icon->setFixedSize(size, size);
    return icon;
}

QString escaped(const QString& text) {
    return text.toHtmlEscaped();
}

// The item cell: the line's name in bold, a smaller line per named modifier and the note. A product
// without a name in the language shows its other one, as the printed receipt does.
QString itemCellHtml(const CartItem& item, const InvoiceTexts& texts) {
    const bool arabic = texts.isArabic();
    QString html = QStringLiteral("<b>%1</b>").arg(escaped(item.shownName(arabic)));
    for (const Json& modifier : item.modifiers) {
        if (!modifier.is_object()) continue;
        const char* key = arabic ? "name_ar" : "name_en";
        QString name;
        if (modifier.contains(key)) {
            const Json& value = modifier.at(key);
            name = value.is_string() ? toQString(value.get_ref<const std::string&>()) : QString();
        } else if (modifier.contains("name") && modifier.at("name").is_string()) {
            name = toQString(modifier.at("name").get_ref<const std::string&>());
        }
        if (name.isEmpty()) continue;
        html +=
            QStringLiteral("<br><span style=\"font-size: 11px;\">&nbsp;&nbsp;+ %1</span>").arg(escaped(name));
    }
    if (item.note && !item.note->trimmed().isEmpty()) {
        html += QStringLiteral("<br><span style=\"font-size: 11px;\">&nbsp;&nbsp;(%1: %2)</span>")
                    .arg(escaped(texts.receiptNote()), escaped(*item.note));
    }
    return html;
}

// The ruled table of lines. Its columns run left to right as number, item, quantity, unit price
// and line total in either language, at 10, 42, 12, 18 and 18 % of the width.
QWidget* lineTable(const ReceiptCardContent& content, const InvoiceTexts& texts, QWidget* parent) {
    auto* table = new QFrame(parent);
    table->setObjectName(QStringLiteral("ReceiptLineTable"));
    table->setLayoutDirection(Qt::LeftToRight);
    table->setStyleSheet(
        QStringLiteral("#ReceiptLineTable { border-left: 1px solid black; border-top: 1px solid black; }"));
    auto* grid = new QGridLayout(table);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    const int stretches[] = {10, 42, 12, 18, 18};
    for (int column = 0; column < 5; ++column)
        grid->setColumnStretch(column, stretches[column]);
    const bool arabic = texts.isArabic();
    int row = 0;
    auto cell = [&](const QString& text, int column, bool shaded, bool bold, bool rich = false) {
        auto* label = new QLabel(table);
        label->setTextFormat(rich ? Qt::RichText : Qt::PlainText);
        label->setText(text);
        label->setWordWrap(true);
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        label->setMinimumWidth(1);
        label->setLayoutDirection(directionOf(text));
        Qt::Alignment alignment = Qt::AlignVCenter;
        if (arabic)
            alignment |= Qt::AlignRight | Qt::AlignAbsolute;
        else if (column == 1)
            alignment |= Qt::AlignLeft | Qt::AlignAbsolute;
        else
            alignment |= Qt::AlignHCenter;
        label->setAlignment(alignment);
        label->setStyleSheet(
            AppTheme::sheet(
                QStringLiteral("QLabel { border-right: 1px solid black; border-bottom: 1px solid black;"
                               " padding: 4px; font-size: 13px; color: $onSurface; %1 %2 }"))
                .arg(shaded ? AppTheme::sheet(QStringLiteral("background: $background;")) : QString(),
                     bold ? QStringLiteral("font-weight: 700;") : QString()));
        label->setProperty("receiptColumn", column);
        grid->addWidget(label, row, column);
        return label;
    };
    const QString headers[] = {texts.receiptColumnNumber(), texts.receiptColumnItem(),
                               texts.receiptColumnQuantity(), texts.receiptColumnPrice(),
                               texts.receiptColumnTotal()};
    for (int column = 0; column < 5; ++column)
        cell(headers[column], column, true, true);
    double quantities = 0;
    for (const CartItem& item : content.items) {
        ++row;
        quantities += static_cast<double>(item.quantity);
        cell(QString::number(row), 0, false, false);
        cell(itemCellHtml(item, texts), 1, false, false, true)
            ->setObjectName(QStringLiteral("ReceiptItemCell"));
        cell(QString::number(item.quantity), 2, false, false);
        cell(FilsMoney::formatKwdValue(item.unitPriceFils), 3, false, false);
        // A stored line whose total leaves the range of fils shows a dash, as on the detail page and
        // on paper.
        const QString lineTotal = FilsArithmetic::shownKwdValue(item.shownTotalFils());
        cell(lineTotal, 4, false, false)->setObjectName(QStringLiteral("ReceiptLineTotal"));
    }
    ++row;
    cell(QString(), 0, true, true);
    cell(QString(), 1, true, true);
    cell(ReceiptFormats::quantity(quantities), 2, true, true)
        ->setObjectName(QStringLiteral("ReceiptQuantitySum"));
    cell(QString(), 3, true, true);
    cell(content.totalText, 4, true, true);
    return table;
}

} // namespace

PaymentLineRow::PaymentLineRow(const ReceiptPaymentLine& line, const QString& languageCode, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("PaymentLineRow"));
    const InvoiceTexts texts(languageCode);
    const AppLocalizations shared(languageCode);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new ReceiptMetaRow(line.label, line.amountText, this));
    if (const auto received = shownText(line.receivedText))
        column->addWidget(new ReceiptMetaRow(texts.receiptReceived(), *received, this));
    if (const auto change = shownText(line.changeText))
        column->addWidget(new ReceiptMetaRow(shared.t(QStringLiteral("changeDue")), *change, this));
    if (const auto last4 = shownText(line.last4))
        column->addWidget(new ReceiptMetaRow(ManualPaymentLabels::last4Receipt(shared), *last4, this));
    if (const auto note = shownText(line.note))
        column->addWidget(new ReceiptMetaRow(shared.t(QStringLiteral("notes")), *note, this));
}

QString InvoicePreview::customerLine(const ReceiptCardContent& content, const QString& languageCode) {
    const InvoiceTexts texts(languageCode);
    QStringList details;
    if (const auto service = shownText(content.serviceTypeLabel)) details << service->trimmed();
    if (shownText(content.tableNumber)) details << texts.receiptTableWord() + *content.tableNumber;
    const auto customer = shownText(content.customerName);
    QString line = customer ? customer->trimmed() : texts.receiptCashCustomer();
    if (!details.isEmpty())
        line += QStringLiteral(" (") + details.join(QStringLiteral(" - ")) + QLatin1Char(')');
    return line;
}

QString InvoicePreview::cashierShown(const ReceiptCardContent& content, const QString& languageCode) {
    const InvoiceTexts texts(languageCode);
    const QString name = content.cashierName.value_or(QString()).trimmed();
    const QString shown = ReceiptFormats::readsAsName(name) ? name : texts.receiptGeneralSeller();
    return texts.receiptSeller() + QStringLiteral(": ") + shown;
}

namespace {

QLabel* receiptStoreName(const ReceiptCardContent& content, QWidget* parent) {
    const QString name =
        content.storeName.trimmed().isEmpty() ? QStringLiteral("Tarvelo POS") : content.storeName.trimmed();
    QLabel* store = textLabel(
        name, AppTheme::sheet(QStringLiteral("font-size: 24px; font-weight: 900; color: $onSurface;")),
        parent, "ReceiptStoreName");
    store->setAlignment(Qt::AlignCenter);
    store->setLayoutDirection(directionOf(name));
    return store;
}

// The order block: the service's mark, the customer line and the order number.
QFrame* receiptOrderBlock(const ReceiptCardContent& content, const InvoiceTexts& texts, QWidget* parent) {
    auto* block = new QFrame(parent);
    block->setObjectName(QStringLiteral("ReceiptOrderBlock"));
    AppTheme::setSurface(block, AppTheme::Surface::primaryNotice);
    auto* row = new QHBoxLayout(block);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(8);
    const QString kind = content.serviceTypeLabel.value_or(QString()).trimmed().toLower();
    const AppGlyph glyph = kind == QLatin1String("takeaway")   ? AppGlyph::cart
                           : kind == QLatin1String("delivery") ? AppGlyph::handheld
                                                               : AppGlyph::people;
    row->addWidget(glyphLabel(glyph, 22, block));
    QLabel* customer =
        textLabel(InvoicePreview::customerLine(content, texts.languageCode()),
                  QStringLiteral("font-size: 14px; font-weight: 600;"), block, "ReceiptCustomerLine");
    customer->setLayoutDirection(texts.isArabic() ? Qt::RightToLeft : Qt::LeftToRight);
    row->addWidget(customer, 1);
    QLabel* order =
        textLabel(texts.receiptOrder() + QStringLiteral("  ") + leftToRightIsland(*content.orderNumber),
                  QStringLiteral("font-size: 18px; font-weight: 800; color: %1;")
                      .arg(AppTheme::color(AppTheme::Tone::primary).name()),
                  block, "ReceiptOrderNumber");
    order->setWordWrap(false);
    row->addWidget(order, 0);
    return block;
}

// Time, date and cashier, each with its mark, between thin rules.
QFrame* receiptInfoStrip(const ReceiptCardContent& content, const QString& language, QWidget* parent) {
    auto* strip = new QFrame(parent);
    strip->setObjectName(QStringLiteral("ReceiptInfoStrip"));
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 6, 0, 6);
    row->setSpacing(6);
    const QDateTime local = content.createdAt.toLocal();
    const struct {
        AppGlyph glyph;
        QString text;
        const char* name;
    } cells[] = {{AppGlyph::clock, ReceiptFormats::time(local, language), "ReceiptTime"},
                 {AppGlyph::document, ReceiptFormats::date(local), "ReceiptDate"},
                 {AppGlyph::people, InvoicePreview::cashierShown(content, language), "ReceiptCashier"}};
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            auto* rule = new QFrame(strip);
            rule->setFrameShape(QFrame::VLine);
            AppTheme::setSurface(rule, AppTheme::Surface::rule);
            row->addWidget(rule);
        }
        auto* cell = new QWidget(strip);
        auto* inner = new QHBoxLayout(cell);
        inner->setContentsMargins(0, 0, 0, 0);
        inner->setSpacing(4);
        inner->addWidget(glyphLabel(cells[i].glyph, 16, cell));
        auto* text = new ElidedLabel(cells[i].text, cell);
        text->setObjectName(QString::fromLatin1(cells[i].name));
        AppTheme::setTextRole(text, AppTheme::TextRole::bodySmall);
        AppTheme::setTone(text, AppTheme::Tone::strong);
        text->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
        inner->addWidget(text, 1);
        row->addWidget(cell, 1);
    }
    return strip;
}

// A row per label whose value is given, none for the others.
void addReceiptMetaRows(std::initializer_list<std::pair<QString, std::optional<QString>>> rows,
                        QVBoxLayout* column, QWidget* parent) {
    for (const auto& [label, value] : rows) {
        if (const auto shown = shownText(value)) column->addWidget(new ReceiptMetaRow(label, *shown, parent));
    }
}

// The net payable in a heavy frame.
QFrame* receiptNetPayableBox(const ReceiptCardContent& content, const InvoiceTexts& texts, QWidget* parent) {
    auto* box = new QFrame(parent);
    box->setObjectName(QStringLiteral("ReceiptNetPayable"));
    box->setStyleSheet(QStringLiteral("#ReceiptNetPayable { border: 3px solid black; border-radius: 4px; }"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 8, 12, 8);
    const QString style = QStringLiteral("font-size: 20px; font-weight: 900; color: black;");
    row->addWidget(textLabel(texts.receiptNetPayable(), style, box), 1);
    QLabel* amount = textLabel(leftToRightIsland(content.totalText), style, box, "ReceiptNetAmount");
    amount->setWordWrap(false);
    amount->setLayoutDirection(Qt::LeftToRight);
    row->addWidget(amount, 0);
    return box;
}

// The amount in words, Arabic in both languages.
QLabel* receiptAmountInWords(const ReceiptCardContent& content, QWidget* parent) {
    QString words;
    try {
        words = Tafkeet::convert(static_cast<double>(content.totalFils) / 1000.0, content.currencyCode);
    } catch (const std::exception&) {
        words.clear(); // out of range for words: the figure above stands alone
    }
    QLabel* inWords = textLabel(words, QStringLiteral("font-size: 14px; font-weight: 700;"), parent,
                                "ReceiptAmountInWords");
    inWords->setAlignment(Qt::AlignCenter);
    inWords->setLayoutDirection(Qt::RightToLeft);
    return inWords;
}

} // namespace

InvoicePreview::InvoicePreview(const ReceiptCardContent& content, QWidget* statusBadge, QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("InvoicePreview"));
    AppTheme::setSurface(this, AppTheme::Surface::card);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(18);
    shadow->setOffset(0, 4);
    shadow->setColor(QColor(0, 0, 0, 28));
    setGraphicsEffect(shadow);
    const InvoiceTexts texts = InvoiceTexts(parent);
    const QString language = texts.languageCode();
    const AppLocalizations shared(language);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(0);

    addLogo(content, column);
    if (content.showStoreName) column->addWidget(receiptStoreName(content, this));
    column->addSpacing(8);
    if (content.orderNumber) {
        column->addWidget(receiptOrderBlock(content, texts, this));
        column->addSpacing(8);
    }
    column->addWidget(receiptInfoStrip(content, language, this));
    column->addSpacing(4);
    column->addWidget(lineTable(content, texts, this));
    column->addSpacing(12);
    addReceiptMetaRows({{shared.subtotal(), content.subtotalText},
                        {shared.discount(), content.discountText},
                        {texts.receiptCoupon(), content.couponDiscountText},
                        {shared.tax(), content.taxText},
                        {texts.receiptDeliveryFee(), content.deliveryFeeText}},
                       column, this);
    QFrame* netPayable = receiptNetPayableBox(content, texts, this);
    column->addSpacing(6);
    column->addWidget(netPayable);
    QLabel* inWords = receiptAmountInWords(content, this);
    column->addSpacing(8);
    column->addWidget(inWords);
    column->addSpacing(6);
    addReceiptMetaRows({{texts.receiptPaid(), content.paidText},
                        {shared.t(QStringLiteral("changeDue")), content.changeText},
                        {shared.t(QStringLiteral("paymentMethod")), content.paymentMethodText},
                        {ManualPaymentLabels::last4Receipt(shared), content.manualLast4}},
                       column, this);
    addTenderLines(content, language, column);
    // The closing line, then the status.
    column->addSpacing(16);
    const auto thanks = shownText(content.thankYouText);
    QLabel* closing =
        textLabel(thanks ? thanks->trimmed() : texts.receiptThankYou(),
                  QStringLiteral("font-size: 17px; font-weight: 600;"), this, "ReceiptThankYou");
    closing->setAlignment(Qt::AlignCenter);
    column->addWidget(closing);
    column->addSpacing(16);
    if (statusBadge) {
        statusBadge->setParent(this);
        column->addWidget(statusBadge, 0, Qt::AlignHCenter);
    }
    column->addSpacing(8);
}

// The storefront mark until the store's logo has loaded, for a receipt that shows a logo.
void InvoicePreview::addLogo(const ReceiptCardContent& content, QVBoxLayout* column) {
    const auto logoUrl = shownText(content.logoUrl);
    if (!content.showLogo || !logoUrl) return;
    _logo = new QLabel(this);
    _logo->setObjectName(QStringLiteral("ReceiptLogo"));
    _logo->setAlignment(Qt::AlignCenter);
    _logo->setFixedHeight(88);
    _logo->setPixmap(
        AppIcons::glyph(AppGlyph::home, AppTheme::color(AppTheme::Tone::secondary)).pixmap(56, 56));
    _logo->setProperty("logoUrl", logoUrl->trimmed());
    column->addWidget(_logo);
    column->addSpacing(8);
}

// Each tender of a split payment under a rule.
void InvoicePreview::addTenderLines(const ReceiptCardContent& content, const QString& language,
                                    QVBoxLayout* column) {
    if (!content.paymentRows || content.paymentRows->empty()) return;
    auto* divider = new QFrame(this);
    divider->setObjectName(QStringLiteral("ReceiptTenderDivider"));
    divider->setFrameShape(QFrame::HLine);
    AppTheme::setSurface(divider, AppTheme::Surface::rule);
    column->addWidget(divider);
    for (const ReceiptPaymentLine& line : *content.paymentRows)
        column->addWidget(new PaymentLineRow(line, language, this));
}

void InvoicePreview::setLogo(const QImage& logo) {
    if (!_logo || logo.isNull()) return;
    _logo->setPixmap(QPixmap::fromImage(logo.scaledToHeight(88, Qt::SmoothTransformation)));
    _logoShown = true;
}

} // namespace tpos
