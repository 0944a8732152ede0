#include "core/offline/memory_offline_store.h"
#include "features/staff/application/employee_session_controller.h"
#include "support/async_test.h"

#include <gtest/gtest.h>

using namespace tpos;

namespace {
Employee cashier() {
    Employee employee;
    employee.id = QStringLiteral("52");
    employee.name = QStringLiteral("أحمد");
    employee.pinHash = QStringLiteral("$2b$10$abcdefghijklmnopqrstuu0123456789012345678901234567890");
    return employee;
}
} // namespace

class EmployeeSessionControllerTest : public ::testing::Test {
protected:
    // A controller as after a restart: built from what the store holds.
    std::unique_ptr<EmployeeSessionController> restarted() {
        auto session = std::make_unique<EmployeeSessionController>(store, staff);
        await(session->build());
        return session;
    }

    std::shared_ptr<OfflineStore> store = std::make_shared<MemoryOfflineStore>();
    std::shared_ptr<EmployeeLocalRepository> staff = std::make_shared<EmployeeLocalRepository>(store);
};

TEST_F(EmployeeSessionControllerTest, TheActiveEmployeeSurvivesARestartUntilCleared) {
    await(staff->save(cashier()));
    auto session = restarted();
    EXPECT_FALSE(session->current()) << "nobody before the first PIN";

    await(session->activate(cashier()));
    EXPECT_EQ(session->current(), cashier());
    EXPECT_EQ(await(store->getMetadata(QStringLiteral("active_employee_role"))), "cashier");
    EXPECT_EQ(restarted()->current(), cashier()) << "restored from the staff cache without a PIN";

    await(session->clear());
    EXPECT_FALSE(session->current());
    EXPECT_EQ(await(store->getMetadata(QStringLiteral("active_employee_id"))), nullptr);
    EXPECT_FALSE(restarted()->current());
}

TEST_F(EmployeeSessionControllerTest, AnEmployeeWhoLeftTheCacheIsNoLongerActive) {
    await(store->setMetadata(QStringLiteral("active_employee_id"), Json("99")));
    auto session = restarted();
    EXPECT_FALSE(session->state().hasError());
    EXPECT_FALSE(session->current());
}
