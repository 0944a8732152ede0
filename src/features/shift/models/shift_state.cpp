#include "features/shift/models/shift_state.h"

#include "core/utils/json_read.h"

#include <cmath>

namespace tpos {

namespace {

const Json* shiftMember(const Json& object, const char* key) {
    return JsonRead::firstNonNull(object, {key});
}

std::optional<QString> text(const Json& object, const char* key) {
    const Json* value = shiftMember(object, key);
    return value ? JsonRead::asRawText(*value) : std::nullopt;
}

std::optional<UtcTime> time(const Json& object, const char* key) {
    const Json* value = shiftMember(object, key);
    if (!value || !value->is_string()) return std::nullopt;
    return UtcTime::parse(toQString(value->get<std::string>()));
}

std::optional<std::int64_t> integer(const Json& object, const char* key) {
    const Json* value = shiftMember(object, key);
    if (!value) return std::nullopt;
    if (value->is_number_integer()) return value->get<std::int64_t>();
    if (value->is_number()) return JsonRead::asTruncatedInteger(*value);
    const QString digits = JsonRead::asRawText(*value).value_or(QString());
    bool ok = false;
    const qlonglong parsed = digits.toLongLong(&ok);
    return ok ? std::optional<std::int64_t>(parsed) : std::nullopt;
}

bool flag(const Json& object, const char* key) {
    const Json* value = shiftMember(object, key);
    if (!value) return false;
    if (value->is_boolean()) return value->get<bool>();
    if (value->is_number()) return value->get<double>() != 0.0;
    const QString word = JsonRead::asRawText(*value).value_or(QString()).trimmed().toLower();
    return word == QLatin1String("true") || word == QLatin1String("1") || word == QLatin1String("yes");
}

Json timeJson(const std::optional<UtcTime>& value) {
    return value ? Json(value->toIsoString()) : Json(nullptr);
}

} // namespace

ShiftState ShiftState::fromJson(const Json& object) {
    ShiftState state;
    state.shiftId = text(object, "shift_id");
    state.openedAt = time(object, "opened_at");
    state.closedAt = time(object, "closed_at");
    state.openingCashFils = integer(object, "opening_cash_fils").value_or(0);
    state.closingCashFils = integer(object, "closing_cash_fils");
    state.syncPending = flag(object, "sync_pending");
    state.openedByEmployeeId = text(object, "opened_by_employee_id");
    state.openedByEmployeeName = text(object, "opened_by_employee_name");
    state.closedByEmployeeId = text(object, "closed_by_employee_id");
    state.closedByEmployeeName = text(object, "closed_by_employee_name");
    state.closingNotes = text(object, "closing_notes");
    state.localId = text(object, "local_offline_uuid");
    return state;
}

Json ShiftState::toJson() const {
    Json json = Json::object();
    json["shift_id"] = shiftId;
    json["opened_at"] = timeJson(openedAt);
    json["closed_at"] = timeJson(closedAt);
    json["opening_cash_fils"] = openingCashFils;
    json["closing_cash_fils"] = closingCashFils;
    json["sync_pending"] = syncPending;
    json["opened_by_employee_id"] = openedByEmployeeId;
    json["opened_by_employee_name"] = openedByEmployeeName;
    json["closed_by_employee_id"] = closedByEmployeeId;
    json["closed_by_employee_name"] = closedByEmployeeName;
    json["closing_notes"] = closingNotes;
    if (localId) json["local_offline_uuid"] = *localId;
    return json;
}

} // namespace tpos
