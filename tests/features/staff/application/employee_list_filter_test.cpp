#include "features/staff/application/employee_list_filter.h"

#include <gtest/gtest.h>

using namespace tpos;

namespace {

Employee person(const char* id, const char* name, const char* role, bool active, const char* phone = nullptr,
                const char* code = nullptr) {
    Employee employee;
    employee.id = QString::fromLatin1(id);
    employee.name = QString::fromUtf8(name);
    employee.role = QString::fromLatin1(role);
    employee.active = active;
    if (phone) employee.phone = QString::fromLatin1(phone);
    if (code) employee.staffCode = QString::fromLatin1(code);
    return employee;
}

// Five employees, two of them inactive.
const std::vector<Employee> staff = {
    person("1", "Mona", "manager", true, "50001111", "M-01"),
    person("2", "Ahmad", "cashier", true, "+96550002222"),
    person("3", "سارة", "waiter", true, nullptr, "W-7"),
    person("4", "Omar", "cashier", false, "50004444"),
    person("5", "Laila", "kitchen", false),
};

QString englishRole(const QString& role) {
    const QString word = role.trimmed().toLower();
    if (word == QLatin1String("manager")) return QStringLiteral("Manager");
    if (word == QLatin1String("waiter")) return QStringLiteral("Waiter");
    if (word == QLatin1String("kitchen")) return QStringLiteral("Kitchen");
    return QStringLiteral("Cashier");
}

QString arabicRole(const QString& role) {
    return role == QLatin1String("manager") ? QStringLiteral("مدير") : QStringLiteral("كاشير");
}

QStringList ids(const std::vector<Employee>& employees) {
    QStringList out;
    for (const Employee& employee : employees)
        out << employee.id;
    return out;
}

} // namespace

TEST(EmployeeListFilter, StatusAndSearchTogetherInListOrder) {
    struct Case {
        EmployeeFilter filter;
        const char* search;
        bool english;
        QStringList expected;
    };
    const Case cases[] = {
        {EmployeeFilter::all, "", true, {"1", "2", "3", "4", "5"}},
        {EmployeeFilter::all, "   ", true, {"1", "2", "3", "4", "5"}},
        {EmployeeFilter::active, "", true, {"1", "2", "3"}},
        {EmployeeFilter::inactive, "", true, {"4", "5"}},
        {EmployeeFilter::all, "MONA", true, {"1"}},             // case does not matter
        {EmployeeFilter::all, " 5000 ", true, {"1", "2", "4"}}, // phones; the search is trimmed
        {EmployeeFilter::all, "w-7", true, {"3"}},              // staff codes
        {EmployeeFilter::all, "سار", true, {"3"}},
        {EmployeeFilter::all, "cashier", true, {"2", "4"}}, // the role label in English
        {EmployeeFilter::all, "cashier", false, {}},        // in Arabic only names, phones and codes
        {EmployeeFilter::all, "كاشير", false, {"2", "3", "4", "5"}},
        {EmployeeFilter::inactive, "cashier", true, {"4"}},
        {EmployeeFilter::active, "nobody", true, {}},
    };
    for (const Case& c : cases) {
        const auto label = c.english ? englishRole : arabicRole;
        EXPECT_EQ(ids(filterEmployees(staff, c.filter, QString::fromUtf8(c.search), label)), c.expected)
            << static_cast<int>(c.filter) << " '" << c.search << "' english=" << c.english;
    }
}

TEST(EmployeeListFilter, CountsCoverTheWholeListAndPermissionsKeepTheCardOrder) {
    EXPECT_EQ(EmployeeCounts::of(staff), (EmployeeCounts{5, 3, 2}));
    EXPECT_EQ(EmployeeCounts::of({}), (EmployeeCounts{0, 0, 0}));

    Employee employee = staff[0];
    for (EmployeeFlag flag : {EmployeeFlag::accessSettings, EmployeeFlag::sell, EmployeeFlag::refund})
        employee.permissions[static_cast<std::size_t>(flag)] = true;
    EXPECT_EQ(
        enabledPermissions(employee),
        (std::vector<EmployeeFlag>{EmployeeFlag::sell, EmployeeFlag::refund, EmployeeFlag::accessSettings}));
    EXPECT_TRUE(enabledPermissions(staff[1]).empty());
}
