// The catalogue, synchronisation, staff and online-order routes of the fake back-office.
#include "test_backoffice.h"
#include "test_realtime_server.h"

#include "backoffice_json.h"
#include "backoffice_pin_hash.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QUrlQuery>
#include <algorithm>
#include <cmath>

using namespace BackofficeJsonUtil;

namespace {
bool isFourDigits(const QString& pin) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]{4}$"));
    return digits.match(pin).hasMatch();
}

BackofficeReply invalidBody() {
    return TestBackoffice::fail(400, QStringLiteral("invalid_json"),
                                QStringLiteral("The request body must be a JSON object."));
}
} // namespace

BackofficeReply TestBackoffice::routeCatalogue(const BackofficeRequest& request, const QStringList& path) {
    if (path[2] == QLatin1String("products") && path.value(3) == QLatin1String("barcode") &&
        path.size() == 5 && request.method == "GET") {
        const QString code = path[4];
        for (const auto& product : _state.products) {
            if (field(product, "barcode") == code) return ok(product);
            for (const auto& variant : product.value("variants", BackofficeJson::array())) {
                if (field(variant, "barcode") == code) {
                    BackofficeJson data = product;
                    data["matched_variant_id"] = variant["id"];
                    return ok(data);
                }
            }
        }
        return refuse(request, 404, "product_not_found");
    }
    if (path[2] == QLatin1String("coupons") && path.value(3) == QLatin1String("redeem") &&
        request.method == "POST") {
        const BackofficeJson body = parseObject(request.body);
        if (body.is_null()) return invalidBody();
        const QString code = field(body, "code").trimmed();
        for (auto& coupon : _state.coupons) {
            if (field(coupon, "code").compare(code, Qt::CaseInsensitive) != 0) continue;
            if (!coupon.value("is_active", true)) break;
            coupon["redemptions"] = coupon.value("redemptions", 0) + 1;
            // A coupon redeems once: afterwards it is inactive, and the same code is refused.
            coupon["is_active"] = false;
            BackofficeJson data = BackofficeJson::object();
            data["coupon"] = coupon;
            return ok(data);
        }
        // The refusal a cashier reads, in the language the terminal asks in.
        return refuse(request, 422, "coupon_invalid");
    }
    return fail(404, "not_found", "Route not found");
}

