#include "test_backoffice.h"

#include "backoffice_json.h"
#include "backoffice_pin_hash.h"
#include "backoffice_refusals.h"
#include "backoffice_state_file.h"

#include <QDateTime>
#include <QDir>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

using namespace BackofficeJsonUtil;

TestBackoffice::TestBackoffice(QObject* parent)
    : QObject(parent), _server(std::make_unique<BackofficeHttpServer>(
                           [this](const BackofficeRequest& request) { return handle(request); })) {
    _server->setHoldFilter([this](const BackofficeRequest& request) { return holds(request); });
}

TestBackoffice::~TestBackoffice() = default;

quint16 TestBackoffice::listen(quint16 port) {
    return _server->listen(port);
}

QString TestBackoffice::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(_server->port());
}

bool TestBackoffice::keepStateIn(const QString& folder, QString* error) {
    if (!QDir().mkpath(folder)) {
        if (error) *error = QStringLiteral("cannot make the folder %1").arg(folder);
        return false;
    }
    const QString path = BackofficeStateFile::pathIn(folder);
    QString reason;
    const BackofficeJson saved = BackofficeStateFile::load(path, &reason);
    if (!reason.isEmpty()) {
        if (error) *error = reason;
        return false;
    }
    _stateFile = path;
    _restored = !saved.is_null();
    if (_restored) BackofficeStateFile::fromJson(saved, _state);
    return saveState(error);
}

bool TestBackoffice::saveState(QString* error) {
    if (_stateFile.isEmpty()) return true;
    const BackofficeJson current = BackofficeStateFile::toJson(_state);
    std::string text = current.dump();
    if (text == _savedStateText) return true;
    if (!BackofficeStateFile::save(_stateFile, current, error)) return false;
    _savedStateText = std::move(text);
    return true;
}

QString TestBackoffice::issueToken(const QString& userId) {
    const long long id = newId();
    const QString secret = QString::number(QRandomGenerator::global()->generate64(), 16);
    const QString token = QString::number(id) + QLatin1Char('|') + secret;
    _state.tokens[token] = userId;
    return token;
}

BackofficeJson TestBackoffice::addStaff(long long id, const QString& name, const QString& role,
                                        const QString& pin, const QString& phone) {
    BackofficeJson record = BackofficeJson::object();
    record["id"] = id;
    record["name"] = utf8(name);
    record["phone"] = phone.isEmpty() ? BackofficeJson(nullptr) : BackofficeJson(utf8(phone));
    record["email"] = nullptr;
    record["role_code"] = utf8(role);
    record["status"] = "active";
    record["can_login"] = true;
    record["permissions_json"] = BackofficeJson::array();
    record["pin_hash"] = pin.isEmpty() ? BackofficeJson(nullptr)
                                       : BackofficeJson(BackofficePinHash::hash(pin.toUtf8()).toStdString());
    _state.staff.push_back(record);
    _state.nextId = std::max(_state.nextId, id);
    return record;
}

void TestBackoffice::script(const QByteArray& method, const QString& rawPath, BackofficeReply reply,
                            int times) {
    _scripts.append(Script{method, rawPath, std::move(reply), times});
}

void TestBackoffice::hold(const QByteArray& method, const QString& rawPath, int times) {
    _holds.append(Hold{method, rawPath, times});
}

bool TestBackoffice::holds(const BackofficeRequest& request) {
    const QString path = QString::fromUtf8(request.rawPath);
    for (qsizetype i = 0; i < _holds.size(); ++i) {
        Hold& held = _holds[i];
        if (held.method.compare(request.method, Qt::CaseInsensitive) != 0 || held.rawPath != path) continue;
        if (--held.remaining == 0) _holds.removeAt(i);
        return true;
    }
    return false;
}

QList<BackofficeRequest> TestBackoffice::requestsTo(const QString& rawPath) const {
    QList<BackofficeRequest> out;
    for (const auto& request : _requests) {
        if (QString::fromUtf8(request.rawPath) == rawPath) out.append(request);
    }
    return out;
}

BackofficeReply TestBackoffice::jsonReply(int status, const BackofficeJson& body) {
    BackofficeReply reply;
    reply.status = status;
    reply.body = QByteArray::fromStdString(body.dump());
    return reply;
}

