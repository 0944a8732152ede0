#pragma once

#include "features/staff/models/employee.h"

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace tpos {

// What the employee editor holds while a person fills it in, its field checks and the Employee it
// saves. No widget: the editor sheet shows these values and the problems' texts.
class EmployeeEditorForm {
public:
    // A field check that failed; the sheet shows its text under the field.
    enum class Problem {
        nameRequired,
        phoneRequired, // a new employee needs a phone
        phoneDigits,   // neither 8 digits nor 11 (965 and the 8 digits)
        pinRequired,   // a new employee needs a PIN
        pinLength,     // a PIN that is typed must have 4 characters
        accountPasswordRequired,
    };
    struct Problems {
        std::optional<Problem> name;
        std::optional<Problem> phone;
        std::optional<Problem> pin;
        std::optional<Problem> accountPassword;
        bool any() const { return name || phone || pin || accountPassword; }
    };

    // A new employee: a cashier, active, allowed to sell and to open and close a shift.
    static EmployeeEditorForm forNew();
    // An existing employee as stored; PIN and account password start empty.
    static EmployeeEditorForm forEmployee(const Employee& employee);

    // The roles offered, in the order of the choice list.
    static const QStringList& roles();
    // What typing leaves in the phone field: the digits and "+", at most 12 characters.
    static QString typedPhone(const QString& text);
    // What typing leaves in the PIN field: the digits, at most 4.
    static QString typedPin(const QString& text);

    bool editing() const { return _original.has_value(); }
    // Choosing "manager" or "admin" in the list also turns every permission on; other roles leave
    // the permissions as they are.
    void chooseRole(const QString& role);
    void applyManagerPreset();
    void setPermission(EmployeeFlag flag, bool on) { permissions[static_cast<std::size_t>(flag)] = on; }
    bool permission(EmployeeFlag flag) const { return permissions[static_cast<std::size_t>(flag)]; }

    Problems check() const;
    // The employee to save: trimmed texts, the phone as typed (trimmed), the edited employee's id
    // and staff code, and its stored PIN hash when no new PIN was typed.
    Employee build() const;

    QString name;
    QString phone;
    QString email;
    QString pin;
    QString accountPassword;
    QString role = QStringLiteral("cashier");
    bool active = true;
    std::array<bool, employeeFlagCount> permissions{};

private:
    std::optional<Employee> _original;
};

} // namespace tpos
