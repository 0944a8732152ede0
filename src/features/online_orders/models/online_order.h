#pragma once

#include "core/money/fils_money.h"
#include "core/utils/json.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace tpos {

// One line of an order placed on the store's website.
struct OnlineOrderItem {
    QString nameAr;
    QString nameEn;
    QString quantity; // shown as the server sends it
    Fils totalFils = 0;
    std::optional<QString> notes;
    // The chosen modifiers and options as sent (objects that name themselves in "name_ar",
    // "name_en" or "name"; every key kept), shown as the cart shows its lines' modifiers.
    std::vector<Json> modifiers;
    std::vector<Json> options;

    static OnlineOrderItem fromJson(const Json& json);
};

// An order from the store's website waiting for the cashier. Texts are kept exactly as sent.
struct OnlineOrder {
    std::int64_t id = 0;
    QString orderNumber;
    QString serviceType;
    std::optional<QString> customerName;
    std::optional<QString> customerPhone;
    std::optional<QString> customerEmail;
    std::optional<QString> customerCivilId;
    std::optional<QString> deliveryAddress;
    std::optional<QString> tableLabel;
    std::optional<QString> notes;
    std::optional<QString> deliveryNotes;
    Fils totalFils = 0;
    QString currency;
    std::vector<OnlineOrderItem> items;

    static OnlineOrder fromJson(const Json& json);
    QString typeLabel(bool arabic) const;
};

struct OnlineOrdersState {
    bool enabled = false;
    bool connected = false;
    std::vector<OnlineOrder> orders; // newest first
    std::optional<OnlineOrder> selected;
    bool processing = false;

    static OnlineOrdersState disabled() { return {}; }

    struct Changes {
        std::optional<bool> connected;
        std::optional<std::vector<OnlineOrder>> orders;
        std::optional<OnlineOrder> selected;
        bool clearSelected = false;
        std::optional<bool> processing;
    };
    OnlineOrdersState copyWith(Changes changes) const;
};

} // namespace tpos
