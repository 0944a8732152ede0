// The demo store the local run serves: enough to sign in, pick a register, sell and sync.
#include "test_backoffice.h"

namespace {

using Json = BackofficeJson;

Json named(long long id, const char* nameAr, const char* nameEn) {
    Json record = Json::object();
    record["id"] = id;
    record["name"] = nameAr;
    record["name_ar"] = nameAr;
    record["name_en"] = nameEn;
    return record;
}

Json product(long long id, const char* nameAr, const char* nameEn, long long priceFils, long long categoryId,
             const char* barcode, long long stock) {
    Json record = named(id, nameAr, nameEn);
    record["price_fils"] = priceFils;
    record["category_id"] = categoryId;
    record["sku"] = "SKU-" + std::to_string(id);
    record["barcode"] = barcode;
    record["image_url"] = nullptr;
    record["stock_quantity"] = stock;
    record["track_inventory"] = true;
    record["is_active"] = true;
    record["variants"] = Json::array();
    return record;
}

Json variant(long long id, const char* nameAr, const char* nameEn, long long priceFils, const char* barcode) {
    Json record = named(id, nameAr, nameEn);
    record["price_fils"] = priceFils;
    record["sku"] = "SKU-V" + std::to_string(id);
    record["barcode"] = barcode;
    record["stock_quantity"] = 20;
    record["is_active"] = true;
    return record;
}

Json paymentMethod(long long id, const char* code, const char* nameAr, const char* nameEn) {
    Json record = named(id, nameAr, nameEn);
    record["code"] = code;
    record["is_active"] = true;
    return record;
}

} // namespace

void TestBackoffice::seedDemoStore() {
    Json user = Json::object();
    user["id"] = 1;
    user["name"] = "مالك المتجر";
    user["phone_e164"] = demoPhone;
    user["status"] = "active";
    _state.account["phone_e164"] = demoPhone;
    _state.account["password"] = demoPassword;
    _state.account["user"] = user;

    _state.merchant = named(1, "تارفيلو للتجارة", "Tarvelo Trading");
    _state.store = named(1, "متجر السالمية", "Salmiya Store");
    _state.store["uuid"] = "6f1c2d3e-4b5a-4c6d-8e7f-9a0b1c2d3e4f";
    _state.store["status"] = "active";
    _state.store["currency"] = "KWD";
    _state.store["phone"] = "+96522001122";
    _state.store["address"] = "السالمية، شارع سالم المبارك";

    Json first = named(11, "الكاشير الرئيسي", "Main Register");
    first["code"] = "REG-1";
    first["status"] = "active";
    Json second = named(12, "كاشير المطبخ", "Kitchen Register");
    second["code"] = "REG-2";
    second["status"] = "active";
    _state.registers = Json::array({first, second});

    _state.categories = Json::array(
        {named(21, "مشروبات", "Drinks"), named(22, "مخبوزات", "Bakery"), named(23, "وجبات", "Meals")});

    Json coffee = product(31, "قهوة", "Coffee", 0, 21, "6281000000010", 0);
    coffee["variants"] = Json::array({variant(311, "صغير", "Small", 750, "6281000000317"),
                                      variant(312, "وسط", "Medium", 1000, "6281000000324"),
                                      variant(313, "كبير", "Large", 1250, "6281000000331")});
    coffee["track_inventory"] = false;
    Json tea = product(32, "شاي كرك", "Karak Tea", 250, 21, "6281000000027", 200);
    Json water = product(33, "ماء", "Water", 100, 21, "6281000000034", 500);
    Json croissant = product(34, "كرواسون", "Croissant", 600, 22, "6281000000041", 40);
    Json zaatar = product(35, "مناقيش زعتر", "Zaatar Manakish", 450, 22, "6281000000058", 30);
    Json shawarma = product(36, "شاورما دجاج", "Chicken Shawarma", 1200, 23, "6281000000065", 0);
    shawarma["variants"] = Json::array({variant(361, "عادي", "Regular", 1200, "6281000000362"),
                                        variant(362, "دبل", "Double", 1800, "6281000000379")});
    shawarma["track_inventory"] = false;
    _state.products = Json::array({coffee, tea, water, croissant, zaatar, shawarma});

    _state.paymentMethods =
        Json::array({paymentMethod(41, "cash", "نقدي", "Cash"), paymentMethod(42, "knet", "كي نت", "KNET"),
                     paymentMethod(43, "card", "بطاقة", "Card")});
    _state.offlineSettings = Json::object();
    _state.offlineSettings["require_shift"] = true;
    _state.offlineSettings["allow_offline_sales"] = true;

    Json coupon = Json::object();
    coupon["code"] = "WELCOME10";
    coupon["discount_type"] = "percent";
    coupon["value"] = 10;
    coupon["is_active"] = true;
    _state.coupons = Json::array({coupon});

    addStaff(51, QStringLiteral("مدير المتجر"), QStringLiteral("manager"), QStringLiteral("4321"),
             QStringLiteral("+96550009999"));
    _state.staff.back()["name_en"] = "Store Manager";
    // The manager holds every permission by role. The cashier sells and runs the till's shift: opens it
    // with the float and closes it with the count; refunds, voids and discounts stay with the manager.
    addStaff(52, QStringLiteral("أحمد الكاشير"), QStringLiteral("cashier"), QStringLiteral("1234"),
             QStringLiteral("+96550008888"));
    _state.staff.back()["name_en"] = "Ahmad (Cashier)";
    _state.staff.back()["permissions_json"] =
        Json::array({"pos.access", "pos.sell", "pos.open_shift", "pos.close_shift"});
}

