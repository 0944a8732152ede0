#include "features/payments/models/pos_payment_device.h"

#include "core/errors/app_exception.h"
#include "support/qt_print.h"

#include <functional>
#include <gtest/gtest.h>

using namespace tpos;

namespace {

Json storedDevice() {
    Json json = Json::object();
    json["id"] = "dev-1";
    json["name"] = "KNET counter";
    json["host"] = "192.168.1.20";
    json["port"] = 8443;
    json["scheme"] = "https";
    json["payment_methods"] = Json::array({"knet"});
    return json;
}

} // namespace

TEST(PosPaymentDevice, ReadsStoredValuesLeniently) {
    struct Case {
        const char* why;
        const char* key;
        Json value;
        std::function<void(const PosPaymentDevice&)> check;
    };
    const std::vector<Case> cases = {
        {"a port stored as text", "port", "8443", [](auto& d) { EXPECT_EQ(d.port, 8443); }},
        {"port 0 is no port", "port", 0, [](auto& d) { EXPECT_EQ(d.port, 0); }},
        {"port above range", "port", 70000, [](auto& d) { EXPECT_EQ(d.port, 0); }},
        {"port text that is no number", "port", "eighty", [](auto& d) { EXPECT_EQ(d.port, 0); }},
        {"only boolean false deactivates", "is_active", "false", [](auto& d) { EXPECT_TRUE(d.isActive); }},
        {"boolean false", "is_active", false, [](auto& d) { EXPECT_FALSE(d.isActive); }},
        {"capitals still mean TLS", "scheme", "HTTPS", [](auto& d) { EXPECT_EQ(d.scheme, "https"); }},
        {"padded https", "scheme", " https ", [](auto& d) { EXPECT_EQ(d.scheme, "https"); }},
        {"unknown scheme", "scheme", "ftp", [](auto& d) { EXPECT_EQ(d.scheme, "http"); }},
        {"methods trimmed, lowered, filtered", "payment_methods", Json::array({" KNET ", "visa", "Card"}),
         [](auto& d) {
             EXPECT_EQ(d.paymentMethods, (QSet<QString>{"knet", "card"}));
         }},
        {"blank token is none", "api_token", "  ", [](auto& d) { EXPECT_FALSE(d.apiToken); }},
        {"base path gets its slash", "base_path", "v1/", [](auto& d) { EXPECT_EQ(d.basePath, "/v1"); }},
    };
    for (const Case& c : cases) {
        Json json = storedDevice();
        json[c.key] = c.value;
        SCOPED_TRACE(c.why);
        c.check(PosPaymentDevice::fromJson(json));
    }
}

// A terminal takes KNET and card only: what a device is set up with or was stored with keeps those
// two codes (trimmed, in lower case) and nothing else, neither another name of one ("visa") nor a
// standard method of another kind nor a store's own method.
TEST(PosPaymentDevice, KeepsOnlyKnetAndCard) {
    struct Case {
        QStringList given;
        QSet<QString> kept;
    };
    const Case cases[] = {
        {{"KNET", "visa"}, {"knet"}},
        {{" Card ", "bank_card", "apple_pay", "Apple Pay", "cash", "other", "mixed", "knet_manual"},
         {"card"}},
        {{"talabat", "custom_44", ""}, {}},
        {{"knet", "card"}, {"knet", "card"}},
    };
    for (const Case& c : cases) {
        const QString given = c.given.join(", ");
        EXPECT_EQ(PosPaymentDevice::linkableMethods(QSet<QString>(c.given.begin(), c.given.end())), c.kept)
            << given.toStdString();
        Json json = storedDevice();
        json["payment_methods"] = Json::array();
        for (const QString& method : c.given)
            json["payment_methods"].push_back(method.toStdString());
        const PosPaymentDevice device = PosPaymentDevice::fromJson(json);
        EXPECT_EQ(device.paymentMethods, c.kept) << "stored " << given.toStdString();
        for (const QString& method : c.given)
            EXPECT_EQ(device.supports(method), c.kept.contains(method.trimmed().toLower()))
                << method.toStdString();
    }
}