BackofficeReply TestBackoffice::ok(const BackofficeJson& data, const QString& message, int status) {
    BackofficeJson body = BackofficeJson::object();
    body["success"] = true;
    body["data"] = data;
    body["message"] = message.isEmpty() ? BackofficeJson(nullptr) : BackofficeJson(utf8(message));
    body["meta"] = BackofficeJson::object();
    body["error"] = nullptr;
    return jsonReply(status, body);
}

BackofficeReply TestBackoffice::fail(int status, const QString& code, const QString& message,
                                     const BackofficeJson& details) {
    BackofficeJson error = BackofficeJson::object();
    error["code"] = utf8(code);
    error["message"] = utf8(message);
    error["details"] = details;
    BackofficeJson body = BackofficeJson::object();
    body["success"] = false;
    body["data"] = nullptr;
    body["message"] = utf8(message);
    body["meta"] = BackofficeJson::object();
    body["error"] = error;
    return jsonReply(status, body);
}

BackofficeReply TestBackoffice::refuse(const BackofficeRequest& request, int status, const char* code) {
    return fail(status, QString::fromLatin1(code),
                BackofficeRefusals::text(code, request.header("Accept-Language")));
}

BackofficeReply TestBackoffice::handle(const BackofficeRequest& request) {
    BackofficeReply reply = answer(request);
    // A kept state is saved before the answer leaves, so whatever the terminal was told survives a
    // restart of the server.
    QString error;
    if (!saveState(&error))
        std::fprintf(stderr, "test_backoffice: cannot save the state: %s\n", qPrintable(error));
    return reply;
}

BackofficeReply TestBackoffice::answer(const BackofficeRequest& request) {
    _requests.append(request);
    const QString path = QString::fromUtf8(request.rawPath);
    for (qsizetype i = 0; i < _scripts.size(); ++i) {
        Script& script = _scripts[i];
        const bool methodMatches =
            script.method == "*" || script.method.compare(request.method, Qt::CaseInsensitive) == 0;
        if (!methodMatches || (script.rawPath != QLatin1String("*") && script.rawPath != path)) continue;
        BackofficeReply reply = script.reply;
        if (script.remaining > 0 && --script.remaining == 0) _scripts.removeAt(i);
        if (reply.status == 0) {
            BackofficeReply routed = route(request);
            routed.delayMs = reply.delayMs;
            routed.drop = reply.drop;
            return routed;
        }
        return reply;
    }
    return route(request);
}

BackofficeReply TestBackoffice::route(const BackofficeRequest& request) {
    const QStringList path = request.segments();
    if (path.size() < 2 || path[0] != QLatin1String("api")) return fail(404, "not_found", "Route not found");
    if (path[1] == QLatin1String("health")) return ok(BackofficeJson::object());
    if (path == QStringList{"api", "auth", "login"}) return routeAuth(request, path);
    // The update check carries no token: the running build is the latest.
    if (path == QStringList{"api", "app", "updates", "check"}) {
        BackofficeJson data = BackofficeJson::object();
        data["update_available"] = false;
        return ok(data);
    }

    // Everything else needs a token the server issued.
    const QByteArray authorization = request.header("Authorization");
    const QString token =
        QString::fromUtf8(authorization).remove(QRegularExpression(QStringLiteral("^Bearer\\s+")));
    if (!authorization.startsWith("Bearer ") || !_state.tokens.count(token.trimmed())) {
        return fail(401, "unauthenticated", "Unauthenticated.");
    }
    if (path[1] == QLatin1String("auth")) return routeAuth(request, path);
    if (path.size() < 3 || path[1] != QLatin1String("pos")) return fail(404, "not_found", "Route not found");
    const QString area = path[2];
    if (area == QLatin1String("bootstrap") || area == QLatin1String("context") ||
        area == QLatin1String("devices") || area == QLatin1String("payment-methods") ||
        (area == QLatin1String("registers") && path.size() <= 4)) {
        return routeContext(request, path);
    }
    if (area == QLatin1String("registers") || area == QLatin1String("shifts"))
        return routeShifts(request, path);
    if (area == QLatin1String("products") || area == QLatin1String("coupons"))
        return routeCatalogue(request, path);
    if (area == QLatin1String("sync")) return routeSync(request, path);
    if (area == QLatin1String("staff")) return routeStaff(request, path);
    if (area == QLatin1String("online-orders")) return routeOnlineOrders(request, path);
    return fail(404, "not_found", "Route not found");
}

