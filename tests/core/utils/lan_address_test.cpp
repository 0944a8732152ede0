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
        // Brackets hold an IPv6 address only: the system would read "[010.0.0.1]" without them as
        // 8.0.0.1 and "[0177.0.0.1]" as 127.0.0.1.
        {"[192.168.001.020]", "", LanAddress::bracketsHoldIpv6},
        {"[010.0.0.1]", "", LanAddress::bracketsHoldIpv6},
        {"[0177.0.0.1]", "", LanAddress::bracketsHoldIpv6},
        {"[192.168.1.20]", "", LanAddress::bracketsHoldIpv6},
        {"[example]", "", LanAddress::bracketsHoldIpv6},
        {"[]", "", LanAddress::bracketsHoldIpv6},
        {"[١٢٧٫٠٫٠٫١]", "", LanAddress::bracketsHoldIpv6}, // Arabic digits and separators alike
        {"[fe80::zz]", "", LanAddress::ipv6Invalid},
        {"[fe80:::1]", "", LanAddress::ipv6Invalid},
        {"[1::2::3]", "", LanAddress::ipv6Invalid},
        {"[1:2:3:4:5:6:7]", "", LanAddress::ipv6Invalid},
        {"[1:2:3:4:5:6:7:8:9]", "", LanAddress::ipv6Invalid},
        {"[1:2:3:4:5:6:7::8]", "", LanAddress::ipv6Invalid},
        {"[12345::1]", "", LanAddress::ipv6Invalid},
        {"[:1::2]", "", LanAddress::ipv6Invalid},
        {"[::ffff:192.168.1.256]", "", LanAddress::ipv6Invalid},
        {"[::ffff:10.0.1]", "", LanAddress::ipv6Invalid},
        {"[1.2.3.4::]", "", LanAddress::ipv6Invalid},
        {"[fe80::1%eth0]", "", invalid},
        // An IPv6 address is used in its one written form.
        {"[FE80:0:0::1]", "[fe80::1]", ""},
        {"[0:0:0:0:0:0:0:1]", "[::1]", ""},
        {"[0000::0001]", "[::1]", ""},
        {"[2001:DB8:0:0:1:0:0:1]", "[2001:db8::1:0:0:1]", ""},
        {"[2001:db8:0:1:1:1:1:1]", "[2001:db8:0:1:1:1:1:1]", ""},
        {"[::]", "[::]", ""},
        {"[::FFFF:7F00:1]", "[::ffff:127.0.0.1]", ""},
        {"[::ffff:192.168.001.020]", "[::ffff:192.168.1.20]", ""},
        {"[::ffff:١٩٢٫١٦٨٫١٫٢٠]", "[::ffff:192.168.1.20]", ""},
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

