#include "shared/services/payments/payment_device_setup.h"

#include "core/errors/app_exception.h"
#include "core/offline/memory_offline_store.h"
#include "features/payments/presentation/payment_devices_texts.h"
#include "support/async_test.h"
#include "support/fake_payment_bridge.h"
#include "support/permission_cases.h"

#include <QSslSocket>
#include <gtest/gtest.h>

using namespace tpos;
using namespace std::chrono_literals;

namespace {

PaymentDeviceService::Timeouts setupTimeouts() {
    PaymentDeviceService::Timeouts timeouts;
    timeouts.bridge.receive = 600ms;
    timeouts.probeLimit = 1500ms;
    return timeouts;
}

} // namespace

// A device typed in by hand starts on HTTPS; the token going out over plain HTTP is told apart so
// the page can warn before it is sent.
TEST(PaymentDeviceDraftTest, ANewDeviceStartsOnHttpsAndPlainHttpWithATokenIsTold) {
    const PaymentDeviceDraft fresh = PaymentDeviceDraft::initial(std::nullopt, std::nullopt);
    EXPECT_EQ(fresh.scheme, "https");
    EXPECT_EQ(fresh.port(), 443);
    EXPECT_EQ(fresh.basePath, "/v1");
    EXPECT_FALSE(fresh.sendsTokenInClear());

    const PaymentDeviceDraft found =
        PaymentDeviceDraft::initial(std::nullopt, DiscoveredPaymentDevice{"10.0.0.9", 8080, "candidate"});
    EXPECT_EQ(found.scheme, "https");
    EXPECT_EQ(found.port(), 8080);
    EXPECT_EQ(found.name, "candidate");

    PosPaymentDevice stored;
    stored.id = "d-1";
    stored.name = "Old";
    stored.host = "10.0.0.5";
    stored.port = 8080;
    stored.scheme = "http";
    stored.apiToken = "tok";
    const PaymentDeviceDraft editing =
        PaymentDeviceDraft::initial(stored, std::nullopt, QStringLiteral("PEM"));
    EXPECT_EQ(editing.scheme, "http") << "an edited device keeps its own scheme";
    EXPECT_TRUE(editing.sendsTokenInClear());
    EXPECT_EQ(editing.authorityPem, "PEM");

    struct Case {
        const char* scheme;
        const char* token;
        bool clear;
    };
    for (const Case& c : {Case{"http", "  ", false}, Case{"HTTP", "t", true}, Case{"https", "t", false}}) {
        PaymentDeviceDraft draft;
        draft.scheme = c.scheme;
        draft.apiToken = c.token;
        EXPECT_EQ(draft.sendsTokenInClear(), c.clear) << c.scheme << "/" << c.token;
    }
    for (const auto& [text, port] : {std::pair<const char*, std::optional<int>>{"0", std::nullopt},
                                     {"65536", std::nullopt},
                                     {"12a", std::nullopt},
                                     {"65535", 65535}}) {
        PaymentDeviceDraft draft;
        draft.portText = text;
        EXPECT_EQ(draft.port(), port) << text;
    }
}

// A port typed in Arabic-Indic digits is the same port; other text is no port.
TEST(PaymentDeviceDraftTest, PortsReadArabicIndicDigits) {
    struct Case {
        const char* typed;
        std::optional<int> port;
    };
    for (const Case& c : {Case{"٨٤٤٣", 8443}, Case{" ۴۴۳ ", 443}, Case{"84٤3", 8443}, Case{"٠", std::nullopt},
                          Case{"٦٥٥٣٦", std::nullopt}, Case{"८०", std::nullopt}, Case{"x", std::nullopt}}) {
        PaymentDeviceDraft draft;
        draft.portText = QString::fromUtf8(c.typed);
        EXPECT_EQ(draft.port(), c.port) << c.typed;
    }
}

