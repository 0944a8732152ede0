#include "faults/sale_stream.h"

namespace tpos::faults {

namespace {

const char* catalogueJson = R"([
  {"id": "101", "name": "Coffee beans", "price_fils": 1500, "track_inventory": true, "stock_quantity": 40},
  {"id": "102", "name": "Mug", "price_fils": 2250, "track_inventory": true, "stock_quantity": 0,
   "variants": [{"id": "7", "name": "Blue", "price_fils": 2250, "stock_quantity": 20, "is_active": true},
                {"id": "8", "name": "Red", "price_fils": 2500, "stock_quantity": 15, "is_active": true}]},
  {"id": "103", "name": "Paper bag", "price_fils": 500, "track_inventory": false},
  {"id": "201", "name": "Machboos", "price_fils": 3000, "track_inventory": false}
])";

std::vector<StreamStep> buildStream() {
    using K = StepKind;
    const StreamTender cash{QStringLiteral("cash")};
    const StreamTender knet{QStringLiteral("knet")};
    return {
        // 0: retail, tracked and untracked lines, exact cash
        {K::sale, PosMode::retailScanner, {{"101", {}, 2}, {"103", {}, 1}}, {cash}},
        // 1: split tenders: part cash with change, the rest by KNET; a variant and a product
        {K::sale,
         PosMode::retailScanner,
         {{"102", "7", 1}, {"101", {}, 1}},
         {{QStringLiteral("cash"), 1000, 2000}, knet}},
        // 2: restaurant order held for its table, resumed and paid by card
        {K::heldSale, PosMode::restaurantCafe, {{"201", {}, 2}, {"103", {}, 1}}, {{QStringLiteral("card")}}},
        // 3-5: a retail cart parked while another customer pays, then resumed and paid
        {K::hold, PosMode::retailScanner, {{"101", {}, 3}}, {}},
        {K::sale, PosMode::retailScanner, {{"102", "8", 2}}, {cash}},
        {K::resumeAndSell, PosMode::retailScanner, {}, {{QStringLiteral("knet"), 1500}, cash}, 3},
        // 6-8: void a sale; refund another in two parts, restocking with the first
        {K::voidSale, PosMode::retailScanner, {}, {}, 0},
        {K::refund, PosMode::retailScanner, {}, {}, 1, 1000, true},
        {K::refund, PosMode::retailScanner, {}, {}, 1, 0, false},
        // 9-11: one more sale, a full refund with restock, the void of the restaurant order
        {K::sale, PosMode::retailScanner, {{"101", {}, 1}, {"102", "7", 1}}, {cash}},
        {K::refund, PosMode::retailScanner, {}, {}, 4, 0, true},
        {K::voidSale, PosMode::restaurantCafe, {}, {}, 2},
        // 12: the last sale was paid by KNET, not cash
        {K::changeMethod, PosMode::retailScanner, {}, {}, 9, 0, false, QStringLiteral("knet")},
        // 13: two equal card lines and cash, charged on the terminal through the checkout
        {K::checkoutSale,
         PosMode::retailScanner,
         {{"103", {}, 7}},
         {{QStringLiteral("card"), 1250}, {QStringLiteral("card"), 1250}, cash}},
        // 14-15: two bags of beans written off as waste, then five found in the back room
        {K::adjustStock,
         PosMode::retailScanner,
         {{"101", {}, -2}},
         {},
         -1,
         0,
         false,
         QStringLiteral("waste")},
        {K::adjustStock,
         PosMode::retailScanner,
         {{"101", {}, 5}},
         {},
         -1,
         0,
         false,
         QStringLiteral("adjustment")},
    };
}

} // namespace

const std::vector<StreamStep>& saleStream() {
    static const std::vector<StreamStep> stream = buildStream();
    return stream;
}

bool producesSale(const StreamStep& step) {
    return step.kind == StepKind::sale || step.kind == StepKind::heldSale ||
           step.kind == StepKind::resumeAndSell || step.kind == StepKind::checkoutSale;
}

std::vector<PosProduct> streamCatalogue() {
    std::vector<PosProduct> products;
    for (const Json& product : Json::parse(catalogueJson))
        products.push_back(PosProduct::fromJson(product));
    return products;
}

Json streamRegisterContext() {
    Json context = Json::object();
    context["device_id"] = StreamContext::deviceId;
    context["register_id"] = StreamContext::registerId;
    context["store_id"] = StreamContext::storeId;
    context["pos_mode"] = "retail_scanner";
    Json settings = Json::object();
    settings["queue_device_id"] = 12;
    settings["queue_ticket_slot"] = 2;
    settings["queue_timezone_offset_minutes"] = 0;
    context["offline_settings"] = std::move(settings);
    context["products"] = Json::parse(catalogueJson);
    return context;
}

Json streamPrinters(const QString& receiptUri, const QString& kitchenUri, bool receiptsWhenAsked) {
    Json printers = Json::array();
    const auto add = [&printers](const char* id, const char* name, const QString& uri, Json settings) {
        if (uri.isEmpty()) return;
        printers.push_back(Json{{"id", id},
                                {"name", name},
                                {"printer_type", "network"},
                                {"connection_uri", uri},
                                {"settings_json", std::move(settings)},
                                {"is_active", true}});
    };
    Json front{{"usage", "customer"}};
    if (receiptsWhenAsked) front["auto_print"] = false;
    add("front", "Front", receiptUri, std::move(front));
    add("kitchen", "Kitchen", kitchenUri, Json{{"usage", "kitchen"}});
    return printers;
}

std::vector<std::pair<QString, std::int64_t>> streamSeedStock() {
    return {{QStringLiteral("101"), 40},
            {QStringLiteral("102"), 0},
            {QStringLiteral("102:7"), 20},
            {QStringLiteral("102:8"), 15}};
}

} // namespace tpos::faults
