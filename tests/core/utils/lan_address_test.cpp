#include "core/utils/lan_address.h"

#include "core/errors/app_exception.h"
#include "features/payments/models/pos_payment_device.h"
#include "shared/services/printing/transport/printer_connection_uri.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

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
// the address the bytes go to, or the text is refused with the reason, the same on both pages. A
// full stop of any script is a dot; characters no address is written with get each page's own
// "not a valid address".
TEST(LanAddress, PrintersAndPaymentDevicesUseTheAddressTyped) {
    const std::string invalid = "(the page's own: not a valid address)";
    struct Case {
        std::string typed;
        std::string used;    // empty: refused
        std::string refusal; // the code, when refused
    };
    const std::string label63(63, 'a');
    const std::vector<Case> cases = {
        {"127.0.0.010", "127.0.0.10", ""},
        {"192.168.001.020", "192.168.1.20", ""},
        {"010.0.0.5", "10.0.0.5", ""},
        {"000.000.000.000", "0.0.0.0", ""},
        {"192.168.1.0255", "192.168.1.255", ""},
        {"١٩٢٫١٦٨٫١٫٦٠", "192.168.1.60", ""}, // Arabic decimal separator
        {"١٩٢٬١٦٨٬١٬٦٠", "192.168.1.60", ""}, // Arabic thousands separator
        {"١٩٢٫١٦٨٫٠٠١٫٠٢٠", "192.168.1.20", ""},
        {"192．168．001．020", "192.168.1.20", ""}, // full-width full stop
        {"127。0。0。010", "127.0.0.10", ""},       // ideographic full stop
        {"10｡0｡0｡07", "10.0.0.7", ""},              // half-width ideographic full stop
        {"١٩٢。١٦٨．٠٠١٫٠٢٠", "192.168.1.20", ""},
        {"192.168.1.20", "192.168.1.20", ""},
        {"Printer-3.Local", "printer-3.local", ""},
        {"Kitchen．Printer", "kitchen.printer", ""},
        {"my_printer", "my_printer", ""},
        {"printer.local.", "printer.local.", ""},
        {label63 + ".local", label63 + ".local", ""},
        {label63 + "." + label63 + "." + label63 + "." + std::string(61, 'b'),
         label63 + "." + label63 + "." + label63 + "." + std::string(61, 'b'), ""}, // 253 characters
        {"192.168.1.256", "", LanAddress::octetOutOfRange},
        {"192.168.1.0256", "", LanAddress::octetOutOfRange},
        {"10.0.0.99999999999", "", LanAddress::octetOutOfRange},
        {"192．168．1．256", "", LanAddress::octetOutOfRange},
        {"192.168.1", "", LanAddress::notFourNumbers},
        {"1.2.3.4.5", "", LanAddress::notFourNumbers},
        {"3232235796", "", LanAddress::notFourNumbers},
        {"192.168..20", "", LanAddress::notFourNumbers},
        {"192。168。1", "", LanAddress::notFourNumbers},
        {"0x7f.0.0.1", "", LanAddress::notDecimal},
        {"10.0x1", "", LanAddress::notDecimal},
        {"0x7f。0。0。1", "", LanAddress::notDecimal},
        {"printer..local", "", LanAddress::nameInvalid},
        {"-printer", "", LanAddress::nameInvalid},
        {"printer-.local", "", LanAddress::nameInvalid},
        {"kitchen~printer", "", LanAddress::nameInvalid},
        {std::string(64, 'a') + ".local", "", LanAddress::nameTooLong},
        {label63 + "." + label63 + "." + label63 + "." + std::string(62, 'b'), "", LanAddress::nameTooLong},
        {std::string(2000, 'p'), "", LanAddress::nameTooLong},
        {"طابعة", "", invalid},
        {"١٩٢.١٦٨.١.２０", "", invalid}, // full-width digits
        {"printer 1", "", invalid},
        {"%30%31%30.0.0.1", "", invalid},
    };
    for (const Case& c : cases) {
        const QString typed = QString::fromStdString(c.typed);
        const std::string shown =
            c.typed.size() > 80 ? std::to_string(c.typed.size()) + " characters" : c.typed;
        const LanReadOutcome printer = lanReadOutcomeOf([&] {
            return normalizeConnectionUri(QStringLiteral("network"), typed + QStringLiteral(":9101"));
        });
        const LanReadOutcome device =
            lanReadOutcomeOf([&] { return PosPaymentDevice::normalizeHost(typed); });
        if (!c.used.empty()) {
            EXPECT_EQ(printer.host.toStdString(), "tcp://" + c.used + ":9101") << shown;
            EXPECT_EQ(device.host.toStdString(), c.used) << shown;
            continue;
        }
        const bool ownWords = c.refusal == invalid;
        EXPECT_EQ(printer.refusal.toStdString(), ownWords ? PrinterConnectionProblem::hostInvalid : c.refusal)
            << shown << " printer: " << printer.host.toStdString();
        EXPECT_EQ(device.refusal.toStdString(),
                  ownWords ? PosPaymentDevice::hostInvalid.toStdString() : c.refusal)
            << shown << " device: " << device.host.toStdString();
    }
}

// A stored address is read as a typed one: the printer and the payment terminal are reached at the
// machine it names, whatever stop separates its numbers.
TEST(LanAddress, StoredAddressesReadFullStopsOfOtherScriptsAsDots) {
    EXPECT_EQ(LanAddress::readHost(QStringLiteral("127。0。0。010")).host, QStringLiteral("127.0.0.10"));
    EXPECT_EQ(LanAddress::readHost(QStringLiteral("192．168．001．020")).host,
              QStringLiteral("192.168.1.20"));
    EXPECT_EQ(LanAddress::readHost(QStringLiteral("fe80::1")).host, QStringLiteral("fe80::1"));
    EXPECT_EQ(QString::fromLatin1(LanAddress::readHost(QString(300, QLatin1Char('p'))).problem),
              QString::fromLatin1(LanAddress::nameTooLong));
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
    try {
        normalizeConnectionUri(QStringLiteral("network"), QString(2000, QLatin1Char('p')));
        ADD_FAILURE() << "a name of 2,000 characters was taken";
    } catch (const AppException& error) {
        ASSERT_TRUE(error.text());
        EXPECT_EQ(error.text()->in(QStringLiteral("en")),
                  "A host name is at most 253 characters, and at most 63 between two dots");
        EXPECT_EQ(error.message(), "اسم المضيف لا يزيد على 253 حرفاً، ولا يزيد ما بين نقطتين على 63 حرفاً");
    }
}