BackofficeReply TestBackoffice::routeSync(const BackofficeRequest& request, const QStringList& path) {
    const QString action = path.value(3);
    if (action == QLatin1String("pull") && request.method == "GET") {
        const long long from = request.hasQuery(QStringLiteral("cursor"))
                                   ? request.queryValue(QStringLiteral("cursor")).trimmed().toLongLong()
                                   : 0;
        BackofficeJson changes = BackofficeJson::array();
        for (long long i = std::max(0LL, from); i < static_cast<long long>(_state.changes.size()); ++i) {
            changes.push_back(_state.changes[static_cast<size_t>(i)]);
        }
        BackofficeJson data = BackofficeJson::object();
        data["changes"] = changes;
        if (!_state.pullConflicts.empty()) data["conflicts"] = _state.pullConflicts;
        data["cursor"] = std::to_string(_state.changes.size());
        return ok(data);
    }
    if (action == QLatin1String("conflicts") && path.size() == 4 && request.method == "GET") {
        BackofficeJson data = BackofficeJson::object();
        data["data"] = _state.conflicts;
        return ok(data);
    }
    if (action == QLatin1String("conflicts") && path.size() == 6 && path[5] == QLatin1String("resolve") &&
        request.method == "POST") {
        const BackofficeJson body = parseObject(request.body);
        if (body.is_null()) return invalidBody();
        for (auto& conflict : _state.conflicts) {
            if (field(conflict, "id") != path[4]) continue;
            conflict["status"] = "resolved";
            BackofficeJson resolution = body;
            resolution["id"] = utf8(path[4]);
            _state.resolutions.push_back(resolution);
            BackofficeJson data = BackofficeJson::object();
            data["conflict"] = conflict;
            return ok(data);
        }
        return fail(404, "conflict_not_found", "Conflict not found");
    }
    if (action != QLatin1String("push") || request.method != "POST")
        return fail(404, "not_found", "Route not found");

    ++_state.pushRequests;
    const BackofficeJson body = parseObject(request.body);
    if (body.is_null()) return invalidBody();
    if (!body.contains("items") || !body["items"].is_array()) {
        BackofficeJson details = BackofficeJson::object();
        details["items"] = BackofficeJson::array({"The items field must be a list."});
        return fail(422, "validation_failed", "The given data was invalid.", details);
    }
    BackofficeJson results = BackofficeJson::array();
    for (const auto& item : body["items"]) {
        if (!item.is_object()) continue;
        const QString entity = field(item, "entity_uuid");
        if (_state.pushOmitted.contains(entity)) continue;
        QString key = field(item, "idempotency_key");
        if (key.isEmpty()) key = field(item, "uuid");
        BackofficeJson result;
        if (const auto scripted = _state.pushResults.find(entity); scripted != _state.pushResults.end()) {
            result = scripted->second;
        } else if (_state.pushed.contains(utf8(key))) {
            // The same change sent again (a lost reply, a retry) is not applied twice.
            result = _state.pushed[utf8(key)]["result"];
            result["duplicate"] = true;
        } else {
            result = BackofficeJson::object();
            result["status"] = "processed";
            result["entity_id"] = newId();
            if (field(item, "entity_type") == QLatin1String("pos_invoice") &&
                field(item, "operation") == QLatin1String("create")) {
                const long long number = result["entity_id"].get<long long>();
                result["invoice_number"] = "INV-" + std::to_string(number);
                // The terminal numbers its own orders: the server keeps the number it printed.
                const BackofficeJson payload = item.value("payload", BackofficeJson::object());
                for (const char* key : {"queue_number", "queue_business_date", "queue_sequence"}) {
                    if (payload.is_object() && payload.contains(key) && !payload[key].is_null())
                        result[key] = payload[key];
                }
            }
            if (field(item, "entity_type") == QLatin1String("inventory_transaction"))
                applyStockAdjustment(item.value("payload", BackofficeJson::object()));
            if (field(item, "entity_type") == QLatin1String("pos_invoice")) applyInvoiceStock(item);
            if (field(item, "entity_type") == QLatin1String("pos_shift"))
                applyPushedShift(item, result["entity_id"]);
            BackofficeJson record = BackofficeJson::object();
            record["item"] = item;
            record["result"] = result;
            _state.pushed[utf8(key)] = record;
            // A customer saved on one register reaches every register at its next pull.
            if (field(item, "entity_type") == QLatin1String("pos_customer") &&
                item.value("payload", BackofficeJson()).is_object()) {
                BackofficeJson change = BackofficeJson::object();
                change["entity_type"] = "pos_customer";
                change["entity_uuid"] = item.value("entity_uuid", BackofficeJson(nullptr));
                change["payload"] = item["payload"];
                _state.changes.push_back(change);
            }
        }
        result["uuid"] = item.value("uuid", BackofficeJson(nullptr));
        results.push_back(result);
    }
    BackofficeJson data = BackofficeJson::object();
    data["results"] = results;
    return ok(data);
}

void TestBackoffice::applyPushedShift(const BackofficeJson& item, const BackofficeJson& entityId) {
    const BackofficeJson payload = item.value("payload", BackofficeJson::object());
    if (!payload.is_object()) return;
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    if (field(item, "operation") == QLatin1String("open")) {
        // A shift opened offline becomes a shift of its register under the number answered, known
        // by its local id as well, as one opened online is.
        BackofficeJson shift = BackofficeJson::object();
        shift["id"] = entityId;
        shift["register_id"] = payload.value("register_id", BackofficeJson(nullptr));
        shift["employee_id"] = payload.value("employee_id", BackofficeJson(nullptr));
        shift["opening_cash_fils"] = payload.value("opening_cash_fils", BackofficeJson(nullptr));
        shift["local_id"] = item.value("entity_uuid", BackofficeJson(nullptr));
        shift["status"] = "open";
        shift["opened_at"] = payload.value("opened_at", BackofficeJson(utf8(now)));
        _state.shifts.push_back(shift);
        return;
    }
    if (field(item, "operation") != QLatin1String("close")) return;
    // The shift by its number, or by the local id it was opened under.
    const QString number = field(payload, "shift_id");
    const QString local = field(payload, "shift_uuid");
    for (auto& shift : _state.shifts) {
        const bool named = (!number.isEmpty() && field(shift, "id") == number) ||
                           (!local.isEmpty() && field(shift, "local_id") == local);
        if (!named || field(shift, "status") != QLatin1String("open")) continue;
        shift["status"] = "closed";
        shift["closing_cash_fils"] = payload.value("closing_cash_fils", BackofficeJson(nullptr));
        shift["closed_by"] = payload.value("employee_id", BackofficeJson(nullptr));
        shift["notes"] = payload.value("notes", BackofficeJson(nullptr));
        shift["closed_at"] = payload.value("closed_at", BackofficeJson(utf8(now)));
        return;
    }
}

