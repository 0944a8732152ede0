// Every step of the schema migration over records in the shapes earlier versions wrote, on real
// box files. Each table seeds one store at the version before the step, migrates it, checks every
// rewritten record field by field, and then runs the step again to show it changes nothing.
#include "core/offline/migration/local_schema_migrator.h"
#include "legacy_store.h"

#include <map>

using namespace tpos;
using namespace tpos::migration_test;

namespace {

struct ShapeCase {
    const char* why;
    LegacyRecord legacy;
    QString target; // where the rewritten record is expected
    Json expected;  // null: the record stays exactly as it was
};

std::map<QString, std::string> snapshot(OfflineStore& store, const std::vector<ShapeCase>& cases) {
    std::map<QString, std::string> records;
    for (const ShapeCase& shape : cases)
        for (const auto& entry : await(store.getAllEntries(shape.legacy.collection)))
            records[shape.legacy.collection + "::" + entry.key] = entry.value.dump();
    return records;
}

void checkStep(std::int64_t step, const std::vector<ShapeCase>& cases) {
    LegacyStore legacy;
    std::vector<LegacyRecord> records;
    for (const ShapeCase& shape : cases)
        records.push_back(shape.legacy);
    legacy.seed(step > 1 ? std::optional<Json>(step - 1) : std::nullopt, records);

    auto store = legacy.open();
    auto clock = std::make_shared<ManualClock>(MigrationTime);
    await(LocalSchemaMigrator(*store, clock).migrate());
    for (const ShapeCase& shape : cases) {
        SCOPED_TRACE(shape.why);
        const auto written = await(store->get(shape.legacy.collection, shape.target));
        ASSERT_TRUE(written.has_value()) << "nothing under " << shape.target.toStdString();
        EXPECT_TRUE(sameRecord(*written, shape.expected.is_null() ? shape.legacy.record : shape.expected));
        if (shape.target != shape.legacy.key) {
            EXPECT_TRUE(await(store->get(shape.legacy.collection, shape.legacy.key)).has_value())
                << "the record under its old key stays for the duplicate clean-up";
        }
    }

    // Again over its own output, a day later: nothing moves, no "now" is stamped twice.
    const auto once = snapshot(*store, cases);
    await(store->setMetadata("local_schema_version", step - 1));
    clock->advanceSeconds(86400);
    await(LocalSchemaMigrator(*store, clock).migrate());
    EXPECT_EQ(snapshot(*store, cases), once);
}

} // namespace

TEST(LegacyRecordShapes, QueueEntries) {
    checkStep(
        1,
        {
            {"uuid-only entry: its uuid becomes id and entity; status, retries and payload text read",
             {"sync_queue", "k",
              record(R"({"uuid":"u1","action":"create","type":"pos_invoice","status":"processing",
                                       "retry_count":2,"payload_json":"{\"total_fils\":500}"})")},
             "u1",
             record(R"({"uuid":"u1","action":"create","type":"pos_invoice","status":"syncing","retry_count":2,
                    "payload_json":"{\"total_fils\":500}","id":"u1","local_offline_uuid":"u1","entity_uuid":"u1",
                    "entity_type":"pos_invoice","operation":"create","idempotency_key":"pos_invoice:create:u1",
                    "attempts":2,"payload":{"total_fils":500},"created_at":"2026-03-01T10:00:00.000Z"})")},
            {"blocked starts over as pending; a blank key is rebuilt; attempts as text; offset time to UTC",
             {"sync_queue", "e2",
              record(R"({"id":"e2","entity_uuid":"inv-2","entity_type":"pos_shift","operation":"close",
                                        "status":"blocked","attempts":"3","payload":{"a":1},
                                        "created_at":"2024-05-01T10:00:00+03:00","idempotency_key":"  "})")},
             "e2",
             record(
                 R"({"id":"e2","entity_uuid":"inv-2","entity_type":"pos_shift","operation":"close","status":"pending",
                    "attempts":3,"payload":{"a":1},"created_at":"2024-05-01T07:00:00.000Z",
                    "idempotency_key":"pos_shift:close:inv-2","local_offline_uuid":"inv-2"})")},
            {"no identity at all: stays under its key with a null id",
             {"sync_queue", "orphan", record(R"({"action":"sync","status":"Completed","attempts":4.9})")},
             "orphan",
             record(R"({"action":"sync","status":"synced","attempts":4,"id":null,"local_offline_uuid":null,
                    "entity_uuid":null,"entity_type":"entity","operation":"sync","idempotency_key":"entity:sync:null",
                    "payload":{},"created_at":"2026-03-01T10:00:00.000Z"})")},
            {"id from the entity uuid; a payload text that is not JSON and a time that is not ISO",
             {"sync_queue", "legacy-4", record(R"({"local_offline_uuid":"inv-4","entity_type":"pos_invoice",
                                              "operation":"void","status":"retry_failed","payload_json":"not json",
                                              "created_at":" yesterday "})")},
             "inv-4",
             record(
                 R"({"local_offline_uuid":"inv-4","entity_type":"pos_invoice","operation":"void","status":"failed",
                    "payload_json":"not json","created_at":"yesterday","id":"inv-4","entity_uuid":"inv-4",
                    "idempotency_key":"pos_invoice:void:inv-4","attempts":0,"payload":{}})")},
        });
}

