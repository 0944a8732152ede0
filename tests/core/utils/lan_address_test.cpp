#include "core/utils/lan_address.h"

#include "core/errors/app_exception.h"
#include "features/payments/models/pos_payment_device.h"
#include "shared/services/printing/transport/printer_connection_uri.h"

#include <functional>
#include <gtest/gtest.h>

using namespace tpos;

namespace {

// What a reader made of a typed text: the host it will use, or the code of its refusal.
struct LanReadOutcome {
    QString host;
    QString refusal;
};

LanReadOutcome lanReadOutcomeOf(const std::function<QString()>& read) {
    try {
        return {read(), QString()};
    } catch (const AppException& error) {
        return {QString(), error.code().value_or(QStringLiteral("(no code)"))};
    }
}

} // namespace

// The printer dialog and the payment-device page read an address the same way: what is stored is
// the address the bytes go to, or the text is refused with the reason.
TEST(LanAddress, PrintersAndPaymentDevicesUseTheAddressTyped) {
    struct Case {
        const char* typed;
        const char* used;    // empty: refused
        const char* refusal; // the code, when refused
    };
    const Case cases[] = {
        {"127.0.0.010", "127.0.0.10", ""},
        {"192.168.001.020", "192.168.1.20", ""},
        {"010.0.0.5", "10.0.0.5", ""},
        {"000.000.000.000", "0.0.0.0", ""},
        {"192.168.1.0255", "192.168.1.255", ""},
        {"١٩٢٫١٦٨٫١٫٦٠", "192.168.1.60", ""}, // Arabic decimal separator
        {"١٩٢٬١٦٨٬١٬٦٠", "192.168.1.60", ""}, // Arabic thousands separator
        {"١٩٢٫١٦٨٫٠٠١٫٠٢٠", "192.168.1.20", ""},
        {"192.168.1.20", "192.168.1.20", ""},
        {"Printer-3.Local", "printer-3.local", ""},
        {"192.168.1.256", "", LanAddress::octetOutOfRange},
        {"192.168.1.0256", "", LanAddress::octetOutOfRange},
        {"10.0.0.99999999999", "", LanAddress::octetOutOfRange},
        {"192.168.1", "", LanAddress::notFourNumbers},
        {"1.2.3.4.5", "", LanAddress::notFourNumbers},
        {"3232235796", "", LanAddress::notFourNumbers},
        {"192.168..20", "", LanAddress::notFourNumbers},
        {"0x7f.0.0.1", "", LanAddress::notDecimal},
        {"10.0x1", "", LanAddress::notDecimal},
    };
    for (const Case& c : cases) {
        const QString typed = QString::fromUtf8(c.typed);
        const LanReadOutcome printer = lanReadOutcomeOf([&] {
            return normalizeConnectionUri(QStringLiteral("network"), typed + QStringLiteral(":9101"));
        });
        const LanReadOutcome device =
            lanReadOutcomeOf([&] { return PosPaymentDevice::normalizeHost(typed); });
        if (*c.used) {
            EXPECT_EQ(printer.host.toStdString(), std::string("tcp://") + c.used + ":9101") << c.typed;
            EXPECT_EQ(device.host.toStdString(), c.used) << c.typed;
        } else {
            EXPECT_EQ(printer.refusal.toStdString(), c.refusal)
                << c.typed << " printer: " << printer.host.toStdString();
            EXPECT_EQ(device.refusal.toStdString(), c.refusal)
                << c.typed << " device: " << device.host.toStdString();
        }
    }
}

TEST(LanAddress, RefusalsSayTheirReasonInBothLanguages) {
    try {
        PosPaymentDevice::normalizeHost(QStringLiteral("https://192.168.1.300:8443"));
        ADD_FAILURE() << "an address number above 255 was taken";
    } catch (const AppException& error) {
        ASSERT_TRUE(error.text());
        EXPECT_EQ(error.text()->in(QStringLiteral("en")), "Each number of an IP address is from 0 to 255");
        EXPECT_EQ(error.message(), "كل رقم في عنوان IP يكون من 0 إلى 255");
    }
}