TEST(PosPaymentDevice, DefaultsForMissingKeysAndRoundTrip) {
    const PosPaymentDevice bare = PosPaymentDevice::fromJson(Json::object());
    EXPECT_EQ(bare.basePath, "/v1");
    EXPECT_EQ(bare.source, "local");
    EXPECT_TRUE(bare.isActive);
    EXPECT_TRUE(bare.paymentMethods.isEmpty());

    const PosPaymentDevice device = PosPaymentDevice::fromJson(storedDevice());
    const Json json = device.toJson();
    std::vector<std::string> keys;
    for (auto it = json.begin(); it != json.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "host", "port", "scheme", "base_path",
                                              "api_token", "payment_methods", "source", "is_active"}));
    EXPECT_TRUE(json["api_token"].is_null());
    EXPECT_EQ(PosPaymentDevice::fromJson(json).toJson(), json);
}

TEST(PosPaymentDevice, UriJoinsBasePath) {
    PosPaymentDevice device = PosPaymentDevice::fromJson(storedDevice());
    EXPECT_EQ(device.uri("/payments").toString(), "https://192.168.1.20:8443/v1/payments");
    device.basePath = "/";
    EXPECT_EQ(device.uri("/payments").toString(), "https://192.168.1.20:8443/payments");
    device.basePath = PosPaymentDevice::normalizeBasePath("///");
    EXPECT_EQ(device.uri("/health").toString(), "https://192.168.1.20:8443/health");
}

TEST(PosPaymentDevice, NormalizesHosts) {
    EXPECT_EQ(PosPaymentDevice::normalizeHost("  HTTPS://BRIDGE.LOCAL:8443/v1/x  "), "bridge.local");
    EXPECT_EQ(PosPaymentDevice::normalizeHost("192.168.1.20:9000/path"), "192.168.1.20");
    const auto failure = [](const QString& text) {
        try {
            PosPaymentDevice::normalizeHost(text);
        } catch (const AppException& error) {
            return error.message();
        }
        return QString();
    };
    EXPECT_EQ(failure("   "), "عنوان الجهاز مطلوب");
    EXPECT_EQ(failure("http://"), "عنوان الجهاز غير صالح");
    EXPECT_EQ(failure("bad host name"), "عنوان الجهاز غير صالح");
}

// An address typed on an Arabic keyboard reads its digits as digits: never a punycode host name.
// Digits of a script the terminal does not read are refused, not turned into a name either.
TEST(PosPaymentDevice, ReadsArabicIndicDigitsInAddressesAndPaths) {
    struct Case {
        const char* typed;
        const char* host; // empty: refused
    };
    const Case cases[] = {
        {"١٩٢.١٦٨.١.٢٠", "192.168.1.20"},         // Arabic-Indic
        {"۱۹۲.۱۶۸.۱.۲۰", "192.168.1.20"},         // Extended Arabic-Indic (Persian keyboards)
        {"https://١٠.٠.٠.٥:٨٤٤٣/v١", "10.0.0.5"}, // with scheme, port and path
        {"192.168.1.٢٠", "192.168.1.20"},         // mixed
        {"bridge-٣.local", "bridge-3.local"},     // a name with a digit
        {"१९२.१६८.१.२०", ""},                     // Devanagari digits: refused
    };
    for (const Case& c : cases) {
        const QString typed = QString::fromUtf8(c.typed);
        if (*c.host) {
            EXPECT_EQ(PosPaymentDevice::normalizeHost(typed), QString::fromLatin1(c.host)) << c.typed;
            continue;
        }
        try {
            const QString host = PosPaymentDevice::normalizeHost(typed);
            ADD_FAILURE() << c.typed << " became " << host.toStdString();
        } catch (const AppException& error) {
            EXPECT_EQ(error.message(), "عنوان الجهاز غير صالح") << c.typed;
        }
    }
    EXPECT_EQ(PosPaymentDevice::normalizeBasePath(QStringLiteral("/v١/")), "/v1");
}