TEST(LegacyRecordShapes, QueueStatuses) {
    const std::vector<std::pair<Json, const char*>> statuses = {
        {"sending", "syncing"}, {"success", "synced"},      {"processed", "synced"},
        {"error", "failed"},    {"conflicted", "conflict"}, {"CONFLICT", "conflict"},
        {"failed", "failed"},   {"done", "pending"},        {nullptr, "pending"},
    };
    LegacyStore legacy;
    std::vector<LegacyRecord> records;
    for (std::size_t i = 0; i < statuses.size(); ++i) {
        Json entry = Json::object();
        entry["id"] = "s" + std::to_string(i);
        entry["status"] = statuses[i].first;
        records.push_back({"sync_queue", QString::fromStdString(entry["id"].get<std::string>()), entry});
    }
    legacy.seed(std::nullopt, records);
    auto store = legacy.open();
    await(LocalSchemaMigrator(*store).migrate());
    for (std::size_t i = 0; i < statuses.size(); ++i)
        EXPECT_EQ(await(store->get("sync_queue", records[i].key))->at("status"), statuses[i].second)
            << statuses[i].first.dump();
}

TEST(LegacyRecordShapes, MoneyToFils) {
    checkStep(
        2,
        {
            {"dinars beside no fils",
             {"invoices", "legacy-1", record(R"({"local_offline_uuid":"inv-1","total":0.5})")},
             "inv-1",
             record(R"({"local_offline_uuid":"inv-1","total":0.5,"total_fils":500,"items":[],"payments":[],
                             "payment_methods":[]})")},
            {"whole fils written as a real",
             {"invoices", "inv-2", record(R"({"id":"inv-2","total_fils":500.0})")},
             "inv-2",
             record(R"({"id":"inv-2","total_fils":500,"items":[],"payments":[],"payment_methods":[]})")},
            {"fils that are not whole give way to the dinars",
             {"invoices", "inv-3", record(R"({"id":"inv-3","total_fils":0.25,"total":0.5})")},
             "inv-3",
             record(
                 R"({"id":"inv-3","total_fils":500,"total":0.5,"items":[],"payments":[],"payment_methods":[]})")},
            {"payment methods only: both lists end the same; a line that is not a record is dropped",
             {"invoices", "inv-4",
              record(R"({"id":"inv-4","payment_methods":[{"method":"cash","amount":"1.250",
                                          "cash_received":"2","change":0.75},7]})")},
             "inv-4",
             record(R"({"id":"inv-4","items":[],
                    "payments":[{"method":"cash","amount":"1.250","cash_received":"2","change":0.75,"amount_fils":1250,
                                 "cash_received_fils":2000,"change_fils":750}],
                    "payment_methods":[{"method":"cash","amount":"1.250","cash_received":"2","change":0.75,
                                        "amount_fils":1250,"cash_received_fils":2000,"change_fils":750}]})")},
            {"first listed key wins; Arabic digits; half up on the fourth decimal; lines and modifiers",
             {"invoices", "inv-5",
              record(R"({"id":"inv-5","subtotal":"2.500","discount_amount":0.1,"discount":0.2,
                                         "tax":"٠٫٥٠٠","total_amount":"2.9005",
                                         "items":[{"name":"قهوة","unit_price":1.25,"total":2.5,
                                                   "modifiers":[{"price_delta":0.1},{"price":"0.05","price_delta":1}]},
                                                  "not a line"]})")},
             "inv-5",
             record(R"({"id":"inv-5","subtotal":"2.500","discount_amount":0.1,"discount":0.2,"tax":"٠٫٥٠٠",
                    "total_amount":"2.9005","subtotal_fils":2500,"discount_fils":100,"tax_fils":500,"total_fils":2901,
                    "items":[{"name":"قهوة","unit_price":1.25,"total":2.5,"unit_price_fils":1250,"total_fils":2500,
                              "modifiers":[{"price_delta":0.1,"price_fils":100},
                                           {"price":"0.05","price_delta":1,"price_fils":50}]}],
                    "payments":[],"payment_methods":[]})")},
            {"the active cart: plain keys first, the reverse of invoices",
             {"carts", "active",
              record(R"({"discount":0.2,"discount_amount":0.3,"coupon_discount_amount":"0.1",
                                       "tax_amount":0.05,"items":[{"price":1.5,"modifiers":[{"additional_price":0.25}]}]})")},
             "active",
             record(R"({"discount":0.2,"discount_amount":0.3,"coupon_discount_amount":"0.1","tax_amount":0.05,
                    "discount_fils":200,"coupon_discount_fils":100,"tax_fils":50,
                    "items":[{"price":1.5,"unit_price_fils":1500,"modifiers":[{"additional_price":0.25,"price_fils":250}]}]})")},
            {"a cart under another key is backed up but not rewritten",
             {"carts", "saved-2", record(R"({"discount":0.2})")},
             "saved-2",
             Json()},
            {"a held cart whose cart was stored as JSON text",
             {"held_carts", "held-legacy",
              record(R"({"id":"h1","cart":"{\"tax\":0.05,\"items\":[{\"unit_price\":\"1\"}]}"})")},
             "h1",
             record(
                 R"({"id":"h1","cart":{"tax":0.05,"items":[{"unit_price":"1","unit_price_fils":1000,"modifiers":[]}],
                                      "tax_fils":50}})")},
            {"shift keyed by its uuid; negative and null amounts",
             {"shifts", "shift-legacy",
              record(R"({"uuid":"s1","id":42,"opening_cash":"10","cash_difference":-0.5,
                                             "closing_cash":null})")},
             "s1",
             record(R"({"uuid":"s1","id":42,"opening_cash":"10","cash_difference":-0.5,"closing_cash":null,
                    "opening_cash_fils":10000,"cash_difference_fils":-500})")},
            {"unreadable fils give way to the dinars; a numeric id is a key",
             {"cash_movements", "7", record(R"({"id":7,"amount":"1.5","amount_fils":"abc"})")},
             "7",
             record(R"({"id":7,"amount":"1.5","amount_fils":1500})")},
            {"whole fils as text win over the dinars",
             {"cash_movements", "8", record(R"({"id":8,"amount":9,"amount_fils":"1500.000"})")},
             "8",
             record(R"({"id":8,"amount":9,"amount_fils":1500})")},
        });
}

