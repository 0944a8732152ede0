#include "features/staff/application/employee_editor_form.h"

#include <gtest/gtest.h>

using namespace tpos;

namespace {

using Problem = EmployeeEditorForm::Problem;

Employee storedAdmin() {
    Employee employee;
    employee.id = QStringLiteral("51");
    employee.name = QStringLiteral("Mona");
    employee.phone = QStringLiteral("50001111");
    employee.email = QStringLiteral("mona@example.com");
    employee.staffCode = QStringLiteral("M-01");
    employee.pinHash = QStringLiteral("$2a$10$abcdefghijklmnopqrstuv0123456789012345678901234567890");
    employee.role = QStringLiteral("admin");
    employee.active = false;
    employee.permissions[static_cast<std::size_t>(EmployeeFlag::accessReports)] = true;
    return employee;
}

std::vector<EmployeeFlag> onFlags(const EmployeeEditorForm& form) {
    std::vector<EmployeeFlag> flags;
    for (std::size_t i = 0; i < employeeFlagCount; ++i) {
        if (form.permissions[i]) flags.push_back(static_cast<EmployeeFlag>(i));
    }
    return flags;
}

} // namespace

TEST(EmployeeEditorForm, FieldChecksForNewAndEditedEmployees) {
    struct Case {
        bool editing;
        const char* name;
        const char* phone;
        const char* pin;
        const char* password;
        std::optional<Problem> nameProblem, phoneProblem, pinProblem, passwordProblem;
    };
    const std::nullopt_t ok = std::nullopt;
    const Case cases[] = {
        {false, "Ali", "50000000", "1234", "secret", ok, ok, ok, ok},
        {false, "Ali", "96550000000", "1234", "secret", ok, ok, ok, ok},
        {false, "Ali", "+96550000000", "1234", "secret", ok, ok, ok, ok},
        {false, "   ", "", "", "  ", Problem::nameRequired, Problem::phoneRequired, Problem::pinRequired,
         Problem::accountPasswordRequired},
        {false, "Ali", "+", "1234", "secret", ok, Problem::phoneRequired, ok, ok}, // no digits at all
        {false, "Ali", "5000000", "1234", "secret", ok, Problem::phoneDigits, ok, ok},
        {false, "Ali", "500000001", "1234", "secret", ok, Problem::phoneDigits, ok, ok},
        {false, "Ali", "50000000", "12", "secret", ok, ok, Problem::pinLength, ok},
        {true, "Ali", "", "", "secret", ok, ok, ok, ok}, // an edit may keep the PIN and drop the phone
        {true, "Ali", "5000000", "12", "", ok, Problem::phoneDigits, Problem::pinLength,
         Problem::accountPasswordRequired},
        {true, "Ali", "50000000", "", " ", ok, ok, ok, Problem::accountPasswordRequired}, // every save
    };
    for (const Case& c : cases) {
        EmployeeEditorForm form =
            c.editing ? EmployeeEditorForm::forEmployee(storedAdmin()) : EmployeeEditorForm::forNew();
        form.name = QString::fromLatin1(c.name);
        form.phone = QString::fromLatin1(c.phone);
        form.pin = QString::fromLatin1(c.pin);
        form.accountPassword = QString::fromLatin1(c.password);
        const EmployeeEditorForm::Problems problems = form.check();
        const std::string label = std::string(c.editing ? "edit" : "new") + " '" + c.name + "' '" + c.phone +
                                  "' '" + c.pin + "' '" + c.password + "'";
        EXPECT_EQ(problems.name, c.nameProblem) << label;
        EXPECT_EQ(problems.phone, c.phoneProblem) << label;
        EXPECT_EQ(problems.pin, c.pinProblem) << label;
        EXPECT_EQ(problems.accountPassword, c.passwordProblem) << label;
    }
}

TEST(EmployeeEditorForm, TypingKeepsOnlyWhatTheFieldsAccept) {
    EXPECT_EQ(EmployeeEditorForm::typedPhone(QStringLiteral("+965 5000-1234")),
              QStringLiteral("+96550001234"));
    EXPECT_EQ(EmployeeEditorForm::typedPhone(QStringLiteral("1234567890123")),
              QStringLiteral("123456789012"));
    EXPECT_EQ(EmployeeEditorForm::typedPin(QStringLiteral("12a345")), QStringLiteral("1234"));
}

TEST(EmployeeEditorForm, RolesAndTheManagerPreset) {
    const EmployeeEditorForm fresh = EmployeeEditorForm::forNew();
    EXPECT_EQ(fresh.role, "cashier");
    EXPECT_TRUE(fresh.active);
    EXPECT_EQ(onFlags(fresh), (std::vector<EmployeeFlag>{EmployeeFlag::sell, EmployeeFlag::openShift,
                                                         EmployeeFlag::closeShift}));

    struct Case {
        std::vector<const char*> chosen;
        std::size_t onAfter;
    };
    const Case cases[] = {
        {{"manager"}, 11},
        {{"admin"}, 11},
        {{"manager", "cashier"}, 11}, // choosing another role afterwards turns nothing off
        {{"kitchen"}, 3},
        {{"waiter", "delivery"}, 3},
    };
    for (const Case& c : cases) {
        EmployeeEditorForm form = EmployeeEditorForm::forNew();
        for (const char* role : c.chosen)
            form.chooseRole(QString::fromLatin1(role));
        EXPECT_EQ(onFlags(form).size(), c.onAfter) << c.chosen.front();
        EXPECT_EQ(form.role, QString::fromLatin1(c.chosen.back()));
    }

    // An admin opened for editing keeps its stored flags: the preset runs only when a role is chosen.
    const EmployeeEditorForm admin = EmployeeEditorForm::forEmployee(storedAdmin());
    EXPECT_EQ(admin.role, "admin");
    EXPECT_FALSE(admin.active);
    EXPECT_EQ(onFlags(admin), std::vector<EmployeeFlag>{EmployeeFlag::accessReports});
}

TEST(EmployeeEditorForm, TheSavedEmployee) {
    EmployeeEditorForm edit = EmployeeEditorForm::forEmployee(storedAdmin());
    edit.name = QStringLiteral("  Mona B  ");
    edit.email = QStringLiteral("   ");
    edit.phone = QStringLiteral(" +96550001111 ");
    edit.setPermission(EmployeeFlag::sell, true);
    Employee saved = edit.build();
    EXPECT_EQ(saved.id, "51");
    EXPECT_EQ(saved.name, "Mona B");
    EXPECT_FALSE(saved.email) << "a blank email is none";
    EXPECT_EQ(saved.phone, QStringLiteral("+96550001111")) << "as typed, only trimmed";
    EXPECT_EQ(saved.staffCode, QStringLiteral("M-01")) << "kept though the editor does not show it";
    EXPECT_EQ(saved.pinHash, storedAdmin().pinHash) << "no new PIN: the stored hash says unchanged";
    EXPECT_TRUE(saved.can(EmployeeFlag::sell));
    EXPECT_FALSE(saved.active);

    edit.pin = QStringLiteral(" 4321 ");
    EXPECT_EQ(edit.build().pinHash, QStringLiteral("4321"));

    EmployeeEditorForm fresh = EmployeeEditorForm::forNew();
    fresh.name = QStringLiteral("Ali");
    fresh.email = QStringLiteral(" ali@example.com ");
    Employee created = fresh.build();
    EXPECT_EQ(created.id, "");
    EXPECT_EQ(created.email, QStringLiteral("ali@example.com"));
    EXPECT_FALSE(created.staffCode);
    EXPECT_FALSE(created.pinHash);
}
