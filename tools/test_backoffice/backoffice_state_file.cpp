#include "backoffice_state_file.h"

#include "backoffice_json.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <type_traits>

using namespace BackofficeJsonUtil;

namespace BackofficeStateFile {
namespace {

// The records of the state, by the key they are saved under.
template <typename State, typename Visit> void eachRecord(State& state, Visit visit) {
    visit("account", state.account);
    visit("merchant", state.merchant);
    visit("store", state.store);
    visit("devices", state.devices);
    visit("registers", state.registers);
    visit("categories", state.categories);
    visit("products", state.products);
    visit("payment_methods", state.paymentMethods);
    visit("taxes", state.taxes);
    visit("printers", state.printers);
    visit("offline_settings", state.offlineSettings);
    visit("permissions", state.permissions);
    visit("pos_mode", state.posMode);
    visit("theme_tokens", state.themeTokens);
    visit("staff", state.staff);
    visit("shifts", state.shifts);
    visit("coupons", state.coupons);
    visit("online_orders", state.onlineOrders);
    visit("realtime_assignment", state.realtimeAssignment);
    visit("changes", state.changes);
    visit("pull_conflicts", state.pullConflicts);
    visit("pushed", state.pushed);
    visit("conflicts", state.conflicts);
    visit("resolutions", state.resolutions);
}

template <typename Value> BackofficeJson mapToJson(const std::map<QString, Value>& map) {
    BackofficeJson out = BackofficeJson::object();
    for (const auto& [key, value] : map) {
        if constexpr (std::is_same_v<Value, QString>)
            out[utf8(key)] = utf8(value);
        else
            out[utf8(key)] = value;
    }
    return out;
}

template <typename Value>
void mapFromJson(const BackofficeJson& saved, const char* key, std::map<QString, Value>& map) {
    if (!saved.contains(key) || !saved[key].is_object()) return;
    map.clear();
    for (const auto& [name, value] : saved[key].items()) {
        if constexpr (std::is_same_v<Value, QString>) {
            if (value.is_string())
                map[QString::fromStdString(name)] = QString::fromStdString(value.get<std::string>());
        } else {
            if (value.is_number_integer()) map[QString::fromStdString(name)] = value.get<Value>();
        }
    }
}

} // namespace

QString pathIn(const QString& folder) {
    return QDir(folder).filePath(QStringLiteral("state.json"));
}

BackofficeJson toJson(const TestBackofficeState& state) {
    BackofficeJson saved = BackofficeJson::object();
    eachRecord(state, [&saved](const char* key, const BackofficeJson& value) { saved[key] = value; });
    saved["realtime_key"] = utf8(state.realtimeKey);
    saved["realtime_secret"] = utf8(state.realtimeSecret);
    saved["tokens"] = mapToJson(state.tokens);
    saved["pin_failures"] = mapToJson(state.pinFailures);
    saved["pin_locked_until"] = mapToJson(state.pinLockedUntil);
    saved["staff_list_carries_pin_hashes"] = state.staffListCarriesPinHashes;
    saved["next_id"] = state.nextId;
    return saved;
}

void fromJson(const BackofficeJson& saved, TestBackofficeState& state) {
    if (!saved.is_object()) return;
    eachRecord(state, [&saved](const char* key, BackofficeJson& value) {
        if (saved.contains(key)) value = saved[key];
    });
    if (saved.contains("realtime_key")) state.realtimeKey = field(saved, "realtime_key");
    if (saved.contains("realtime_secret")) state.realtimeSecret = field(saved, "realtime_secret");
    mapFromJson(saved, "tokens", state.tokens);
    mapFromJson(saved, "pin_failures", state.pinFailures);
    mapFromJson(saved, "pin_locked_until", state.pinLockedUntil);
    if (saved.contains("staff_list_carries_pin_hashes") &&
        saved["staff_list_carries_pin_hashes"].is_boolean())
        state.staffListCarriesPinHashes = saved["staff_list_carries_pin_hashes"].get<bool>();
    if (saved.contains("next_id") && saved["next_id"].is_number_integer())
        state.nextId = std::max(state.nextId, saved["next_id"].get<long long>());
}

bool save(const QString& path, const BackofficeJson& saved, QString* error) {
    QSaveFile file(path);
    const std::string text = saved.dump(1);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) ||
        !file.commit()) {
        if (error) *error = file.errorString();
        return false;
    }
    return true;
}

BackofficeJson load(const QString& path, QString* error) {
    QFile file(path);
    if (!file.exists()) return nullptr;
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = file.errorString();
        return nullptr;
    }
    const BackofficeJson saved = parseObject(file.readAll());
    if (saved.is_null() && error) *error = QStringLiteral("%1 is not a JSON object").arg(path);
    return saved;
}

} // namespace BackofficeStateFile