BackofficeReply TestBackoffice::routeAuth(const BackofficeRequest& request, const QStringList& path) {
    const BackofficeJson body = parseObject(request.body);
    if (body.is_null()) return fail(400, "invalid_json", "The request body must be a JSON object.");
    if (path[2] == QLatin1String("refresh-device-token") && request.method == "POST") {
        BackofficeJson data = BackofficeJson::object();
        data["registered"] = true;
        return ok(data);
    }
    if (path[2] != QLatin1String("login") || request.method != "POST")
        return fail(404, "not_found", "Route not found");
    if (field(body, "phone_e164") != field(_state.account, "phone_e164") ||
        field(body, "password").isEmpty() || field(body, "password") != field(_state.account, "password")) {
        return refuse(request, 422, "invalid_credentials");
    }
    const BackofficeJson& user = _state.account["user"];
    BackofficeJson data = BackofficeJson::object();
    data["token"] = utf8(issueToken(field(user, "id")));
    data["user"] = user;
    data["store"] = _state.store;
    data["merchant"] = _state.merchant;
    return ok(data, QStringLiteral("Logged in"));
}

BackofficeJson TestBackoffice::currentDevice(const BackofficeRequest& request) const {
    const QString wanted = QString::fromUtf8(request.header("X-Device-Id"));
    const QString code = QString::fromUtf8(request.header("X-Device-Code"));
    for (const auto& device : _state.devices) {
        if ((!wanted.isEmpty() && field(device, "id") == wanted) ||
            (!code.isEmpty() && field(device, "device_code") == code)) {
            return device;
        }
    }
    return nullptr;
}

BackofficeJson TestBackoffice::currentRegister(const BackofficeRequest& request) const {
    QString wanted = QString::fromUtf8(request.header("X-Register-Id"));
    if (wanted.isEmpty()) wanted = field(currentDevice(request), "register_id");
    for (const auto& pos : _state.registers) {
        if (!wanted.isEmpty() && field(pos, "id") == wanted) return pos;
    }
    return nullptr;
}

BackofficeJson TestBackoffice::offlineSettingsFor(const BackofficeJson& device,
                                                  const BackofficeJson& pos) const {
    BackofficeJson settings = _state.offlineSettings;
    // Settings a test wrote itself stand as they are; otherwise the device gets the queue-number
    // slot of its register (its place in the register list) and the business day as the shop
    // keeps it, seeded with the numbers this device has already sent today.
    if (settings.contains("queue_device_id") || device.is_null() || pos.is_null()) return settings;
    const QString deviceId = field(device, "id");
    bool numeric = false;
    const long long deviceNumber = deviceId.toLongLong(&numeric);
    if (!numeric) return settings;
    int slot = 0;
    for (std::size_t i = 0; i < _state.registers.size(); ++i) {
        if (field(_state.registers[i], "id") == field(pos, "id")) slot = static_cast<int>(i) + 1;
    }
    if (slot < 1 || slot > 9) return settings;
    const int offsetMinutes = settings.value("queue_timezone_offset_minutes", businessOffsetMinutes);
    const QString today =
        QDateTime::currentDateTimeUtc().addSecs(offsetMinutes * 60).date().toString(Qt::ISODate);
    long long seed = 0;
    for (const auto& [key, record] : _state.pushed.items()) {
        const BackofficeJson& payload = record["item"].value("payload", BackofficeJson::object());
        if (!payload.is_object() || field(payload, "device_id") != deviceId) continue;
        if (field(payload, "queue_business_date") != today) continue;
        const auto sequence = payload.find("queue_sequence");
        if (sequence != payload.end() && sequence->is_number_integer())
            seed = std::max(seed, sequence->get<long long>());
    }
    settings["queue_device_id"] = deviceNumber;
    settings["queue_ticket_slot"] = slot;
    settings["queue_timezone_offset_minutes"] = offsetMinutes;
    settings["queue_business_date"] = utf8(today);
    settings["queue_sequence_seed"] = seed;
    return settings;
}

namespace {

// The elements of a list as `dump` writes them inside it ("a,b,c"), range by range on threads of
// their own: a generated catalogue of tens of thousands of products takes seconds on one.
std::string listElementsText(const BackofficeJson& list) {
    const std::size_t count = list.size();
    const std::size_t cores = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
    const std::size_t ranges = std::max<std::size_t>(1, std::min<std::size_t>(cores, count / 2000));
    std::vector<std::string> parts(ranges);
    const auto writeRange = [&list, &parts, count, ranges](std::size_t range) {
        for (std::size_t index = count * range / ranges; index < count * (range + 1) / ranges; ++index) {
            if (!parts[range].empty()) parts[range].push_back(',');
            parts[range] += list[index].dump();
        }
    };
    std::vector<std::thread> threads;
    for (std::size_t range = 1; range < ranges; ++range)
        threads.emplace_back(writeRange, range);
    writeRange(0);
    for (std::thread& thread : threads)
        thread.join();
    std::string text;
    for (const std::string& part : parts) {
        if (part.empty()) continue;
        if (!text.empty()) text.push_back(',');
        text += part;
    }
    return text;
}

} // namespace