void TestBackoffice::applyStockAdjustment(const BackofficeJson& payload) {
    if (!payload.is_object()) return;
    const char* amountKey = payload.contains("quantity") ? "quantity" : "quantity_adjusted";
    const auto amount = payload.find(amountKey);
    if (amount == payload.end() || !amount->is_number()) return;
    const long long delta = std::llround(amount->get<double>());
    BackofficeJson* product = findById(_state.products, field(payload, "product_id"));
    if (!product) return;
    // The entry the change names: the variant when there is one, the product otherwise; the
    // product's other variants keep their figures.
    const QString variantId = field(payload, "product_variant_id");
    BackofficeJson* entry = product;
    if (!variantId.isEmpty()) {
        if (!product->contains("variants") || !(*product)["variants"].is_array()) return;
        entry = findById((*product)["variants"], variantId);
        if (!entry) return;
    }
    const auto before = entry->find("stock_quantity");
    const long long quantity =
        (before != entry->end() && before->is_number() ? std::llround(before->get<double>()) : 0) + delta;
    (*entry)["stock_quantity"] = quantity;
    // Terminals hear of the new figure on their next pull.
    BackofficeJson balance = BackofficeJson::object();
    balance["product_id"] = (*product)["id"];
    balance["product_variant_id"] = variantId.isEmpty() ? BackofficeJson(nullptr) : (*entry)["id"];
    balance["quantity"] = quantity;
    BackofficeJson change = BackofficeJson::object();
    change["entity_type"] = "stock_balance";
    change["entity_id"] =
        utf8(field(*product, "id") + (variantId.isEmpty() ? QString() : QLatin1Char(':') + variantId));
    change["payload"] = balance;
    _state.changes.push_back(change);
}

void TestBackoffice::applyInvoiceStock(const BackofficeJson& item) {
    // Only a shop keeps stock; a restaurant's sales move nothing.
    if (_state.posMode != "retail_scanner") return;
    const QString operation = field(item, "operation");
    BackofficeJson sold;
    int sign = 0;
    if (operation == QLatin1String("create")) {
        sold = item.value("payload", BackofficeJson::object());
        sign = -1;
    } else if (operation == QLatin1String("void") || operation == QLatin1String("refund")) {
        // A void, and a refund that puts the goods back, name their sale; the goods of the sale as
        // it was pushed go back on the shelf.
        const BackofficeJson payload = item.value("payload", BackofficeJson::object());
        const auto restocks = [](const BackofficeJson& refund) {
            return refund.is_object() && refund.value("restock", BackofficeJson(false)) == true;
        };
        const auto invoiceOf = [](const BackofficeJson& named) {
            const QString uuid = field(named, "invoice_uuid");
            return uuid.isEmpty() ? field(named, "local_offline_uuid") : uuid;
        };
        if (operation == QLatin1String("refund") && !restocks(payload)) return;
        const QString invoice = invoiceOf(payload);
        if (invoice.isEmpty()) return;
        for (const auto& [key, record] : _state.pushed.items()) {
            const BackofficeJson& pushedItem = record["item"];
            if (field(pushedItem, "entity_type") != QLatin1String("pos_invoice")) continue;
            const BackofficeJson pushedPayload = pushedItem.value("payload", BackofficeJson::object());
            // A refund names no lines and returns the whole sale: once one has, nothing is left.
            if (operation == QLatin1String("refund") &&
                field(pushedItem, "operation") == QLatin1String("refund") && restocks(pushedPayload) &&
                invoiceOf(pushedPayload) == invoice)
                return;
            if (field(pushedItem, "operation") == QLatin1String("create") &&
                field(pushedItem, "entity_uuid") == invoice) {
                sold = pushedPayload;
                sign = 1;
            }
        }
    }
    if (sign == 0 || !sold.is_object() || !sold.contains("items") || !sold["items"].is_array()) return;
    for (const BackofficeJson& line : sold["items"]) {
        if (!line.is_object()) continue;
        const auto quantity = line.find("quantity");
        if (quantity == line.end() || !quantity->is_number()) continue;
        const BackofficeJson* product = findById(_state.products, field(line, "product_id"));
        // Goods the store does not count (services, made-to-order) keep no figure.
        if (!product || !product->value("track_inventory", false)) continue;
        BackofficeJson movement = BackofficeJson::object();
        movement["product_id"] = line["product_id"];
        movement["product_variant_id"] = line.value("product_variant_id", BackofficeJson(nullptr));
        movement["quantity"] = sign * std::llround(quantity->get<double>());
        applyStockAdjustment(movement);
    }
}

