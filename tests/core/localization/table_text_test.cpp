#include "core/errors/app_exception.h"
#include "core/localization/translation_table.h"
#include "features/payments/models/payment_device_transaction.h"
#include "features/payments/models/pos_payment_device.h"
#include "features/staff/application/employee_permission_check.h"
#include "shared/services/printing/transport/printer_connection_uri.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tpos;

namespace {

// What a screen shows for the refusal `refuse` raises, in `languageCode`.
QString refusalShownIn(const std::function<void()>& refuse, const QString& languageCode) {
    try {
        refuse();
    } catch (const std::exception& error) {
        return errorDisplayText(error, languageCode);
    }
    return QStringLiteral("(nothing refused)");
}

} // namespace

// A refusal of a service below the screens reads in the language of the screen that shows it, and
// keeps its code and its Arabic message for the callers and logs that read those.
TEST(TableText, ServiceRefusalsReadInTheScreensLanguage) {
    const ActiveEmployeeSource nobody = [] { return std::optional<Employee>(); };
    const struct {
        const char* what;
        std::function<void()> refuse;
        const char* english;
        const char* arabic;
    } cases[] = {
        {"inventory without the permission",
         [&] {
             requireEmployeePermission(nobody, EmployeePermission::manageInventory,
                                       "inventory_permission_required",
                                       screenKey("permissionRefusedInventory"));
         },
         "This employee may not manage inventory.", "هذا الموظف لا يملك صلاحية إدارة المخزون."},
        {"a printer kind the terminal does not know, named inside the text",
         [] { normalizeConnectionUri(QStringLiteral("serial"), QStringLiteral("COM1")); },
         "Printer type serial is not supported", "نوع الطابعة serial غير مدعوم"},
        {"a Bluetooth printer's address",
         [] { normalizeConnectionUri(QStringLiteral("bluetooth"), QStringLiteral("not-a-mac")); },
         "The Bluetooth MAC address is not valid", "عنوان Bluetooth MAC غير صالح"},
        {"a payment device without an address", [] { PosPaymentDevice::normalizeHost(QStringLiteral("  ")); },
         "The device address is required", "عنوان الجهاز مطلوب"},
        {"an error no table row words keeps its own text",
         [] { throw AppException(QStringLiteral("AppException: disk full")); }, "disk full", "disk full"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(refusalShownIn(c.refuse, QStringLiteral("en")), QString::fromUtf8(c.english));
        EXPECT_EQ(refusalShownIn(c.refuse, QStringLiteral("ar")), QString::fromUtf8(c.arabic));
    }

    try {
        requireEmployeePermission(nobody, EmployeePermission::manageInventory,
                                  QStringLiteral("inventory_permission_required"),
                                  screenKey("permissionRefusedInventory"));
        FAIL() << "refused";
    } catch (const AppException& error) {
        EXPECT_EQ(error.code(), QStringLiteral("inventory_permission_required"));
        EXPECT_EQ(error.type(), AppExceptionType::forbidden);
        EXPECT_EQ(error.message(), QStringLiteral("هذا الموظف لا يملك صلاحية إدارة المخزون."));
    }
}

// A payment device's refusal is worded by the table unless the device said why in its own words.
TEST(TableText, PaymentDeviceRefusalKeepsTheDevicesOwnWords) {
    const PaymentDeviceException worded = PaymentDeviceException::declined(std::nullopt);
    ASSERT_TRUE(worded.text().has_value());
    EXPECT_EQ(worded.text()->in(QStringLiteral("en")),
              QStringLiteral("The payment device declined the transaction"));
    EXPECT_EQ(worded.message(), QStringLiteral("رفض جهاز الدفع العملية"));
    EXPECT_EQ(worded.code(), QStringLiteral("payment_declined"));

    const PaymentDeviceException own = PaymentDeviceException::declined(QStringLiteral("Insufficient funds"));
    EXPECT_FALSE(own.text().has_value());
    EXPECT_EQ(own.message(), QStringLiteral("Insufficient funds"));
}
