#include "features/staff/models/employee.h"

#include <gtest/gtest.h>

using namespace tpos;

namespace {
std::vector<EmployeeFlag> granted(const Employee& employee) {
    std::vector<EmployeeFlag> out;
    for (std::size_t i = 0; i < employeeFlagCount; ++i) {
        if (employee.permissions[i]) out.push_back(static_cast<EmployeeFlag>(i));
    }
    return out;
}

const std::vector<EmployeeFlag> allPermissions = [] {
    std::vector<EmployeeFlag> all;
    for (std::size_t i = 0; i < employeeFlagCount; ++i)
        all.push_back(static_cast<EmployeeFlag>(i));
    return all;
}();
} // namespace

TEST(Employee, ReadsTheShapesTheServerSends) {
    using P = EmployeeFlag;
    struct Case {
        const char* json;
        const char* role;
        bool active;
        std::vector<EmployeeFlag> permissions;
        const char* why;
    };
    const Case cases[] = {
        {R"({"id":7,"name":"Sara","role":"store_manager"})", "manager", true, allPermissions,
         "manager holds all eleven"},
        {R"({"id":1,"name":"A","role":{"code":"pos_cashier","permissions_json":["pos.refund"]}})",
         "cashier",
         true,
         {P::sell, P::refund},
         "role map code and its codes"},
        {R"({"id":1,"name":"A","role_code":"owner","can_sell":"no"})",
         "manager",
         true,
         {P::openShift, P::closeShift, P::voidOrders, P::giveDiscounts, P::refund, P::editPrices,
          P::accessReports, P::manageInventory, P::manageEmployees, P::accessSettings},
         "an explicit flag denies what the role grants"},
        {R"({"id":1,"name":"A","role_code":"cashier","can_sell":"maybe"})",
         "cashier",
         true,
         {P::sell},
         "an unknown word falls back to the role"},
        {R"({"id":1,"name":"A","type":"waiter","permissions_json":{"pos.void":true,"pos.refund":"0"}})",
         "waiter",
         true,
         {P::voidOrders},
         "a code map grants only true values"},
        {R"({"id":1,"name":"A","role":"admin"})",
         "admin",
         true,
         {},
         "admin is not a manager and cannot sell"},
        {R"({"id":1,"name":"A","status":"suspended"})", "cashier", false, {P::sell}, "suspended status"},
        {R"({"id":1,"name":"A","status":"suspended","is_active":true})",
         "cashier",
         true,
         {P::sell},
         "is_active wins"},
        {R"({"id":1,"name":"A","can_login":"blocked"})", "cashier", false, {P::sell}, "login blocked"},
        {R"({"id":1,"name":"A","role_code":"kitchen_staff","permissions":["reports.view"],"can_refund":2})",
         "kitchen",
         true,
         {P::refund, P::accessReports},
         "numbers and the permissions list"},
    };
    for (const auto& c : cases) {
        const Employee employee = Employee::fromJson(Json::parse(c.json));
        EXPECT_EQ(employee.role, QString::fromLatin1(c.role)) << c.why;
        EXPECT_EQ(employee.active, c.active) << c.why;
        EXPECT_EQ(granted(employee), c.permissions) << c.why;
    }
}

TEST(Employee, IdentityContactAndPinHash) {
    const Employee nested = Employee::fromJson(Json::parse(
        R"({"employee_id":42,"user":{"name":"Mona","email":"m@x.kw","phone_e164":"+96550000000"},"pin_hash":"1234"})"));
    EXPECT_EQ(nested.id, QStringLiteral("42"));
    EXPECT_EQ(nested.name, QStringLiteral("Mona"));
    EXPECT_EQ(nested.email, QStringLiteral("m@x.kw"));
    EXPECT_EQ(nested.phone, QStringLiteral("+96550000000"));
    EXPECT_FALSE(nested.pinHash) << "a plain PIN is never kept";
    EXPECT_TRUE(nested.toJson()["pin"].is_null());

    const Employee hashed =
        Employee::fromJson(Json::parse(R"({"name":"B","pin":" $2a$10$abcdefghijklmnopqrstuv"})"));
    EXPECT_EQ(hashed.id, QString());
    EXPECT_EQ(hashed.pinHash, QStringLiteral("$2a$10$abcdefghijklmnopqrstuv")) << "trimmed";
    EXPECT_TRUE(Employee::fromJson(Json::parse(R"({"pin_code_hash":"$argon2id$v=19$x"})")).hasHashedPin());
}

// One language at a time: a staff member the back-office names in English too is shown by that name
// on an English screen.
TEST(Employee, NameFollowsTheScreensLanguage) {
    const Employee both = Employee::fromJson(
        Json::parse(R"json({"id":52,"name":"أحمد الكاشير","name_en":"Ahmad (cashier)"})json"));
    EXPECT_EQ(both.shownName(false), "Ahmad (cashier)");
    EXPECT_EQ(both.shownName(true), QStringLiteral("أحمد الكاشير"));
    EXPECT_EQ(Employee::fromJson(both.toJson()), both) << "the cached form keeps the English name";
    const Employee one = Employee::fromJson(Json::parse(R"({"id":53,"name":"سارة","name_en":"  "})"));
    EXPECT_EQ(one.shownName(false), QStringLiteral("سارة")) << "no English name: the one name";
}

TEST(Employee, CachedFormReadsBackTheSame) {
    const Json records[] = {
        Json::parse(
            R"({"id":7,"name":"Sara","role":"store_manager","pin_hash":"$2a$10$abc","staff_code":"S7"})"),
        Json::parse(
            R"({"id":8,"name":"Ali","role":{"key":"cashier"},"permissions_json":["pos.void"],"status":"inactive"})"),
    };
    for (const Json& record : records) {
        const Employee employee = Employee::fromJson(record);
        const Json cached = employee.toJson();
        EXPECT_EQ(Employee::fromJson(cached), employee) << cached.dump();
    }
    const Json cached = Employee::fromJson(records[1]).toJson();
    EXPECT_EQ(cached["permissions_json"], Json::parse(R"(["pos.void"])"))
        << "inactive: no access and no selling codes";
    EXPECT_EQ(cached["status"], "inactive");
}

// Every employee's phone reads the same way on screen, however it was typed when saved.
TEST(Employee, ThePhoneIsShownWithTheCountryCode) {
    struct Case {
        const char* stored;
        const char* shown;
    };
    const Case cases[] = {
        {"50003333", "+96550003333"},       // typed without the country code
        {"+96550003333", "+96550003333"},   // with it
        {"96550003333", "+96550003333"},    // with it, without the plus sign
        {" 5000 3333 ", "+96550003333"},    // blanks around and inside
        {"٥٠٠٠٣٣٣٣", "+96550003333"},       // Arabic-Indic digits
        {"1234567", "1234567"},             // not a Kuwaiti number: as stored
        {"+441234567890", "+441234567890"}, // a foreign number
        {"", ""},
    };
    for (const Case& c : cases) {
        Employee employee;
        employee.phone = QString::fromUtf8(c.stored);
        EXPECT_EQ(employee.shownPhone(), QString::fromUtf8(c.shown)) << c.stored;
    }
    Employee none;
    EXPECT_EQ(none.shownPhone(), "");
}
