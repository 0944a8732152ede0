#include "features/invoices/application/receipt_card_content.h"

#include "core/localization/app_localizations.h"
#include "core/localization/translation_table.h"
#include "core/localization/ui_language.h"
#include "core/utils/json_read.h"
#include "features/payments/models/payment_method_codes.h"

#include <cmath>

namespace tpos {

namespace {

bool isArabicCode(const QString& languageCode) {
    return languageCode == QLatin1String(UiLanguage::arabic);
}

const Json& mapOrEmpty(const Json& value) {
    static const Json empty = Json::object();
    return value.is_object() ? value : empty;
}

const Json& memberOf(const Json& object, const char* key) {
    static const Json null;
    if (!object.is_object()) return null;
    const auto it = object.find(key);
    return it == object.end() ? null : *it;
}

std::optional<QString> moneyIfAtLeastOne(Fils fils, const QString& languageCode) {
    if (fils < 1) return std::nullopt;
    return FilsMoney::formatKwd(fils, languageCode);
}

} // namespace

ReceiptCardSettings::ReceiptCardSettings(const Json& store)
    : _store(mapOrEmpty(store)),
      _settings(mapOrEmpty(memberOf(mapOrEmpty(memberOf(_store, "settings_json")), "receipt"))) {}

bool ReceiptCardSettings::flag(const char* key, bool fallback) const {
    const Json& value = memberOf(_settings, key);
    if (value.is_null()) return fallback;
    if (value.is_boolean()) return value.get<bool>();
    const std::optional<QString> text = JsonRead::asText(value);
    if (!text) return fallback;
    const QString word = text->trimmed().toLower();
    for (const char* yes : {"1", "true", "yes", "on"}) {
        if (word == QLatin1String(yes)) return true;
    }
    for (const char* no : {"0", "false", "no", "off"}) {
        if (word == QLatin1String(no)) return false;
    }
    return fallback;
}

std::optional<QString> ReceiptCardSettings::firstUsableText(std::initializer_list<const Json*> values) {
    for (const Json* value : values) {
        if (!value) continue;
        const std::optional<QString> text = JsonRead::asText(*value);
        if (!text) continue;
        const QString trimmed = text->trimmed();
        if (!trimmed.isEmpty() && trimmed != QLatin1String("null")) return trimmed;
    }
    return std::nullopt;
}

std::optional<QString> ReceiptCardContent::serviceTypeLabelOf(const std::optional<QString>& serviceType,
                                                              const QString& languageCode) {
    if (!serviceType) return std::nullopt;
    const AppLocalizations texts(languageCode);
    if (*serviceType == QLatin1String("dineIn") || *serviceType == QLatin1String("dine_in"))
        return texts.t(QStringLiteral("dineIn"));
    if (*serviceType == QLatin1String("takeaway")) return texts.t(QStringLiteral("takeaway"));
    if (*serviceType == QLatin1String("delivery")) return texts.t(QStringLiteral("delivery"));
    return serviceType;
}

ReceiptCardContent ReceiptCardContent::of(const PosInvoice& invoice, const Json& store,
                                          const QString& languageCode) {
    const ReceiptCardSettings settings(store);
    const bool arabic = isArabicCode(languageCode);
    ReceiptCardContent content;
    if (settings.flag("show_queue_number", true)) content.orderNumber = invoice.displayOrderNumber();
    // The store's name in the screen's language; the sale keeps the one of the language it was
    // rung up in, shown only where the store has no name in this one.
    const std::optional<QString> ownName = JsonRead::text(store, {arabic ? "name_ar" : "name_en"});
    content.storeName = ownName && !ownName->trimmed().isEmpty()
                            ? ownName->trimmed()
                            : invoice.storeName.value_or(QStringLiteral("Tarvelo"));
    content.showLogo = settings.flag("show_logo", true);
    content.showStoreName = settings.flag("show_store_name", true);
    content.logoUrl = ReceiptCardSettings::firstUsableText(
        {&memberOf(settings.settings(), "logo_url"), &memberOf(settings.store(), "logo_url")});
    const Json& thanksAr = memberOf(settings.settings(), "thank_you_ar");
    const Json& thanksEn = memberOf(settings.settings(), "thank_you_en");
    content.thankYouText =
        ReceiptCardSettings::firstUsableText({arabic ? &thanksAr : &thanksEn, &thanksAr, &thanksEn});
    // The name the sale stored, which is also the one its printed receipt carries: the screen and
    // the paper name the same person the same way.
    if (settings.flag("show_cashier", true)) content.cashierName = invoice.cashierName;
    content.tableNumber = invoice.tableNumber;
    content.serviceTypeLabel =
        serviceTypeLabelOf(PosInvoice::receiptService(invoice.posMode, invoice.serviceType), languageCode);
    const bool delivery =
        invoice.serviceType && invoice.serviceType->trimmed().toLower() == QLatin1String("delivery");
    if (delivery || settings.flag("show_customer", false)) content.customerName = invoice.customerName;
    content.createdAt = invoice.createdAt;
    content.items = invoice.items;
    content.subtotalText = FilsMoney::formatKwd(invoice.subtotalFils, languageCode);
    if (settings.flag("show_discount", true) && invoice.discountFils > 0)
        content.discountText = QLatin1Char('-') + FilsMoney::formatKwd(invoice.discountFils, languageCode);
    if (settings.flag("show_coupon_discount", true) && invoice.couponDiscountFils > 0)
        content.couponDiscountText =
            QLatin1Char('-') + FilsMoney::formatKwd(invoice.couponDiscountFils, languageCode);
    if (settings.flag("show_tax", true) && invoice.taxFils > 0)
        content.taxText = FilsMoney::formatKwd(invoice.taxFils, languageCode);
    content.deliveryFeeText = moneyIfAtLeastOne(invoice.deliveryFeeFils, languageCode);
    content.totalText = FilsMoney::formatKwd(invoice.totalFils, languageCode);
    content.totalFils = invoice.totalFils;
    content.paidText = FilsMoney::formatKwd(invoice.paidAmountFils, languageCode);
    content.changeText = moneyIfAtLeastOne(invoice.changeDueFils, languageCode);
    if (settings.flag("show_payment_details", true)) {
        if (invoice.payments.empty()) {
            content.paymentMethodText = invoice.paymentMethodName(invoice.paymentMethod, languageCode);
            content.manualLast4 = invoice.manualPaymentLast4;
        }
        std::vector<ReceiptPaymentLine> rows;
        for (const PosPayment& payment : invoice.payments) {
            ReceiptPaymentLine row;
            const QString label = payment.label.value_or(QString()).trimmed();
            row.label = PaymentMethods::storedLabelFits(payment.method, label, languageCode)
                            ? label
                            : PaymentMethods::nameOf(payment.method, languageCode);
            row.amountText = FilsMoney::formatKwd(payment.amountFils, languageCode);
            if (payment.cashReceivedFils && *payment.cashReceivedFils != payment.amountFils)
                row.receivedText = FilsMoney::formatKwd(*payment.cashReceivedFils, languageCode);
            row.changeText = moneyIfAtLeastOne(payment.changeFils, languageCode);
            row.last4 = payment.manualPaymentLast4;
            row.note = payment.manualPaymentNote;
            rows.push_back(std::move(row));
        }
        content.paymentRows = std::move(rows);
    }
    content.syncStatus = invoice.syncStatus;
    return content;
}

namespace ReceiptFormats {

QString time(const QDateTime& local, const QString& languageCode) {
    const int hour = local.time().hour();
    const int twelve = hour % 12 == 0 ? 12 : hour % 12;
    const bool afternoon = hour >= 12;
    const QString marker = isArabicCode(languageCode)
                               ? (afternoon ? QStringLiteral("م") : QStringLiteral("ص"))
                               : (afternoon ? QStringLiteral("PM") : QStringLiteral("AM"));
    return QStringLiteral("%1:%2 %3")
        .arg(twelve)
        .arg(local.time().minute(), 2, 10, QLatin1Char('0'))
        .arg(marker);
}

QString date(const QDateTime& local) {
    const QDate day = local.date();
    return QStringLiteral("%1/%2/%3")
        .arg(day.year())
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.day(), 2, 10, QLatin1Char('0'));
}

QString quantity(double value) {
    if (std::floor(value) == value) return QString::number(static_cast<long long>(value));
    return QString::number(value, 'f', 2);
}

bool hasArabic(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() >= 0x0600 && c.unicode() <= 0x06FF) return true;
    }
    return false;
}

bool readsAsName(const QString& text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= 0x0600 && u <= 0x06FF)) return true;
    }
    return false;
}

} // namespace ReceiptFormats

} // namespace tpos