BackofficeJson TestBackoffice::publicStaff(const BackofficeJson& record, bool withPinHash) const {
    BackofficeJson out = record;
    if (!withPinHash) out.erase("pin_hash");
    return out;
}

bool TestBackoffice::accountPasswordMatches(const BackofficeJson& body) const {
    const QString given = field(body, "account_password").trimmed();
    return !given.isEmpty() && given == field(_state.account, "password");
}

BackofficeReply TestBackoffice::verifyPin(const BackofficeRequest& request, const BackofficeJson& body) {
    const QString id = field(body, "staff_id");
    const BackofficeJson* record = findById(_state.staff, id);
    if (!record) return refuse(request, 404, "staff_not_found");
    const qint64 now = _nowMillis ? _nowMillis() : QDateTime::currentMSecsSinceEpoch();
    const auto lock = _state.pinLockedUntil.find(id);
    if (lock != _state.pinLockedUntil.end() && lock->second > now) {
        BackofficeReply locked = refuse(request, 429, "too_many_attempts");
        const qint64 secondsLeft = (lock->second - now + 999) / 1000;
        locked.headers.append({QByteArrayLiteral("Retry-After"), QByteArray::number(secondsLeft)});
        return locked;
    }
    if (BackofficePinHash::verify(field(body, "pin").toUtf8(), field(*record, "pin_hash").toUtf8())) {
        _state.pinFailures.erase(id);
        _state.pinLockedUntil.erase(id);
        BackofficeJson data = BackofficeJson::object();
        data["staff"] = publicStaff(*record, false);
        return ok(data);
    }
    const int failures = ++_state.pinFailures[id];
    if (failures >= pinFailuresBeforeLock) {
        const int doublings = std::min(failures - pinFailuresBeforeLock, 20);
        const qint64 seconds = std::min<qint64>(longestPinLockSeconds, qint64{_pinLockSeconds} << doublings);
        _state.pinLockedUntil[id] = now + seconds * 1000;
    }
    return refuse(request, 422, "invalid_pin");
}

