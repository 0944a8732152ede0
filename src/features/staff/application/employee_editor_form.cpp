#include "features/staff/application/employee_editor_form.h"

namespace tpos {

EmployeeEditorForm EmployeeEditorForm::forNew() {
    EmployeeEditorForm form;
    for (EmployeeFlag flag : {EmployeeFlag::sell, EmployeeFlag::openShift, EmployeeFlag::closeShift})
        form.setPermission(flag, true);
    return form;
}

EmployeeEditorForm EmployeeEditorForm::forEmployee(const Employee& employee) {
    EmployeeEditorForm form;
    form._original = employee;
    form.name = employee.name;
    form.phone = employee.phone.value_or(QString());
    form.email = employee.email.value_or(QString());
    form.role = employee.role;
    form.active = employee.active;
    form.permissions = employee.permissions;
    return form;
}

const QStringList& EmployeeEditorForm::roles() {
    static const QStringList list = {QStringLiteral("cashier"), QStringLiteral("manager"),
                                     QStringLiteral("admin"),   QStringLiteral("kitchen"),
                                     QStringLiteral("waiter"),  QStringLiteral("delivery")};
    return list;
}

QString EmployeeEditorForm::typedPhone(const QString& text) {
    QString kept;
    for (const QChar c : text) {
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+')) kept += c;
    }
    return kept.left(12);
}

QString EmployeeEditorForm::typedPin(const QString& text) {
    QString kept;
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) kept += c;
    }
    return kept.left(4);
}

void EmployeeEditorForm::chooseRole(const QString& chosen) {
    role = chosen;
    if (chosen == QLatin1String("manager") || chosen == QLatin1String("admin")) applyManagerPreset();
}

void EmployeeEditorForm::applyManagerPreset() {
    permissions.fill(true);
}

EmployeeEditorForm::Problems EmployeeEditorForm::check() const {
    Problems problems;
    if (name.trimmed().isEmpty()) problems.name = Problem::nameRequired;

    int digits = 0;
    for (const QChar c : phone)
        digits += (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ? 1 : 0;
    if (!editing() && digits == 0)
        problems.phone = Problem::phoneRequired;
    else if (digits != 0 && digits != 8 && digits != 11)
        problems.phone = Problem::phoneDigits;

    const QString typed = pin.trimmed();
    if (!editing() && typed.isEmpty())
        problems.pin = Problem::pinRequired;
    else if (!typed.isEmpty() && typed.size() != 4)
        problems.pin = Problem::pinLength;

    if (accountPassword.trimmed().isEmpty()) problems.accountPassword = Problem::accountPasswordRequired;
    return problems;
}

Employee EmployeeEditorForm::build() const {
    Employee employee;
    employee.id = _original ? _original->id : QString();
    employee.name = name.trimmed();
    const QString trimmedEmail = email.trimmed();
    if (!trimmedEmail.isEmpty()) employee.email = trimmedEmail;
    employee.phone = phone.trimmed();
    if (_original) employee.staffCode = _original->staffCode;
    const QString typed = pin.trimmed();
    if (!typed.isEmpty())
        employee.pinHash = typed;
    else if (_original)
        employee.pinHash = _original->pinHash;
    employee.role = role;
    employee.active = active;
    employee.permissions = permissions;
    return employee;
}

} // namespace tpos