TEST(LegacyRecordShapes, PrintersJobsAndConflicts) {
    checkStep(
        3,
        {
            {"host without port",
             {"local_printers", "p1", record(R"({"id":"p1","host":"192.168.1.20"})")},
             "p1",
             record(
                 R"({"id":"p1","host":"192.168.1.20","settings_json":{},"connection_uri":"tcp://192.168.1.20:9100",
                    "printer_type":"tcp","is_active":true})")},
            {"USB with the vendor only",
             {"local_printers", "p2", record(R"({"id":"p2","type":"usb","vendor_id":99})")},
             "p2",
             record(R"({"id":"p2","type":"usb","vendor_id":99,"settings_json":{},"connection_uri":"usb://99:",
                    "printer_type":"usb","is_active":true})")},
            {"an address that is already a URI; settings as text; inactive",
             {"local_printers", "legacy-p3",
              record(R"({"id":"p3","connectionUri":"tcp://10.0.0.5:9100","type":"network",
                                                  "active":"inactive","settings":"{\"paper_width\":80}"})")},
             "p3",
             record(R"({"id":"p3","connectionUri":"tcp://10.0.0.5:9100","type":"network","active":"inactive",
                    "settings":"{\"paper_width\":80}","settings_json":{"paper_width":80},
                    "connection_uri":"tcp://10.0.0.5:9100","printer_type":"network","is_active":false})")},
            {"Bluetooth: the address is no valid URI (colons read as a port), so no type",
             {"local_printers", "p4", record(R"({"id":"p4","mac_address":"AA:BB:CC:DD:EE:FF"})")},
             "p4",
             record(R"({"id":"p4","mac_address":"AA:BB:CC:DD:EE:FF","settings_json":{},
                    "connection_uri":"bluetooth://AA:BB:CC:DD:EE:FF","printer_type":null,"is_active":true})")},
            {"a Windows printer name with blanks is kept as it is",
             {"local_printers", "p5",
              record(R"({"id":"p5","connection_uri":"usb://windows?name=EPSON TM-T20"})")},
             "p5",
             record(R"({"id":"p5","connection_uri":"usb://windows?name=EPSON TM-T20","settings_json":{},
                    "printer_type":"usb","is_active":true})")},
            {"no address at all",
             {"local_printers", "p6", record(R"({"id":"p6","name":"Bar"})")},
             "p6",
             record(R"({"id":"p6","name":"Bar","settings_json":{},"connection_uri":null,"printer_type":"",
                    "is_active":true})")},
            {"ip and port as text; zero is inactive",
             {"local_printers", "p7", record(R"({"id":"p7","ip":"10.0.0.9","port":"9101","is_active":0})")},
             "p7",
             record(R"({"id":"p7","ip":"10.0.0.9","port":"9101","is_active":false,"settings_json":{},
                    "connection_uri":"tcp://10.0.0.9:9101","printer_type":"tcp"})")},
            {"no copies is one copy; printed is completed; payload text read",
             {"print_jobs", "j1",
              record(R"({"id":"j1","copies":0,"status":"Printed","payload":"{\"kind\":\"receipt\"}"})")},
             "j1",
             record(R"({"id":"j1","copies":0,"status":"completed","payload":{"kind":"receipt"},
                    "created_at":"2026-03-01T10:00:00.000Z","attempt_count":0,"copy_count":1,"last_attempt_at":null,
                    "completed_at":null,"claimed_at":null,"claim_token":null})")},
            {"copies capped at 100; queued stays queued; attempts as text; token trimmed",
             {"print_jobs", "j2", record(R"({"id":"j2","copies":500,"status":"queued","attempts":"3",
                                        "created_at":"2026-02-01T08:00:00Z","claim_token":"  t-1 "})")},
             "j2",
             record(
                 R"({"id":"j2","copies":500,"status":"queued","attempts":"3","created_at":"2026-02-01T08:00:00.000Z",
                    "claim_token":"t-1","payload":{},"attempt_count":3,"copy_count":100,"last_attempt_at":null,
                    "completed_at":null,"claimed_at":null})")},
            {"negative attempts are none; sending is printing; offset times to UTC",
             {"print_jobs", "j3", record(R"({"id":"j3","copy_count":2,"attempt_count":-4,"status":"sending",
                                        "completed_at":"2026-02-01T09:00:00.5+01:00"})")},
             "j3",
             record(R"({"id":"j3","copy_count":2,"attempt_count":0,"status":"printing",
                    "completed_at":"2026-02-01T08:00:00.500Z","payload":{},"created_at":"2026-03-01T10:00:00.000Z",
                    "last_attempt_at":null,"claimed_at":null,"claim_token":null})")},
            {"conflict keyed by its uuid; payload text read; type alias",
             {"conflicts", "legacy-c1", record(R"({"uuid":"cf1","client_payload_json":"{\"total_fils\":500}",
                                             "server_payload":{"total_fils":400},"type":"pos_invoice"})")},
             "cf1",
             record(
                 R"({"uuid":"cf1","client_payload_json":"{\"total_fils\":500}","server_payload":{"total_fils":400},
                    "type":"pos_invoice","client_payload":{"total_fils":500},"status":"open",
                    "entity_type":"pos_invoice"})")},
        });
}

TEST(LegacyRecordShapes, ReliabilityFields) {
    checkStep(
        4,
        {
            {"before worked back from after",
             {"local_stock_ledger", "m1", record(R"({"id":"m1","quantity_delta":-2,
                                                                              "after_quantity":5})")},
             "m1",
             record(R"({"id":"m1","quantity_delta":-2,"after_quantity":5,"before_quantity":7,"applied":true,
                    "synced":false})")},
            {"after worked forward; only the boolean true counts as applied or synced",
             {"local_stock_ledger", "m2",
              record(R"({"id":"m2","quantity_delta":"4","before_quantity":3,"applied":"true",
                                               "synced":true})")},
             "m2",
             record(R"({"id":"m2","quantity_delta":"4","before_quantity":3,"after_quantity":7,"applied":false,
                    "synced":true})")},
            {"a null applied is not applied; a real quantity truncated",
             {"local_stock_ledger", "m3", record(R"({"id":"m3","before_quantity":2.9,"applied":null})")},
             "m3",
             record(R"({"id":"m3","before_quantity":2,"after_quantity":2,"applied":false,"synced":false})")},
            {"offline redemption under its old name",
             {"coupon_verifications", "C1", record(R"({"code":"C1","allow_offline_redemption":true,
                                                 "offline_authorized_until":"2026-04-01T00:00:00Z"})")},
             "C1",
             record(R"({"code":"C1","allow_offline_redemption":true,"offline_redemption_allowed":true,
                    "offline_authorized_until":"2026-04-01T00:00:00.000Z"})")},
            {"the text true is not allowed",
             {"coupon_verifications", "C2", record(R"({"code":"C2",
                                                                           "offline_redemption_allowed":"true"})")},
             "C2",
             record(R"({"code":"C2","offline_redemption_allowed":false,"offline_authorized_until":null})")},
            {"redemptions are backed up, not rewritten",
             {"coupon_redemptions", "r1", record(R"({"code":"C1"})")},
             "r1",
             Json()},
            {"queue entries get their shape again",
             {"sync_queue", "q1",
              record(R"({"id":"q1","uuid":"u7","action":"refund","status":"processed"})")},
             "q1",
             record(R"({"id":"q1","uuid":"u7","action":"refund","status":"synced","local_offline_uuid":"u7",
                    "entity_uuid":"u7","entity_type":"entity","operation":"refund",
                    "idempotency_key":"entity:refund:u7","attempts":0,"payload":{},
                    "created_at":"2026-03-01T10:00:00.000Z"})")},
        });
}