BackofficeReply TestBackoffice::routeStaff(const BackofficeRequest& request, const QStringList& path) {
    const QByteArray method = request.method;
    if (path.size() == 3 && method == "GET") {
        BackofficeJson list = BackofficeJson::array();
        for (const auto& record : _state.staff)
            list.push_back(publicStaff(record, _state.staffListCarriesPinHashes));
        return ok(list);
    }
    // A delete may come without a body; it is then refused for its missing account password.
    const BackofficeJson body = method == "DELETE" && request.body.trimmed().isEmpty()
                                    ? BackofficeJson::object()
                                    : parseObject(request.body);
    if (body.is_null()) return invalidBody();

    if (path.size() == 4 && path[3] == QLatin1String("verify-pin") && method == "POST")
        return verifyPin(request, body);
    if (path.size() == 3 && method == "POST") {
        if (!accountPasswordMatches(body)) return refuse(request, 403, "account_password_invalid");
        if (!isFourDigits(field(body, "pin"))) {
            BackofficeJson details = BackofficeJson::object();
            details["pin"] = BackofficeJson::array({"The PIN must be 4 digits."});
            return fail(422, "validation_failed", "The given data was invalid.", details);
        }
        addStaff(newId(), field(body, "name"), field(body, "role_code"), field(body, "pin"),
                 field(body, "phone"));
        BackofficeJson& stored = _state.staff.back();
        for (const char* key : {"email", "status", "can_login", "permissions_json"}) {
            if (body.contains(key)) stored[key] = body[key];
        }
        BackofficeJson data = BackofficeJson::object();
        data["staff"] = publicStaff(stored, false);
        return ok(data, QString(), 201);
    }
    BackofficeJson* record = path.size() >= 4 ? findById(_state.staff, path[3]) : nullptr;
    if (!record) return refuse(request, 404, "staff_not_found");
    if (path.size() == 4 && method == "PUT") {
        if (!accountPasswordMatches(body)) return refuse(request, 403, "account_password_invalid");
        for (const char* key :
             {"name", "phone", "email", "role_code", "status", "can_login", "permissions_json"}) {
            if (body.contains(key)) (*record)[key] = body[key];
        }
        BackofficeJson data = BackofficeJson::object();
        data["staff"] = publicStaff(*record, false);
        return ok(data);
    }
    if (path.size() == 5 && path[4] == QLatin1String("reset-pin") && method == "POST") {
        if (!accountPasswordMatches(body)) return refuse(request, 403, "account_password_invalid");
        if (!isFourDigits(field(body, "pin")))
            return fail(422, "validation_failed", "The PIN must be 4 digits.");
        (*record)["pin_hash"] = BackofficePinHash::hash(field(body, "pin").toUtf8()).toStdString();
        _state.pinFailures.erase(path[3]);
        _state.pinLockedUntil.erase(path[3]);
        return ok(BackofficeJson::object());
    }
    if (path.size() == 4 && method == "DELETE") {
        if (!accountPasswordMatches(body)) return refuse(request, 403, "account_password_invalid");
        const QString id = path[3];
        BackofficeJson kept = BackofficeJson::array();
        for (const auto& other : _state.staff) {
            if (field(other, "id") != id) kept.push_back(other);
        }
        _state.staff = kept;
        return ok(BackofficeJson::object());
    }
    return fail(404, "not_found", "Route not found");
}

BackofficeReply TestBackoffice::routeOnlineOrders(const BackofficeRequest& request, const QStringList& path) {
    if (path.size() == 3 && request.method == "GET") {
        BackofficeJson open = BackofficeJson::array();
        for (const auto& order : _state.onlineOrders) {
            const std::string status = order.value("status", std::string());
            if (status != "accepted" && status != "rejected") open.push_back(order);
        }
        return ok(open);
    }
    if (path.size() == 4 && path[3] == QLatin1String("realtime") && request.method == "GET") {
        return ok(_state.realtimeAssignment);
    }
    if (path.size() == 5 && path[3] == QLatin1String("realtime") && path[4] == QLatin1String("auth") &&
        request.method == "POST") {
        // Signed like the realtime service expects; answered without the envelope. The terminal
        // sends JSON; the protocol's own clients send a form-encoded body.
        BackofficeJson body = BackofficeJson::parse(request.body.toStdString(), nullptr, false);
        if (!body.is_object() &&
            request.header("Content-Type").startsWith("application/x-www-form-urlencoded")) {
            body = BackofficeJson::object();
            const QUrlQuery form(QString::fromUtf8(QByteArray(request.body).replace('+', ' ')));
            for (const auto& [name, value] : form.queryItems(QUrl::FullyDecoded)) {
                body[name.toStdString()] = value.toStdString();
            }
        }
        const auto isText = [&body](const char* key) {
            return body.is_object() && body.contains(key) && body[key].is_string() &&
                   !body[key].get<std::string>().empty();
        };
        if (!isText("socket_id") || !isText("channel_name")) {
            return fail(422, "validation_failed", "socket_id and channel_name are required texts");
        }
        BackofficeJson reply = BackofficeJson::object();
        reply["auth"] =
            TestRealtimeServer::signature(_state.realtimeKey, _state.realtimeSecret,
                                          QString::fromStdString(body["socket_id"].get<std::string>()),
                                          QString::fromStdString(body["channel_name"].get<std::string>()))
                .toStdString();
        return jsonReply(200, reply);
    }
    if (path.size() == 5 && request.method == "POST" &&
        (path[4] == QLatin1String("accept") || path[4] == QLatin1String("reject"))) {
        BackofficeJson* order = findById(_state.onlineOrders, path[3]);
        if (!order) return refuse(request, 404, "order_not_found");
        (*order)["status"] = path[4] == QLatin1String("accept") ? "accepted" : "rejected";
        return ok(*order);
    }
    return fail(404, "not_found", "Route not found");
}
