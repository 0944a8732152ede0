#include "backoffice_refusals.h"
#include "test_backoffice.h"

#include "core/api/api_client.h"
#include "support/async_test.h"
#include "support/backoffice_fixture.h"
#include "test_source_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

using namespace tpos;

class BackofficeRefusalsTest : public BackofficeFixture {};

// A refusal worded for a person reaches the terminal in the language it asks in: English for "en",
// Arabic, the store's language, for "ar".
TEST_F(BackofficeRefusalsTest, ReadInTheLanguageTheTerminalAsksIn) {
    backoffice->seedDemoStore();
    signIn();
    struct Case {
        const char* method;
        const char* path;
        Json body;
        const char* code;
        const char* english;
        const char* arabic;
    };
    const Case cases[] = {
        {"POST", "/api/auth/login", Json{{"phone_e164", "+96550001234"}, {"password", "wrong"}},
         "invalid_credentials", "The phone number or password is not correct.",
         "رقم الهاتف أو كلمة المرور غير صحيحة."},
        {"GET", "/api/pos/products/barcode/0000000000000", Json(), "product_not_found",
         "No product has this barcode.", "لا يوجد منتج بهذا الباركود."},
        {"POST", "/api/pos/staff/verify-pin", Json{{"staff_id", "999"}, {"pin", "1234"}}, "staff_not_found",
         "The employee was not found.", "الموظف غير موجود."},
    };
    for (const Case& c : cases) {
        for (const char* language : {"en", "ar"}) {
            client->setLanguageCode(QString::fromLatin1(language));
            const std::optional<Json> body = c.body.is_null() ? std::nullopt : std::optional<Json>(c.body);
            ApiHttpResponse reply = await(client->send(c.method, QString::fromLatin1(c.path), body));
            const std::string expected = QByteArray(language) == "en" ? c.english : c.arabic;
            EXPECT_EQ(reply.body["error"]["code"], c.code) << c.path << " " << language;
            EXPECT_EQ(reply.body["error"]["message"], expected) << c.path << " " << language;
            EXPECT_EQ(reply.body["message"], expected) << c.path << " " << language;
        }
    }
}

// Every refusal the back-office words is on a row of the refusal table with both languages: a
// code left out would throw when the refusal is sent.
TEST(BackofficeRefusals, EveryRefusalTheBackOfficeSendsHasBothTexts) {
    const QDir sources(QStringLiteral(TPOS_TEST_SOURCE_DIR "/../tools/test_backoffice"));
    ASSERT_TRUE(sources.exists()) << sources.path().toStdString();
    const QRegularExpression refusal(QStringLiteral(R"re(\brefuse\(request, \d+, "(\w+)"\))re"));
    int refusals = 0;
    QDirIterator files(sources.path(), {QStringLiteral("*.cpp")}, QDir::Files);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        for (const auto& match : refusal.globalMatch(text)) {
            ++refusals;
            EXPECT_TRUE(BackofficeRefusals::known(match.captured(1).toUtf8().constData()))
                << sources.relativeFilePath(path).toStdString() << ": no refusal text for "
                << match.captured(1).toStdString();
        }
    }
    EXPECT_GT(refusals, 0) << "the pattern no longer finds the refusals";
    EXPECT_THROW(BackofficeRefusals::text("no_such_refusal", "en"), std::logic_error);
}