// A port typed with the host is the port on both pages: the printers page has no port field and
// takes it (9100 when none is typed); the payment-device page takes it when its port field is empty
// or says the same number, and refuses it with the reason when the two disagree. Digits and dots of
// the scripts the address readers accept count in the port too.
TEST(LanAddress, APortTypedWithTheHostIsTakenOrRefusedOnBothPages) {
    const std::string invalid = "(the page's own: not a valid address)";
    const std::string badPort = "(the page's own: not a valid port)";
    struct Case {
        std::string typed;
        std::string portField; // the payment-device page's; the printers page has none
        std::string host;      // empty: refused
        int port;              // the port used; on the printers page, 0 for its 9100
        std::string refusal;
    };
    const std::vector<Case> cases = {
        {"192.168.1.20:9100", "", "192.168.1.20", 9100, ""},
        {"192.168.1.20:9100", "9100", "192.168.1.20", 9100, ""},
        {"192.168.1.20:09100", "9100", "192.168.1.20", 9100, ""},
        {"192.168.1.20:9100", "443", "", 0, LanAddress::portsDisagree},
        {"192.168.1.20:443", "٩١٠٠", "", 0, LanAddress::portsDisagree},
        {"192.168.1.20:٩١٠٠", "9100", "192.168.1.20", 9100, ""},
        {"١٩٢٫١٦٨٫١٫٢٠:٩١٠٠", "٩١٠٠", "192.168.1.20", 9100, ""},
        {"192．168．001．020:9100", "", "192.168.1.20", 9100, ""},
        {"tcp://192.168.1.20:9101", "", "192.168.1.20", 9101, ""},
        {"192.168.1.20:9100/v1", "9100", "192.168.1.20", 9100, ""},
        {"[::1]:9100", "", "[::1]", 9100, ""},
        {"[::1]:9100", "443", "", 0, LanAddress::portsDisagree},
        {"[FE80::1]", "", "[fe80::1]", 0, ""},
        {"192.168.1.20:", "", "192.168.1.20", 0, ""},
        {"192.168.1.20", "", "192.168.1.20", 0, ""},
        {"192.168.1.20:0", "", "", 0, badPort},
        {"192.168.1.20:70000", "", "", 0, badPort},
        {"192.168.1.20:99999999999999999999", "", "", 0, badPort},
        {"192.168.1.20:９１００", "", "", 0, invalid}, // full-width digits, as in a host
        {"192.168.1.20:91a0", "", "", 0, invalid},
        {"192.168.1.20:-1", "", "", 0, invalid},
        {"[::1", "", "", 0, invalid},
        {"[::1]x", "", "", 0, invalid},
        {"fe80::1", "", "", 0, invalid},
        {"192.168.1.300:9100", "", "", 0, LanAddress::octetOutOfRange},
    };
    for (const Case& c : cases) {
        const QString typed = QString::fromStdString(c.typed);
        const QString field = QString::fromStdString(c.portField);
        const std::string shown = c.typed + " / " + c.portField;
        QString deviceRefusal;
        std::optional<PosPaymentDevice::Address> device;
        try {
            device = PosPaymentDevice::readAddress(typed, field, QStringLiteral("/v1"));
        } catch (const AppException& error) {
            deviceRefusal = error.code().value_or(QStringLiteral("(no code)"));
        }
        const bool needsPort = c.port == 0 && c.portField.empty();
        if (!c.host.empty() && !needsPort) {
            ASSERT_TRUE(device) << shown << " refused: " << deviceRefusal.toStdString();
            EXPECT_EQ(device->host.toStdString(), c.host) << shown;
            EXPECT_EQ(device->port, c.port > 0 ? c.port : field.toInt()) << shown;
        } else if (!c.host.empty()) {
            EXPECT_EQ(deviceRefusal, PosPaymentDevice::portInvalid) << shown << ": no port anywhere";
        } else {
            const std::string expected = c.refusal == invalid   ? PosPaymentDevice::hostInvalid.toStdString()
                                         : c.refusal == badPort ? PosPaymentDevice::portInvalid.toStdString()
                                                                : c.refusal;
            EXPECT_EQ(deviceRefusal.toStdString(), expected) << shown;
        }
        if (!c.portField.empty()) continue;
        const LanReadOutcome printer =
            lanReadOutcomeOf([&] { return normalizeConnectionUri(QStringLiteral("network"), typed); });
        if (!c.host.empty()) {
            EXPECT_EQ(printer.host.toStdString(),
                      "tcp://" + c.host + ":" + std::to_string(c.port > 0 ? c.port : 9100))
                << shown << " " << printer.refusal.toStdString();
        } else {
            const std::string expected = c.refusal == invalid   ? PrinterConnectionProblem::hostInvalid
                                         : c.refusal == badPort ? PrinterConnectionProblem::portInvalid
                                                                : c.refusal;
            EXPECT_EQ(printer.refusal.toStdString(), expected) << shown << " " << printer.host.toStdString();
        }
    }
}

