#include "core/api/api_client.h"
#include "core/api/api_response_reader.h"
#include "core/errors/app_exception.h"
#include "core/localization/translation_table.h"
#include "core/money/fils_arithmetic.h"
#include "features/payments/models/payment_device_transaction.h"
#include "features/payments/models/pos_payment_device.h"
#include "features/staff/application/employee_permission_check.h"
#include "features/sync/application/conflict_comparison.h"
#include "shared/services/printing/transport/printer_connection_uri.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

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

// A failed reply of the back-office as the client reads it.
ApiHttpResponse failedReplyForTableText(int status, QByteArray method, QString path, Json body) {
    ApiHttpResponse response;
    response.method = std::move(method);
    response.path = std::move(path);
    response.status = status;
    response.body = std::move(body);
    response.failureDescription = QStringLiteral("Server answered with status %1").arg(status);
    return response;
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
        {"a route the server does not have, named inside the text",
         [] {
             throw ApiResponseReader::exceptionFrom(
                 failedReplyForTableText(404, "get", QStringLiteral("/api/pos/bootstrap"), Json()));
         },
         "The server has no API route GET /api/pos/bootstrap. Check that the deployed back-office carries "
         "the "
         "point-of-sale routes.",
         "مسار API غير موجود على السيرفر: GET /api/pos/bootstrap. تأكد أن نسخة backend المنشورة تحتوي مسارات "
         "نقطة البيع."},
        {"a staff request to a route the server does not have",
         [] {
             throw ApiClient::directFailure(
                 failedReplyForTableText(404, "DELETE", QStringLiteral("/api/pos/staff/7"), Json()),
                 AppExceptionType::validation, 404);
         },
         "The server has no API route DELETE /api/pos/staff/7. Check that the deployed back-office carries "
         "the "
         "point-of-sale routes.",
         "مسار API غير موجود على السيرفر: DELETE /api/pos/staff/7. تأكد أن نسخة backend المنشورة تحتوي "
         "مسارات "
         "نقطة البيع."},
        {"a refusal without words of its own",
         [] {
             ApiResponseReader::readEnvelope(Json{{"success", false}});
         },
         "API request failed", "تعذر تنفيذ طلب الخادم."},
        {"an answer that is not an object", [] { ApiResponseReader::readEnvelope(Json::array()); },
         "Invalid API response", "تعذرت قراءة رد الخادم."},
        {"an edge proxy's refusal page instead of the server's answer",
         [] {
             throw ApiResponseReader::exceptionFrom(
                 failedReplyForTableText(502, "GET", QStringLiteral("/api/pos/context"),
                                         Json("<html>Cloudflare 403 Forbidden</html>")));
         },
         "The server refused the request through Cloudflare. Check the protection settings or the domain the "
         "application uses.",
         "السيرفر رفض الطلب عبر Cloudflare. تحقق من إعدادات الحماية أو الدومين المستخدم في التطبيق."},
        {"the server's own words stay as they are",
         [] {
             throw ApiResponseReader::exceptionFrom(failedReplyForTableText(
                 422, "POST", QStringLiteral("/api/pos/staff"), Json{{"message", "Phone already used"}}));
         },
         "Phone already used", "Phone already used"},
        {"an amount beyond the arithmetic's range",
         [] { FilsArithmetic::add(std::numeric_limits<Fils>::max(), 1); }, "The amount is too large.",
         "المبلغ كبير جدًا."},
        {"a manual version of a conflict that is not an object",
         [] { ConflictComparison::parseManualPayload(QStringLiteral("[1, 2]")); },
         "The payload must be a JSON object.", "يجب أن تكون البيانات كائن JSON."},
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
