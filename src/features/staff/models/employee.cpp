#include "features/staff/models/employee.h"

#include "core/utils/json_read.h"

#include <QSet>
#include <algorithm>

namespace tpos {

namespace {

struct PermissionRule {
    EmployeeFlag permission;
    const char* key;
    QStringList grantingCodes;
    const char* sentCode; // the code permissionCodes() sends for the flag
};

const std::array<PermissionRule, employeeFlagCount>& rules() {
    static const std::array<PermissionRule, employeeFlagCount> table = {{
        {EmployeeFlag::sell, "can_sell", {QStringLiteral("pos.sell")}, "pos.sell"},
        {EmployeeFlag::openShift, "can_open_shift", {QStringLiteral("pos.open_shift")}, "pos.open_shift"},
        {EmployeeFlag::closeShift, "can_close_shift", {QStringLiteral("pos.close_shift")}, "pos.close_shift"},
        {EmployeeFlag::voidOrders, "can_void_orders", {QStringLiteral("pos.void")}, "pos.void"},
        {EmployeeFlag::giveDiscounts,
         "can_give_discounts",
         {QStringLiteral("pos.discount"), QStringLiteral("coupons.verify")},
         "coupons.verify"},
        {EmployeeFlag::refund, "can_refund", {QStringLiteral("pos.refund")}, "pos.refund"},
        {EmployeeFlag::editPrices, "can_edit_prices", {QStringLiteral("products.manage")}, "products.manage"},
        {EmployeeFlag::accessReports, "can_access_reports", {QStringLiteral("reports.view")}, "reports.view"},
        {EmployeeFlag::manageInventory,
         "can_manage_inventory",
         {QStringLiteral("products.manage"), QStringLiteral("inventory.manage")},
         "inventory.manage"},
        {EmployeeFlag::manageEmployees,
         "can_manage_employees",
         {QStringLiteral("staff.manage"), QStringLiteral("roles.manage")},
         "staff.manage"},
        {EmployeeFlag::accessSettings,
         "can_access_settings",
         {QStringLiteral("settings.manage"), QStringLiteral("pos.sync.manage"),
          QStringLiteral("sync_logs.manage")},
         "settings.manage"},
    }};
    return table;
}

// Staff records say "blocked" and "suspended" where other families say "inactive".
const BoolWords& staffWords() {
    static const BoolWords words{
        {QStringLiteral("true"), QStringLiteral("1"), QStringLiteral("yes"), QStringLiteral("active")},
        {QStringLiteral("false"), QStringLiteral("0"), QStringLiteral("no"), QStringLiteral("inactive"),
         QStringLiteral("blocked"), QStringLiteral("suspended")}};
    return words;
}

std::optional<bool> staffBool(const Json& value) {
    if (value.is_number()) return value.get<double>() != 0.0;
    return JsonRead::asBool(value, staffWords());
}

std::optional<bool> staffBool(const Json& object, const char* key) {
    if (!object.is_object() || !object.contains(key)) return std::nullopt;
    return staffBool(object[key]);
}

void addCodes(const Json& value, QSet<QString>& codes) {
    if (value.is_array()) {
        for (const Json& element : value) {
            if (auto text = JsonRead::asText(element); text && !text->isEmpty()) codes.insert(*text);
        }
    } else if (value.is_object()) {
        for (const auto& [key, granted] : value.items()) {
            const QString code = toQString(key).trimmed();
            if (!code.isEmpty() && staffBool(granted) == true) codes.insert(code);
        }
    }
}

Json optionalText(const std::optional<QString>& value) {
    return value ? Json(*value) : Json(nullptr);
}

} // namespace

QString Employee::normalizeRole(const QString& rawRole) {
    const QString role = rawRole.trimmed().toLower();
    static const QStringList managers = {QStringLiteral("manager"), QStringLiteral("store_manager"),
                                         QStringLiteral("merchant_manager"), QStringLiteral("merchant_owner"),
                                         QStringLiteral("owner")};
    if (managers.contains(role)) return QStringLiteral("manager");
    if (role == QLatin1String("admin")) return QStringLiteral("admin");
    if (role == QLatin1String("kitchen") || role == QLatin1String("kitchen_staff"))
        return QStringLiteral("kitchen");
    if (role == QLatin1String("waiter") || role == QLatin1String("order_staff"))
        return QStringLiteral("waiter");
    if (role == QLatin1String("delivery") || role == QLatin1String("delivery_staff"))
        return QStringLiteral("delivery");
    return QStringLiteral("cashier");
}

bool Employee::isHashedPin(const QString& value) {
    const QString trimmed = value.trimmed();
    return trimmed.startsWith(QLatin1String("$2")) || trimmed.startsWith(QLatin1String("$argon"));
}

const char* Employee::permissionKey(EmployeeFlag permission) {
    return rules()[static_cast<std::size_t>(permission)].key;
}

Employee Employee::fromJson(const Json& record) {
    static const Json emptyObject = Json::object();
    const Json& source = record.is_object() ? record : emptyObject;
    const Json& roleMap =
        source.contains("role") && source["role"].is_object() ? source["role"] : emptyObject;
    const Json& user = source.contains("user") && source["user"].is_object() ? source["user"] : emptyObject;

    Employee employee;
    employee.id = JsonRead::text(source, {"id", "employee_id"}).value_or(QString());
    employee.name = JsonRead::text(source, {"name", "full_name"}).value_or(JsonRead::textOr(user, {"name"}));
    employee.nameAr = JsonRead::text(source, {"name_ar"});
    employee.nameEn = JsonRead::text(source, {"name_en"});
    employee.email = JsonRead::text(source, {"email"});
    if (!employee.email) employee.email = JsonRead::text(user, {"email"});
    employee.phone = JsonRead::text(source, {"phone"});
    if (!employee.phone) employee.phone = JsonRead::text(user, {"phone_e164", "phone"});
    employee.staffCode = JsonRead::text(source, {"staff_code"});
    if (auto pin = JsonRead::text(source, {"pin_hash", "pin_code_hash", "pin"}); pin && isHashedPin(*pin)) {
        employee.pinHash = pin->trimmed();
    }

    std::optional<QString> rawRole = JsonRead::text(source, {"role_code"});
    if (!rawRole) rawRole = JsonRead::text(roleMap, {"code", "key"});
    if (!rawRole && source.contains("role") && source["role"].is_string())
        rawRole = JsonRead::asText(source["role"]);
    if (!rawRole) rawRole = JsonRead::text(source, {"type"});
    employee.role = normalizeRole(rawRole.value_or(QStringLiteral("cashier")));

    if (auto active = staffBool(source, "is_active")) {
        employee.active = *active;
    } else {
        const QString status = JsonRead::textOr(source, {"status"}).toLower();
        employee.active = (status.isEmpty() || status == QLatin1String("active")) &&
                          staffBool(source, "can_login") != false;
    }

    QSet<QString> codes;
    addCodes(source.value("permissions_json", Json()), codes);
    addCodes(roleMap.value("permissions_json", Json()), codes);
    addCodes(source.value("permissions", Json()), codes);
    const bool manager = employee.role == QLatin1String("manager");
    const bool cashier = employee.role == QLatin1String("cashier");
    for (const PermissionRule& rule : rules()) {
        bool granted = false;
        if (auto explicitFlag = staffBool(source, rule.key)) {
            granted = *explicitFlag;
        } else if (std::any_of(rule.grantingCodes.begin(), rule.grantingCodes.end(),
                               [&](const QString& code) { return codes.contains(code); })) {
            granted = true;
        } else {
            granted = rule.permission == EmployeeFlag::sell ? (manager || cashier) : manager;
        }
        employee.permissions[static_cast<std::size_t>(rule.permission)] = granted;
    }
    return employee;
}

bool Employee::hasHashedPin() const {
    return pinHash && isHashedPin(*pinHash);
}

QStringList Employee::permissionCodes() const {
    QStringList codes;
    if (active) codes << QStringLiteral("pos.access");
    for (const PermissionRule& rule : rules()) {
        if (rule.permission == EmployeeFlag::sell && !active) continue;
        if (can(rule.permission)) codes << QString::fromLatin1(rule.sentCode);
    }
    return codes;
}

QString Employee::shownName(bool arabic) const {
    const std::optional<QString>& own = arabic ? nameAr : nameEn;
    return own && !own->trimmed().isEmpty() ? own->trimmed() : name;
}

Json Employee::toJson() const {
    Json json = Json::object();
    json["id"] = id;
    json["name"] = name;
    if (nameAr) json["name_ar"] = *nameAr;
    if (nameEn) json["name_en"] = *nameEn;
    json["email"] = optionalText(email);
    json["phone"] = optionalText(phone);
    json["staff_code"] = optionalText(staffCode);
    json["pin"] = hasHashedPin() ? Json(pinHash->trimmed()) : Json(nullptr);
    json["role"] = role;
    json["role_code"] = role;
    json["status"] = active ? "active" : "inactive";
    json["can_login"] = active;
    json["is_active"] = active;
    Json codes = Json::array();
    for (const QString& code : permissionCodes())
        codes.push_back(code);
    json["permissions_json"] = codes;
    for (const PermissionRule& rule : rules())
        json[rule.key] = can(rule.permission);
    return json;
}

QString Employee::shownPhone() const {
    const QString stored = phone.value_or(QString()).trimmed();
    QString digits;
    for (const QChar c : stored)
        if (c.isDigit()) digits += QChar(u'0' + c.digitValue());
    const bool onlyDigits = !stored.isEmpty() && std::all_of(stored.begin(), stored.end(), [](QChar c) {
        return c.isDigit() || c == u'+' || c == u' ' || c == u'-';
    });
    if (onlyDigits && digits.size() == 8) return QStringLiteral("+965") + digits;
    if (onlyDigits && digits.size() == 11 && digits.startsWith(QLatin1String("965")))
        return QLatin1Char('+') + digits;
    return stored;
}

Employee Employee::copyWith(std::optional<QString> newPinHash) const {
    Employee copy = *this;
    if (newPinHash) copy.pinHash = std::move(newPinHash);
    return copy;
}

} // namespace tpos
