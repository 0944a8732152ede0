#include "features/staff/models/employee_permission.h"

#include <gtest/gtest.h>

using namespace tpos;

namespace {
Employee employee(const char* json) {
    return Employee::fromJson(Json::parse(json));
}
} // namespace

TEST(EmployeePermission, FollowsTheRecordsFlagsExceptForManagersAndInactiveStaff) {
    using P = EmployeePermission;
    struct Case {
        const char* record;
        P permission;
        bool granted;
        const char* why;
    };
    const Case cases[] = {
        {R"({"id":1,"role":"cashier"})", P::sell, true, "a cashier sells by default"},
        {R"({"id":1,"role":"cashier"})", P::manageInventory, false, "and nothing more"},
        {R"({"id":1,"role":"store_manager","can_sell":false})", P::sell, true,
         "a manager role holds every permission, whatever its flags say"},
        {R"({"id":1,"role":"owner","is_active":false})", P::sell, false, "an inactive manager holds none"},
        {R"({"id":1,"role":"cashier","is_active":false})", P::sell, false, "an inactive cashier cannot sell"},
        {R"({"id":1,"role":"admin"})", P::accessSettings, false, "an admin is not a manager here"},
        {R"({"id":1,"role":"waiter","can_give_discounts":true})", P::redeemCoupons, true,
         "coupons go with the discount flag"},
        {R"({"id":1,"role":"waiter","can_refund":true})", P::manageInvoices, true, "invoices: refunds"},
        {R"({"id":1,"role":"waiter","can_void_orders":true})", P::manageInvoices, true, "invoices: voids"},
        {R"({"id":1,"role":"waiter","can_void_orders":true})", P::refund, false, "a void flag is no refund"},
        {R"({"id":1,"role":"cashier","can_access_settings":true})", P::accessSettings, true, "settings flag"},
        {R"({"id":1,"role":"kitchen","can_manage_employees":true})", P::manageEmployees, true, "staff flag"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(employeeHasPermission(employee(c.record), c.permission), c.granted) << c.why;
    }
}