BackofficeReply TestBackoffice::bootstrapReply(const BackofficeRequest& request) const {
    // The members before the products and after them; the products are written out in place, never
    // copied.
    BackofficeJson leading = BackofficeJson::object();
    leading["user"] = _state.account.value("user", BackofficeJson::object());
    leading["permissions"] = _state.permissions;
    leading["merchant"] = _state.merchant;
    leading["store"] = _state.store;
    const BackofficeJson device = currentDevice(request);
    const BackofficeJson pos = currentRegister(request);
    leading["device"] = device;
    leading["register"] = pos;
    leading["pos_mode"] = _state.posMode;
    leading["store_type"] = "hybrid";
    leading["categories"] = _state.categories;
    BackofficeJson trailing = BackofficeJson::object();
    trailing["payment_methods"] = _state.paymentMethods;
    trailing["taxes"] = _state.taxes;
    trailing["printers"] = _state.printers;
    trailing["offline_settings"] = offlineSettingsFor(device, pos);
    trailing["sync_cursor"] = utf8(QString::number(_state.changes.size()));
    trailing["theme_tokens"] = _state.themeTokens;
    BackofficeJson employees = BackofficeJson::array();
    for (const auto& record : _state.staff)
        employees.push_back(publicStaff(record, true));
    trailing["employees"] = employees;

    // Both objects have members, so each is cut at its outer brace.
    const std::string leadingText = leading.dump();
    const std::string trailingText = trailing.dump();
    std::string data = leadingText.substr(0, leadingText.size() - 1);
    data += ",\"products\":";
    // (A test may store something else than a list, to see the terminal refuse it.)
    data +=
        _state.products.is_array() ? "[" + listElementsText(_state.products) + "]" : _state.products.dump();
    data += ",";
    data.append(trailingText, 1, std::string::npos);
    // The envelope `ok` writes, with that text in place of its data.
    BackofficeReply reply = ok(nullptr);
    static const QByteArray nullData = QByteArrayLiteral(R"({"success":true,"data":null)");
    Q_ASSERT(reply.body.startsWith(nullData));
    reply.body = nullData.left(nullData.size() - 4) + QByteArray::fromStdString(data) +
                 reply.body.mid(nullData.size());
    return reply;
}

