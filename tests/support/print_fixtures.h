#pragma once

#include "core/offline/offline_store.h"
#include "core/utils/json.h"
#include "support/async_test.h"

// Records as the register context, the invoice and the cart hand them to printing.
namespace printfx {

using tpos::Json;

inline Json printer(const char* id, const char* name, Json settings = Json::object(),
                    const char* uri = "tcp://10.0.0.5:9100", const char* type = "network") {
    Json p = Json::object();
    p["id"] = id;
    p["name"] = name;
    p["printer_type"] = type;
    p["connection_uri"] = uri;
    p["settings_json"] = std::move(settings);
    p["is_active"] = true;
    return p;
}

// A cart line in its stored form.
inline Json line(const char* productId, const char* name, Json categoryId, int quantity, long long unitFils,
                 long long modifierFils = 0) {
    Json l = Json::object();
    l["product_id"] = productId;
    l["name"] = name;
    l["name_ar"] = std::string(name) + "-ar";
    l["name_en"] = std::string(name) + "-en";
    l["unit_price_fils"] = unitFils;
    l["modifier_unit_fils"] = modifierFils;
    l["effective_unit_price_fils"] = unitFils + modifierFils;
    l["quantity"] = quantity;
    l["category_id"] = std::move(categoryId);
    l["sku"] = std::string("SKU-") + productId;
    l["barcode"] = nullptr;
    l["note"] = nullptr;
    l["modifiers"] = Json::array();
    return l;
}

// A paid cash sale of 1.500 KWD with 2.000 KWD tendered, in the invoice's stored form.
inline Json invoice(const char* uuid = "inv-1") {
    Json i = Json::object();
    i["local_offline_uuid"] = uuid;
    i["server_id"] = nullptr;
    i["invoice_number"] = nullptr;
    i["queue_number"] = "26001-T001-00007";
    i["store_name"] = nullptr;
    i["register_name"] = "Front";
    i["cashier_name"] = "Sara";
    i["items"] = Json::array({line("p1", "Latte", "7", 2, 500, 100), line("p2", "Cookie", nullptr, 1, 300)});
    i["subtotal_fils"] = 1500;
    i["discount_fils"] = 0;
    i["coupon_discount_fils"] = 0;
    i["tax_fils"] = 0;
    i["total_fils"] = 1500;
    i["paid_amount_fils"] = 2000;
    i["change_due_fils"] = 500;
    i["payment_method"] = "cash";
    i["manual_payment_last4"] = nullptr;
    i["manual_payment_note"] = nullptr;
    Json pay = Json::object();
    pay["method"] = "cash";
    pay["amount_fils"] = 1500;
    pay["label"] = nullptr;
    pay["cash_received_fils"] = 2000;
    pay["change_fils"] = 500;
    pay["manual_payment_last4"] = nullptr;
    pay["manual_payment_note"] = nullptr;
    i["payments"] = Json::array({pay});
    i["status"] = "paid";
    i["created_at"] = "2026-03-01T10:15:00.000Z";
    i["customer_name"] = nullptr;
    i["customer_phone"] = nullptr;
    i["customer_email"] = nullptr;
    i["customer_address"] = nullptr;
    i["customer_civil_id"] = nullptr;
    i["table_number"] = "4";
    i["service_type"] = "dineIn";
    i["source"] = "pos";
    i["delivery_fee_fils"] = 0;
    return i;
}

// Stores a register context whose store record is `store`.
inline void storeContext(tpos::OfflineStore& offlineStore, Json store) {
    Json bootstrap = Json::object();
    bootstrap["store"] = std::move(store);
    await(offlineStore.put(QStringLiteral("bootstrap"), QStringLiteral("active"), bootstrap));
}

} // namespace printfx
