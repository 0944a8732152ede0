#include "features/online_orders/models/online_order.h"

#include "core/localization/translation_table.h"
#include "core/localization/ui_language.h"

namespace tpos {

namespace {
// Texts as sent (no trimming); numbers and booleans in their JSON form; none when missing or null.
std::optional<QString> orderRawText(const Json& object, const char* key) {
    if (!object.is_object()) return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    if (it->is_string()) return toQString(it->get_ref<const std::string&>());
    if (it->is_primitive()) return toQString(it->dump());
    return std::nullopt;
}

// The value's text read as a decimal integer: "250" and 250 read 250, while 250.0 does not.
std::int64_t decimalOrZero(const std::optional<QString>& text) {
    if (!text) return 0;
    bool ok = false;
    const qlonglong value = text->toLongLong(&ok, 10);
    return ok ? value : 0;
}

const Json& customerOf(const Json& json) {
    static const Json none = Json::object();
    const auto it = json.find("customer");
    return it != json.end() && it->is_object() ? *it : none;
}

// The entries of a modifier or option list that carry a name in either language or a plain one;
// an entry without any says nothing to the cashier and is left out.
std::vector<Json> orderChoicesOf(const Json& json, const char* key) {
    std::vector<Json> choices;
    const auto it = json.find(key);
    if (it == json.end() || !it->is_array()) return choices;
    for (const Json& element : *it) {
        if (!element.is_object()) continue;
        for (const char* name : {"name_ar", "name_en", "name"}) {
            if (!orderRawText(element, name).value_or(QString()).trimmed().isEmpty()) {
                choices.push_back(element);
                break;
            }
        }
    }
    return choices;
}
} // namespace

OnlineOrderItem OnlineOrderItem::fromJson(const Json& json) {
    OnlineOrderItem item;
    item.nameAr = orderRawText(json, "name_ar").value_or(QString());
    item.nameEn = orderRawText(json, "name_en").value_or(QString());
    item.quantity = orderRawText(json, "quantity").value_or(QStringLiteral("1"));
    item.totalFils = decimalOrZero(orderRawText(json, "total_amount_fils"));
    item.notes = orderRawText(json, "notes");
    item.modifiers = orderChoicesOf(json, "modifiers");
    item.options = orderChoicesOf(json, "options");
    return item;
}

OnlineOrder OnlineOrder::fromJson(const Json& json) {
    OnlineOrder order;
    const auto id = orderRawText(json, "id");
    order.id = decimalOrZero(id);
    order.orderNumber =
        orderRawText(json, "order_number").value_or(QStringLiteral("#") + id.value_or(QString()));
    order.serviceType = orderRawText(json, "fulfillment_method")
                            .value_or(orderRawText(json, "service_type").value_or(QStringLiteral("pickup")));
    const Json& customer = customerOf(json);
    auto either = [&](const char* flat, const char* nested) {
        auto value = orderRawText(json, flat);
        return value ? value : orderRawText(customer, nested);
    };
    order.customerName = either("customer_name", "name");
    order.customerPhone = either("customer_phone", "phone");
    order.customerEmail = either("customer_email", "email");
    order.customerCivilId = orderRawText(json, "customer_civil_id");
    order.deliveryAddress = orderRawText(json, "delivery_address_text");
    order.tableLabel = orderRawText(json, "table_label");
    order.notes = orderRawText(json, "notes");
    order.deliveryNotes = orderRawText(json, "delivery_notes");
    order.totalFils = decimalOrZero(orderRawText(json, "total_amount_fils"));
    order.currency = orderRawText(json, "currency_code").value_or(QStringLiteral("KWD"));
    if (const auto it = json.find("items"); it != json.end() && it->is_array()) {
        for (const Json& element : *it) {
            if (element.is_object()) order.items.push_back(OnlineOrderItem::fromJson(element));
        }
    }
    return order;
}

QString OnlineOrder::typeLabel(bool arabic) const {
    const QString type = serviceType.toLower();
    const QString language = QString::fromLatin1(arabic ? UiLanguage::arabic : UiLanguage::english);
    if (type == QLatin1String("delivery"))
        return TranslationTable::screenText("onlineOrderTypeDelivery", language);
    if (type == QLatin1String("dine_in") || type == QLatin1String("table"))
        return TranslationTable::screenText("onlineOrderTypeTable", language);
    return TranslationTable::screenText("onlineOrderTypePickup", language);
}

OnlineOrdersState OnlineOrdersState::copyWith(Changes changes) const {
    OnlineOrdersState next = *this;
    if (changes.connected) next.connected = *changes.connected;
    if (changes.orders) next.orders = std::move(*changes.orders);
    if (changes.clearSelected)
        next.selected.reset();
    else if (changes.selected)
        next.selected = std::move(changes.selected);
    if (changes.processing) next.processing = *changes.processing;
    return next;
}

} // namespace tpos