// A user part, a query or a fragment typed with an address is refused on both pages, each with its
// own code naming the part, never dropped for the address to be taken without it. The user part is
// named first, before the host is judged; an "@" in the path is no user part. A "?", "#" or "@" with
// nothing beside it holds nothing, and the address is taken.
TEST(LanAddress, AUserPartQueryOrFragmentIsRefusedOnBothPages) {
    const std::string user = "user_part", query = "query", fragment = "fragment";
    const struct {
        std::string typed;
        std::string part; // empty: taken
    } cases[] = {
        {"user:pw@192.168.1.20:9100", user},  {"tcp://admin@192.168.1.20:9100", user},
        {"user@Printer.Local:9100", user},    {"user name@192.168.1.20:9100", user},
        {"user@192.168.1.300:9100", user},    {"user@192.168.1.20:9100?x=1#y", user},
        {"192.168.1.20:9100?x=1", query},     {"192.168.1.20:9100/?token=abc", query},
        {"192.168.1.20:9100?x=1#y", query},   {"192.168.1.20:9100#top", fragment},
        {"192.168.1.20:9100?#top", fragment}, {"192.168.1.20:9100?", ""},
        {"192.168.1.20:9100#", ""},           {"@192.168.1.20:9100", ""},
        {"192.168.1.20:9100/v1@x", ""},
    };
    for (const auto& c : cases) {
        const QString typed = QString::fromStdString(c.typed);
        const LanReadOutcome device = lanReadOutcomeOf(
            [&] { return PosPaymentDevice::readAddress(typed, QString(), QStringLiteral("/v1")).host; });
        const LanReadOutcome printer =
            lanReadOutcomeOf([&] { return normalizeConnectionUri(QStringLiteral("network"), typed); });
        if (c.part.empty()) {
            EXPECT_EQ(device.host, "192.168.1.20") << c.typed << " " << device.refusal.toStdString();
            EXPECT_EQ(printer.host, "tcp://192.168.1.20:9100")
                << c.typed << " " << printer.refusal.toStdString();
            continue;
        }
        EXPECT_EQ(device.refusal.toStdString(), "payment_device_address_holds_" + c.part)
            << c.typed << " taken as " << device.host.toStdString();
        EXPECT_EQ(printer.refusal.toStdString(), "printer_address_holds_" + c.part)
            << c.typed << " taken as " << printer.host.toStdString();
    }
}

// Two ports that disagree are refused with both of them named, in the page's language.
TEST(LanAddress, DisagreeingPortsSayBothInBothLanguages) {
    try {
        PosPaymentDevice::readAddress(QStringLiteral("192.168.1.20:9100"), QStringLiteral("443"),
                                      QStringLiteral("/v1"));
        ADD_FAILURE() << "the port typed with the host was dropped";
    } catch (const AppException& error) {
        ASSERT_TRUE(error.text());
        EXPECT_EQ(error.text()->in(QStringLiteral("en")),
                  "The address says port 9100 and the port field says 443: keep one of them");
        EXPECT_EQ(error.message(), "العنوان يذكر المنفذ 9100 وحقل المنفذ يذكر 443: أبقِ أحدهما");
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
    for (const char* typed : {"https://[010.0.0.1]:8443", "[010.0.0.1]:9100"}) {
        try {
            if (QString::fromLatin1(typed).startsWith(QLatin1String("https")))
                PosPaymentDevice::normalizeHost(QString::fromLatin1(typed));
            else
                normalizeConnectionUri(QStringLiteral("network"), QString::fromLatin1(typed));
            ADD_FAILURE() << typed << ": an address in brackets that is no IPv6 address was taken";
        } catch (const AppException& error) {
            ASSERT_TRUE(error.text()) << typed;
            EXPECT_EQ(
                error.text()->in(QStringLiteral("en")),
                "Square brackets hold an IPv6 address only, such as [fe80::1]: write an IPv4 address or "
                "a host name without them")
                << typed;
            EXPECT_EQ(error.message(),
                      "الأقواس المربعة لعنوان IPv6 فقط، مثل [fe80::1]: اكتب عنوان IPv4 أو اسم المضيف بدونها")
                << typed;
        }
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