void TestBackoffice::addGeneratedProducts(int count) {
    constexpr long long firstId = 100001;
    const long long categories[] = {21, 22, 23};
    for (long long i = 0; i < count; ++i) {
        const long long id = firstId + i;
        const std::string n = std::to_string(i + 1);
        Json item = Json::object();
        item["id"] = id;
        item["name"] = "منتج " + n;
        item["name_ar"] = "منتج " + n;
        item["name_en"] = "Product " + n;
        item["price_fils"] = 250 + (i % 40) * 25;
        item["category_id"] = categories[i % 3];
        item["sku"] = "GEN-" + n;
        item["barcode"] = std::to_string(6290000000000LL + i * 3);
        item["image_url"] = nullptr;
        item["stock_quantity"] = 24;
        item["track_inventory"] = true;
        item["is_active"] = true;
        Json sizes = Json::array();
        for (long long size = 1; size <= 2; ++size) {
            Json entry = Json::object();
            entry["id"] = id * 10 + size;
            entry["name"] = size == 1 ? "صغير" : "كبير";
            entry["name_ar"] = size == 1 ? "صغير" : "كبير";
            entry["name_en"] = size == 1 ? "Small" : "Large";
            entry["price_fils"] = 250 + (i % 40) * 25 + (size - 1) * 200;
            entry["sku"] = "GEN-" + n + (size == 1 ? "-S" : "-L");
            entry["barcode"] = std::to_string(6290000000000LL + i * 3 + size);
            entry["stock_quantity"] = 12;
            entry["is_active"] = true;
            sizes.push_back(std::move(entry));
        }
        item["variants"] = std::move(sizes);
        _state.products.push_back(std::move(item));
    }
}

void TestBackoffice::seedRestaurantMode(const QString& kitchenPrinter) {
    _state.posMode = "restaurant_cafe";
    Json settings = _state.store.value("settings_json", Json::object());
    if (!settings.is_object()) settings = Json::object();
    settings["receipt"]["print_kitchen_ticket"] = true;
    _state.store["settings_json"] = settings;
    for (Json& item : _state.products) {
        if (item.value("id", 0LL) != 36) continue;
        item["has_modifiers"] = true;
        item["modifier_groups"] = Json::parse(R"([
            {"id": 71, "key": "sauce", "type": "single", "name": "Sauce", "name_ar": "الصوص", "name_en": "Sauce",
             "is_required": true, "min_select": 1, "max_select": 1,
             "modifiers": [{"id": 711, "name": "Garlic", "name_ar": "ثوم", "name_en": "Garlic", "price_fils": 0},
                           {"id": 712, "name": "Spicy", "name_ar": "حار", "name_en": "Spicy", "price_fils": 0}]},
            {"id": 72, "key": "extras", "type": "multiple", "name": "Extras", "name_ar": "إضافات", "name_en": "Extras",
             "is_required": false, "min_select": 0, "max_select": 2,
             "modifiers": [{"id": 721, "name": "Cheese", "name_ar": "جبن", "name_en": "Cheese", "price_fils": 150},
                           {"id": 722, "name": "Fries", "name_ar": "بطاطا", "name_en": "Fries", "price_fils": 250}]}])");
    }
    if (!kitchenPrinter.isEmpty()) {
        Json printer = Json::object();
        printer["id"] = "kitchen-printer";
        printer["name"] = "Kitchen";
        printer["printer_type"] = "network";
        printer["connection_uri"] = kitchenPrinter.toStdString();
        printer["settings_json"] = Json{{"usage", "kitchen"}, {"paper_width_mm", 80}};
        printer["is_active"] = true;
        // A kept state has the kitchen printer of an earlier start: this one replaces it.
        Json kept = Json::array();
        for (const Json& existing : _state.printers)
            if (!existing.is_object() || existing.value("id", Json()) != printer["id"])
                kept.push_back(existing);
        kept.push_back(printer);
        _state.printers = kept;
    }
}
