#include "printer_address.h"
#include "raw_printer_spooler.h"

#include "support/qt_print.h"

#include <gtest/gtest.h>

namespace {

QString nameOrError(const QString& uri) {
    try {
        return printer_address::printerNameFromUri(uri);
    } catch (const SpoolerError& error) {
        return QStringLiteral("error: ") + QString::fromUtf8(error.what());
    }
}

const QString missing = QStringLiteral("error: Windows printer URI must contain the installed printer name.");
const QString empty = QStringLiteral("error: Installed Windows printer name is empty.");

} // namespace

TEST(SpoolerAddress, NamesAreEncodedAsTheListShowsThemAndReadBack) {
    const struct {
        QString name;
        QString uri;
    } cases[] = {
        {QStringLiteral("Receipt 80mm"), QStringLiteral("usb://windows?name=Receipt%2080mm")},
        {QStringLiteral("طابعة"), QStringLiteral("usb://windows?name=%D8%B7%D8%A7%D8%A8%D8%B9%D8%A9")},
        {QStringLiteral("Kitchen_1~A.B"),
         QStringLiteral("usb://windows?name=Kitchen_1~A.B")}, // unreserved stay
        {QStringLiteral("a&b=c+d/e?f#g%h"),
         QStringLiteral("usb://windows?name=a%26b%3Dc%2Bd%2Fe%3Ff%23g%25h")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(printer_address::connectionUri(c.name), c.uri) << c.name.toStdString();
        EXPECT_EQ(nameOrError(c.uri), c.name) << "round trip of " << c.name.toStdString();
    }
}

TEST(SpoolerAddress, TheNameIsTheQueryParameterCalledName) {
    const struct {
        const char* uri;
        QString expected;
        const char* why;
    } cases[] = {
        {"usb://windows?name=Kitchen+1&copies=2", QStringLiteral("Kitchen 1"),
         "+ is a space; the value ends at &"},
        {"usb://windows?name=%41", QStringLiteral("A"), "a percent pair is one byte"},
        {"usb://windows?name=50%zz", QStringLiteral("50%zz"), "not a pair: kept"},
        {"usb://windows?name=a%", QStringLiteral("a%"), "% at the end: kept"},
        {"usb://windows?name=a%4", QStringLiteral("a%4"), "half a pair at the end: kept"},
        {"usb://windows?name=%FF", QString(QChar(0xFFFD)), "invalid UTF-8 becomes the replacement character"},
        {"tcp://elsewhere/any?x=1&name=Bar", QStringLiteral("Bar"), "scheme and host are not examined"},
        {"usb://windows?rename=Evil&name=Good", QStringLiteral("Good"), "rename= is another parameter"},
        {"usb://windows?printer_name=Evil&name=Good", QStringLiteral("Good"),
         "printer_name= is another parameter"},
        {"usb://windows?name=First&name=Second", QStringLiteral("First"), "the first name parameter counts"},
        {"usb://windows?name=Bar#name=Other", QStringLiteral("Bar"), "the fragment is not part of the query"},
        {"usb://windows?printer_name=Evil", missing, "no parameter called name"},
        {"usb://windows/name=Bar", missing, "name= in the path is not a parameter"},
        {"usb://windows", missing, "no query"},
        {"usb://windows?name=", empty, "empty value"},
        {"usb://windows?name&x=1", empty, "parameter without a value"},
        {"usb://windows?name=+", QStringLiteral(" "),
         "a blank is a name; the spooler decides whether it exists"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nameOrError(QString::fromUtf8(c.uri)), c.expected) << c.uri << ": " << c.why;
}