BackofficeReply TestBackoffice::routeContext(const BackofficeRequest& request, const QStringList& path) {
    const QString area = path[2];
    const bool get = request.method == "GET";
    if (area == QLatin1String("bootstrap") && get) return bootstrapReply(request);
    if (area == QLatin1String("context") && get) {
        const BackofficeJson device = currentDevice(request);
        const BackofficeJson pos = currentRegister(request);
        if (device.is_null() || pos.is_null()) {
            return refuse(request, 422, "pos_context_incomplete");
        }
        BackofficeJson data = BackofficeJson::object();
        data["store"] = _state.store;
        data["device"] = device;
        data["register"] = pos;
        return ok(data);
    }
    if (area == QLatin1String("registers") && path.size() == 3 && get) return ok(_state.registers);

    const BackofficeJson body = parseObject(request.body);
    if (request.method != "POST") return fail(404, "not_found", "Route not found");
    if (body.is_null()) return fail(400, "invalid_json", "The request body must be a JSON object.");
    if (area == QLatin1String("registers") && path.value(3) == QLatin1String("provision")) {
        BackofficeJson pos = BackofficeJson::object();
        const long long id = newId();
        pos["id"] = id;
        pos["name_ar"] = body.value("name_ar", BackofficeJson(nullptr));
        pos["name_en"] = body.value("name_en", BackofficeJson(nullptr));
        pos["code"] = body["register_code"].is_string() ? body["register_code"]
                                                        : BackofficeJson("REG-" + std::to_string(id));
        pos["pos_mode"] = body.value("pos_mode", BackofficeJson("hybrid"));
        pos["status"] = "active";
        _state.registers.push_back(pos);
        return ok(pos, QString(), 201);
    }
    if (area == QLatin1String("devices") && path.value(3) == QLatin1String("provision")) {
        const QString code = field(body, "device_code");
        if (code.trimmed().isEmpty()) {
            BackofficeJson details = BackofficeJson::object();
            details["device_code"] = BackofficeJson::array({"The device code is required."});
            return fail(422, "validation_failed", "The given data was invalid.", details);
        }
        BackofficeJson* device = nullptr;
        for (auto& existing : _state.devices) {
            if (field(existing, "device_code") == code) device = &existing;
        }
        if (!device) {
            BackofficeJson created = BackofficeJson::object();
            created["id"] = newId();
            created["device_code"] = utf8(code);
            _state.devices.push_back(created);
            device = &_state.devices.back();
        }
        (*device)["name"] = body.value("device_name", BackofficeJson(nullptr));
        (*device)["serial_number"] = utf8(code);
        (*device)["register_id"] = body.value("register_id", BackofficeJson(nullptr));
        (*device)["register_code"] = body.value("register_code", BackofficeJson(nullptr));
        (*device)["platform"] = body.value("platform", BackofficeJson(nullptr));
        return ok(*device);
    }
    if (area == QLatin1String("payment-methods") && path.size() == 3) {
        BackofficeJson method = BackofficeJson::object();
        method["id"] = newId();
        method["code"] = "custom_" + std::to_string(method["id"].get<long long>());
        method["name_ar"] = body.value("name_ar", BackofficeJson(nullptr));
        method["name_en"] = body.value("name_en", BackofficeJson(nullptr));
        method["is_active"] = true;
        _state.paymentMethods.push_back(method);
        return ok(method, QString(), 201);
    }
    return fail(404, "not_found", "Route not found");
}

BackofficeReply TestBackoffice::routeShifts(const BackofficeRequest& request, const QStringList& path) {
    if (request.method != "POST" || path.size() != 5) return fail(404, "not_found", "Route not found");
    const BackofficeJson body = parseObject(request.body);
    if (body.is_null()) return fail(400, "invalid_json", "The request body must be a JSON object.");
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    if (path[2] == QLatin1String("registers") && path[4] == QLatin1String("open-shift")) {
        const BackofficeJson* pos = findById(_state.registers, path[3]);
        if (!pos) return refuse(request, 404, "register_not_found");
        for (const auto& shift : _state.shifts) {
            if (field(shift, "register_id") == path[3] && field(shift, "status") == QLatin1String("open")) {
                return refuse(request, 409, "shift_already_open");
            }
        }
        if (!body.contains("opening_cash_fils") || !body["opening_cash_fils"].is_number_integer()) {
            BackofficeJson details = BackofficeJson::object();
            details["opening_cash_fils"] = BackofficeJson::array({"The opening cash must be whole fils."});
            return fail(422, "validation_failed", "The given data was invalid.", details);
        }
        BackofficeJson shift = BackofficeJson::object();
        shift["id"] = newId();
        shift["register_id"] = (*pos)["id"];
        shift["employee_id"] = body.value("employee_id", BackofficeJson(nullptr));
        shift["opening_cash_fils"] = body["opening_cash_fils"];
        shift["local_id"] = body.value("local_id", BackofficeJson(nullptr));
        shift["status"] = "open";
        shift["opened_at"] = utf8(now);
        _state.shifts.push_back(shift);
        BackofficeJson data = BackofficeJson::object();
        data["shift"] = shift;
        return ok(data, QString(), 201);
    }
    if (path[2] == QLatin1String("shifts") && path[4] == QLatin1String("close")) {
        BackofficeJson* shift = findById(_state.shifts, path[3]);
        if (!shift) return refuse(request, 404, "shift_not_found");
        if (field(*shift, "status") != QLatin1String("open")) {
            return refuse(request, 422, "shift_not_open");
        }
        (*shift)["status"] = "closed";
        (*shift)["closing_cash_fils"] = body.value("closing_cash_fils", BackofficeJson(nullptr));
        (*shift)["closed_by"] = body.value("employee_id", BackofficeJson(nullptr));
        (*shift)["notes"] = body.value("notes", BackofficeJson(nullptr));
        (*shift)["closed_at"] = utf8(now);
        BackofficeJson data = BackofficeJson::object();
        data["shift"] = *shift;
        return ok(data);
    }
    return fail(404, "not_found", "Route not found");
}
