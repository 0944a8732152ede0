#pragma once

#include "core/utils/json.h"

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace tpos {

// The eleven permission flags a staff record carries ("can_sell" ... "can_access_settings"). What a
// screen requires is an EmployeePermission (employee_permission.h), answered from these flags.
enum class EmployeeFlag {
    sell,
    openShift,
    closeShift,
    voidOrders,
    giveDiscounts,
    refund,
    editPrices,
    accessReports,
    manageInventory,
    manageEmployees,
    accessSettings,
};
inline constexpr std::size_t employeeFlagCount = 11;

// A staff member of the store as the terminal knows it. Server and register-context records come
// in several shapes; fromJson settles every flag so the rest of the program reads booleans only.
// toJson is the one cached form, and reading it back gives the same employee.
struct Employee {
    QString id;
    QString name;
    // The names in each language where the back-office keeps them ("name_ar", "name_en").
    std::optional<QString> nameAr;
    std::optional<QString> nameEn;
    std::optional<QString> email;
    std::optional<QString> phone;
    std::optional<QString> staffCode;
    // A bcrypt ("$2…") or Argon2 ("$argon…") hash; anything else is never kept here when read from
    // JSON. The staff editor puts a newly typed PIN here before saving (see EmployeeRemoteRepository).
    std::optional<QString> pinHash;
    QString role = QStringLiteral("cashier"); // manager, admin, kitchen, waiter, delivery or cashier
    bool active = true;
    std::array<bool, employeeFlagCount> permissions{};

    static Employee fromJson(const Json& record);
    Json toJson() const;

    // The name a screen shows: the one in its language where there is one, else `name`.
    QString shownName(bool arabic) const;
    bool can(EmployeeFlag permission) const { return permissions[static_cast<std::size_t>(permission)]; }
    bool hasHashedPin() const;
    // The codes the employee holds, as sent to the server.
    QStringList permissionCodes() const;
    Employee copyWith(std::optional<QString> newPinHash) const;
    // The phone as the screens show it: a Kuwaiti number, stored with or without its country code,
    // as "+965" and its eight digits; any other number as stored, trimmed; empty when there is none.
    QString shownPhone() const;

    static QString normalizeRole(const QString& rawRole);
    static bool isHashedPin(const QString& value);
    // The flag key of a permission ("can_sell", ...).
    static const char* permissionKey(EmployeeFlag permission);

    bool operator==(const Employee&) const = default;
};

} // namespace tpos