// The device's own authority is tried before saving and kept with the device; text that is no
// certificate stores nothing.
TEST(PaymentDeviceSetupTest, TheDevicesOwnAuthorityIsTestedSavedAndForgotten) {
    if (!QSslSocket::supportsSsl()) GTEST_SKIP() << "no TLS backend";
    QString error;
    const TestCertificates certificates = TestCertificates::make(&error);
    ASSERT_FALSE(certificates.authorityPem.isEmpty()) << error.toStdString();
    FakePaymentBridge bridge;
    bridge.useTls(certificates.server, certificates.serverKey);
    auto store = std::make_shared<MemoryOfflineStore>();
    auto service = std::make_shared<PaymentDeviceService>(
        store, setupTimeouts(), [] { return tpos::testing::employeeWith("1", "manager", std::nullopt); });
    PaymentDeviceSetup setup(service);

    PaymentDeviceDraft draft = PaymentDeviceDraft::initial(std::nullopt, std::nullopt);
    draft.name = "Counter";
    draft.host = "127.0.0.1";
    draft.portText = QString::number(bridge.port());
    draft.apiToken = "secret";
    draft.methods = {"knet"};
    EXPECT_FALSE(await(setup.probe(draft, std::nullopt)).ok) << "not trusted without the authority";
    EXPECT_TRUE(bridge.requests.empty());

    draft.authorityPem = "not a certificate";
    EXPECT_THROW(await(setup.save(draft, std::nullopt, "local")), AppException);
    EXPECT_TRUE(await(service->devices()).empty()) << "nothing stored";

    draft.authorityPem = QString::fromLatin1(certificates.authorityPem);
    const PaymentDeviceProbeResult probed = await(setup.probe(draft, std::nullopt));
    EXPECT_TRUE(probed.ok) << probed.message.toStdString();
    ASSERT_FALSE(bridge.requests.empty());
    EXPECT_EQ(bridge.requests.back().headers.value("authorization"), "Bearer secret");
    EXPECT_TRUE(await(store->getAll(PaymentDeviceService::certificateCollection)).empty())
        << "a test stores nothing";

    const PosPaymentDevice saved = await(setup.save(draft, std::nullopt, "local"));
    EXPECT_EQ(saved.scheme, "https");
    EXPECT_TRUE(await(service->certificateAuthority(saved.id)));
    EXPECT_TRUE(await(service->probeDevice(saved)).ok) << "the stored device trusts its kept authority";

    PaymentDeviceDraft edited = PaymentDeviceDraft::initial(saved, std::nullopt, std::nullopt);
    edited.authorityPem.clear();
    await(setup.save(edited, saved.id, saved.source));
    EXPECT_FALSE(await(service->certificateAuthority(saved.id))) << "a blank authority forgets the kept one";
    EXPECT_FALSE(await(service->probeDevice(saved)).ok);
}

// A test refused before anything is sent (an address that is none) says why in the language of the
// screen that shows it, not in the words the refusal was logged with.
TEST(PaymentDeviceSetupTest, ARefusedTestSaysWhyInTheScreensLanguage) {
    auto service =
        std::make_shared<PaymentDeviceService>(std::make_shared<MemoryOfflineStore>(), setupTimeouts(), [] {
            return tpos::testing::employeeWith("1", "manager", std::nullopt);
        });
    PaymentDeviceSetup setup(service);
    struct Case {
        const char* host;
        const char* english;
        const char* arabic;
    };
    for (const Case& c :
         {Case{"  ", "The device address is required", "عنوان الجهاز مطلوب"},
          Case{"bad host name", "The device address is not valid", "عنوان الجهاز غير صالح"}}) {
        PaymentDeviceDraft draft = PaymentDeviceDraft::initial(std::nullopt, std::nullopt);
        draft.name = "Counter";
        draft.host = QString::fromUtf8(c.host);
        const PaymentDeviceProbeResult result = await(setup.probe(draft, std::nullopt));
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(PaymentDevicesTexts(QStringLiteral("en")).probeOutcome(result),
                  QStringLiteral("Unable to reach the payment bridge: ") +
                      ownDirectionIsland(QString::fromUtf8(c.english)))
            << c.host;
        EXPECT_EQ(PaymentDevicesTexts(QStringLiteral("ar")).probeOutcome(result),
                  QStringLiteral("تعذر الاتصال بوسيط جهاز الدفع: ") +
                      ownDirectionIsland(QString::fromUtf8(c.arabic)))
            << c.host;
    }
}

