#include "shared/services/printing/transport/printer_connection_uri.h"

#include "core/errors/app_exception.h"

#include <gtest/gtest.h>

using namespace tpos;

TEST(PrinterConnectionIdentity, SamePrinterSameIdentity) {
    struct Case {
        const char* uri;
        const char* type;
        const char* identity;
        const char* why;
    };
    const Case cases[] = {
        {"tcp://192.168.1.50", "usb", "network|tcp://192.168.1.50:9100",
         "no port is 9100; the type plays no part"},
        {" TCP://192.168.1.50:9100 ", "network", "network|tcp://192.168.1.50:9100",
         "scheme and blanks do not matter"},
        {"tcp://Printer.LAN:09100", "network", "network|tcp://printer.lan:9100",
         "host case and leading zeros"},
        {"tcp://[FE80::1]:9200", "network", "network|tcp://[fe80::1]:9200", "IPv6 literal"},
        {"usb://windows?name=EPSON%20TM&deviceId=USB001", "usb", "usb|usb://windows?name=epson tm",
         "the device id is left out"},
        {"usb://Windows?Name=+Epson+TM+", "usb", "usb|usb://windows?name=epson tm",
         "names and values by letter case, values trimmed, + is a blank"},
        {"usb://windows?b=2&A=1", "usb", "usb|usb://windows?a=1&b=2",
         "parameters sorted by lower-cased name"},
        {"usb://windows?name=%D8%B7%D8%A7%D8%A8%D8%B9%D8%A9", "usb", "usb|usb://windows?name=طابعة",
         "percent escapes are UTF-8 bytes"},
        {"usb://windows?name=50%25%zz", "usb", "usb|usb://windows?name=50%%zz", "a stray percent sign stays"},
        {"usb://windows/Path", "usb", "usb|usb://windows/path", "no query left"},
        {"bt://aa:bb:cc:dd:ee:ff?channel=1", "bluetooth", "bluetooth|bluetooth://AA:BB:CC:DD:EE:FF",
         "bt, lower case and a query match the stored form"},
        {"bluetooth://AA:BB:CC:DD:EE:FF", "", "bluetooth|bluetooth://AA:BB:CC:DD:EE:FF", "the stored form"},
        {"COM3", " Serial ", "serial|com3", "no scheme: type and text"},
        {"tcp://host:abc", "Network", "network|tcp://host:abc", "a port that is no number does not parse"},
        {"tcp://ho st:9100", "network", "network|tcp://ho st:9100", "a blank in the host does not parse"},
        {"ipp://server/queue", "ipp", "ipp|ipp://server/queue", "another scheme: type and text"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(printerConnectionIdentity(QString::fromUtf8(c.uri), QString::fromUtf8(c.type)),
                  QString::fromUtf8(c.identity))
            << c.why << " (" << c.uri << ")";
    }
}

// "Is this the same printer?" has one answer, whoever asks (the print lanes, hidden printers,
// discovery): the machine however its address is written, the port (9100 when none is written) and
// the scheme.
TEST(PrinterConnectionIdentity, OneMachineHoweverItsAddressIsWritten) {
    struct Case {
        const char* one;
        const char* other;
        bool samePrinter;
        const char* why;
    };
    const Case cases[] = {
        {"tcp://192.168.1.20:9100", "tcp://192.168.001.020", true, "zero-padded numbers are decimal"},
        {"tcp://127.0.0.1:9100", "tcp://[::ffff:127.0.0.1]:9100", true, "an IPv4 address written as IPv6"},
        {"tcp://127.0.0.1", "tcp://[::FFFF:7F00:1]", true, "the same, in hexadecimal groups"},
        {"tcp://192.168.1.20", "tcp://[::ffff:192.168.001.020]:09100", true, "both at once"},
        {"tcp://[fe80::1]", "tcp://[FE80:0:0::1]:9100", true, "IPv6 in its one written form"},
        {"tcp://[::1]", "tcp://[0:0:0:0:0:0:0:1]", true, "zeros compressed"},
        {"tcp://[2001:db8::1:0:0:1]", "tcp://[2001:DB8:0:0:1:0:0:1]", true, "the longest run of zeros"},
        {"tcp://Printer.Local.:9100", "tcp://printer.local", true, "a name's letter case and final dot"},
        {"tcp://192.168.1.20:9100", "tcp://192.168.1.20:9101", false, "another port"},
        {"tcp://[::1]", "tcp://127.0.0.1", false, "IPv6 loopback is another address"},
        {"tcp://[::127.0.0.1]", "tcp://127.0.0.1", false, "only the mapped form is the IPv4 address"},
        {"tcp://[fe80::1]", "tcp://[fe80::2]", false, "another IPv6 address"},
        {"tcp://[0177.0.0.1]", "tcp://127.0.0.1", false, "brackets round no IPv6 address name no machine"},
        {"tcp://[010.0.0.1]", "tcp://8.0.0.1", false, "nor the machine the system would read"},
    };
    for (const Case& c : cases) {
        const QString one = printerConnectionIdentity(QString::fromUtf8(c.one), QStringLiteral("network"));
        const QString other =
            printerConnectionIdentity(QString::fromUtf8(c.other), QStringLiteral("network"));
        EXPECT_EQ(one == other, c.samePrinter)
            << c.why << ": " << one.toStdString() << " / " << other.toStdString();
    }
}

TEST(NormalizeConnectionUri, StoredForms) {
    struct Case {
        const char* type;
        const char* text;
        const char* stored;
        const char* why;
    };
    const Case cases[] = {
        {"network", "192.168.1.50", "tcp://192.168.1.50:9100", "bare address gets scheme and default port"},
        {" Network ", " socket://10.0.0.9:9101/path ", "tcp://10.0.0.9:9101", "socket scheme, path dropped"},
        {"network", "NETWORK://Kitchen-Printer", "tcp://kitchen-printer:9100", "network scheme, host name"},
        {"network", "10.0.0.9:", "tcp://10.0.0.9:9100", "an empty port is no port"},
        {"network", "10.0.0.9:65535", "tcp://10.0.0.9:65535", "highest port"},
        {"usb", "windows?name=EPSON", "usb://windows?name=EPSON", "usb scheme added"},
        {"usb", "USB://windows?name=EPSON", "USB://windows?name=EPSON",
         "an existing usb scheme is kept as typed"},
        {"bluetooth", "bt://aa:bb:cc:dd:ee:0f", "bluetooth://AA:BB:CC:DD:EE:0F", "bt scheme, upper case"},
        {"bluetooth", " 00:11:22:33:44:55 ", "bluetooth://00:11:22:33:44:55", "bare MAC address"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(normalizeConnectionUri(QString::fromUtf8(c.type), QString::fromUtf8(c.text)),
                  QString::fromUtf8(c.stored))
            << c.why;
    }
}

TEST(NormalizeConnectionUri, RefusesWithTheMessageToShow) {
    const char* ip = "أدخل عنوان IP صحيحاً للطابعة";
    const char* port = "منفذ الطابعة غير صالح";
    const char* tcpOnly = "طابعات الشبكة الحرارية تستخدم اتصال TCP مباشر";
    const char* mac = "عنوان Bluetooth MAC غير صالح";
    struct Case {
        const char* type;
        const char* text;
        const char* message;
        const char* why;
    };
    const Case cases[] = {
        {"network", "   ", "بيانات الاتصال مطلوبة", "nothing typed"},
        {"network", "10.0.0.9:0", port, "port 0"},
        {"network", "10.0.0.9:65536", port, "port above 65535"},
        {"network", "10.0.0.9:99999999999999999999999", port,
         "a port too long to read is out of range, not a crash"},
        {"network", "10.0.0.9:91a0", ip, "a port that is no number does not parse"},
        {"network", "10.0.0.9:-1", ip, "a sign is no digit"},
        {"network", "tcp://:9100", ip, "no host"},
        {"network", "10.0.0 .9", ip, "a blank inside the address"},
        {"network", "http://10.0.0.9", tcpOnly, "another scheme"},
        {"bluetooth", "AABBCCDDEEFF", mac, "no separators"},
        {"bluetooth", "AA:BB:CC:DD:EE:GG", mac, "not hexadecimal"},
        {"Serial", "COM3", "نوع الطابعة Serial غير مدعوم", "the type as it was passed"},
    };
    for (const Case& c : cases) {
        try {
            normalizeConnectionUri(QString::fromUtf8(c.type), QString::fromUtf8(c.text));
            ADD_FAILURE() << "accepted: " << c.why;
        } catch (const AppException& error) {
            EXPECT_EQ(error.message(), QString::fromUtf8(c.message)) << c.why;
            EXPECT_EQ(error.type(), AppExceptionType::validation);
        }
    }
}

TEST(InstalledPrinterUri, NameSurvivesTheRoundTripThroughTheAddress) {
    for (const char* name : {"EPSON TM-T20", "طابعة المطبخ", "A&B + 100% ~x", "name=inner"}) {
        const QString uri = installedPrinterUri(QString::fromUtf8(name));
        EXPECT_TRUE(uri.startsWith(QStringLiteral("usb://windows?name="))) << name;
        EXPECT_FALSE(uri.mid(19).contains(QLatin1Char('&')))
            << "an ampersand must not end the name: " << name;
        EXPECT_EQ(installedPrinterName(uri).name, QString::fromUtf8(name));
    }
    EXPECT_EQ(installedPrinterUri(QStringLiteral("A b~")), QStringLiteral("usb://windows?name=A%20b~"));
}

TEST(InstalledPrinterUri, AddressesThatNameNoPrinter) {
    EXPECT_EQ(installedPrinterName(QStringLiteral("usb://windows")).error,
              QStringLiteral("Windows printer URI must contain the installed printer name."));
    EXPECT_EQ(installedPrinterName(QStringLiteral("usb://windows?name=&x=1")).error,
              QStringLiteral("Installed Windows printer name is empty."));
    EXPECT_EQ(installedPrinterName(QStringLiteral("usb://x?name=Bar+Printer&deviceId=1")).name,
              QStringLiteral("Bar Printer"));
}