// A new device saved at the address of a stored one (linked again from a scan, or typed in again)
// is that device: its token, methods and certificate authority stay and only what is new is added
// (another method, a token or an authority where there was none); it takes the name it was saved
// under (the page opens a stored device's link with its stored name).
TEST(PaymentDeviceSetupTest, SavingAStoredAddressAgainKeepsWhatWasStored) {
    QString error;
    const TestCertificates certificates = TestCertificates::make(&error);
    if (!QSslSocket::supportsSsl() || certificates.authorityPem.isEmpty()) GTEST_SKIP() << "no TLS backend";
    auto store = std::make_shared<MemoryOfflineStore>();
    auto service = std::make_shared<PaymentDeviceService>(
        store, setupTimeouts(), [] { return tpos::testing::employeeWith("1", "manager", std::nullopt); });
    PaymentDeviceSetup setup(service);
    const QString pem = QString::fromLatin1(certificates.authorityPem).trimmed();

    PaymentDeviceDraft first = PaymentDeviceDraft::initial(std::nullopt, std::nullopt);
    first.name = "Front KNET";
    first.host = "10.0.0.9";
    first.portText = "8443";
    first.apiToken = "secret";
    first.methods = {"knet"};
    first.authorityPem = pem;
    const PosPaymentDevice stored = await(setup.save(first, std::nullopt, "lan_scan"));

    struct Case {
        const char* why;
        const char* name;
        const char* token;
        QSet<QString> methods;
        bool withAuthority;
        QSet<QString> keptMethods;
    };
    const Case cases[] = {
        {"a blank draft, as a scan's", "جهاز دفع محتمل", "", {}, false, {"knet"}},
        {"typed in again under another name, with card",
         "Back office",
         "",
         {"card"},
         false,
         {"knet", "card"}},
        {"the same again", "Front KNET", "secret", {"knet", "card"}, true, {"knet", "card"}},
    };
    for (const Case& c : cases) {
        PaymentDeviceDraft again =
            PaymentDeviceDraft::initial(std::nullopt, DiscoveredPaymentDevice{"10.0.0.9", 8443, "x"});
        again.name = QString::fromUtf8(c.name);
        again.apiToken = QString::fromLatin1(c.token);
        again.methods = c.methods;
        if (c.withAuthority) again.authorityPem = pem;
        const PosPaymentDevice saved = await(setup.save(again, std::nullopt, "local"));
        const std::vector<PosPaymentDevice> all = await(service->devices());
        ASSERT_EQ(all.size(), 1u) << c.why;
        EXPECT_EQ(saved.id, stored.id) << c.why;
        EXPECT_EQ(all[0].name, QString::fromUtf8(c.name)) << c.why;
        EXPECT_EQ(all[0].apiToken, std::optional<QString>(QStringLiteral("secret"))) << c.why;
        EXPECT_EQ(all[0].paymentMethods, c.keptMethods) << c.why;
        EXPECT_EQ(all[0].source, "lan_scan") << c.why;
        EXPECT_EQ(await(service->certificateAuthority(stored.id)).value_or(QString()).trimmed(), pem)
            << c.why;
        EXPECT_EQ(await(service->deviceForMethod("knet")).value_or(PosPaymentDevice{}).id, stored.id)
            << c.why;
    }

    // Editing the device by its id still changes what the person changed, removals included.
    PaymentDeviceDraft edited = PaymentDeviceDraft::initial(await(service->devices())[0], std::nullopt, pem);
    edited.methods = {"card"};
    edited.apiToken.clear();
    await(setup.save(edited, stored.id, "lan_scan"));
    EXPECT_EQ(await(service->devices())[0].paymentMethods, (QSet<QString>{"card"}));
    EXPECT_FALSE(await(service->devices())[0].apiToken);
}
