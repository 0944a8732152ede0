#include "core/api/api_client.h"
#include "core/api/api_path.h"
#include "core/errors/app_exception.h"
#include "core/errors/app_logger.h"
#include "support/app_failure.h"
#include "support/async_test.h"
#include "support/backoffice_fixture.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace tpos;

namespace {

BackofficeReply rawReply(int status, const QByteArray& body,
                         const QByteArray& contentType = "application/json") {
    BackofficeReply reply;
    reply.status = status;
    reply.body = body;
    reply.contentType = contentType;
    return reply;
}

QString header(const BackofficeRequest& request, const char* name) {
    return QString::fromUtf8(request.header(name));
}

} // namespace

using ApiClientTest = BackofficeFixture;

TEST_F(ApiClientTest, EveryRequestCarriesClientLanguageRequestIdTokenAndRegisterHeaders) {
    const QString token = signIn();
    client->setLanguageCode(QStringLiteral("en"));
    client->setPosContext(Json(1), Json("11"), Json("REG-1"), Json(77), Json("  DEV-77  "));
    await(client->getEnvelope(QStringLiteral("/api/health")));
    await(client->getEnvelope(QStringLiteral("/api/health")));

    ASSERT_EQ(backoffice->requests().size(), 2);
    const BackofficeRequest first = backoffice->requests()[0];
    EXPECT_EQ(header(first, "Accept"), QStringLiteral("application/json"));
    EXPECT_EQ(header(first, "Accept-Language"), QStringLiteral("en"));
    EXPECT_EQ(header(first, "X-Tarvelo-Client"), QStringLiteral("pos-desktop"));
    EXPECT_EQ(header(first, "Authorization"), QStringLiteral("Bearer ") + token);
    EXPECT_EQ(header(first, "X-Store-Id"), QStringLiteral("1")) << "numbers are sent as their decimal text";
    EXPECT_EQ(header(first, "X-Register-Id"), QStringLiteral("11"));
    EXPECT_EQ(header(first, "X-Register-Code"), QStringLiteral("REG-1"));
    EXPECT_EQ(header(first, "X-Device-Id"), QStringLiteral("77"));
    EXPECT_EQ(header(first, "X-Device-Code"), QStringLiteral("DEV-77")) << "values are trimmed";
    static const QRegularExpression uuid(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    EXPECT_TRUE(uuid.match(header(first, "X-Request-Id")).hasMatch())
        << header(first, "X-Request-Id").toStdString();
    EXPECT_NE(header(first, "X-Request-Id"), header(backoffice->requests()[1], "X-Request-Id"))
        << "each request gets its own id";
}

TEST_F(ApiClientTest, ContextHeaderSettersRemoveBlankAndNullValues) {
    struct Case {
        Json value;
        std::optional<QString> header;
        const char* why;
    };
    const Case cases[] = {
        {Json(12), QStringLiteral("12"), "an integer"}, {Json("12"), QStringLiteral("12"), "a text"},
        {Json("   "), std::nullopt, "blank removes"},   {Json("null"), std::nullopt, "the text null removes"},
        {Json(nullptr), std::nullopt, "none removes"},
    };
    for (const auto& c : cases) {
        client->setStoreId(Json(99));
        client->setStoreId(c.value);
        EXPECT_EQ(client->defaultHeader("X-Store-Id"), c.header) << c.why;
    }
    client->setPosContext(Json(1), Json(2), Json("R"), Json(3), Json("D"));
    client->clearPosContext();
    await(client->getEnvelope(QStringLiteral("/api/health")));
    for (const char* name :
         {"X-Store-Id", "X-Register-Id", "X-Register-Code", "X-Device-Id", "X-Device-Code"}) {
        EXPECT_FALSE(backoffice->lastRequest().hasHeader(name)) << name;
    }
}

TEST_F(ApiClientTest, ContextHeaderSourceGivesTheRegisterHeadersOfEachRequest) {
    client->setStoreId(Json(5));
    PosContextHeaders context;
    context.registerId = QStringLiteral("11");
    context.deviceCode = QStringLiteral("null");
    client->setContextHeaderSource([&context] { return context; });
    await(client->getEnvelope(QStringLiteral("/api/health")));
    const BackofficeRequest request = backoffice->lastRequest();
    EXPECT_EQ(header(request, "X-Register-Id"), QStringLiteral("11"));
    EXPECT_FALSE(request.hasHeader("X-Store-Id")) << "the source replaces the defaults for the request";
    EXPECT_FALSE(request.hasHeader("X-Device-Code")) << "\"null\" is no value";
}

TEST_F(ApiClientTest, TokenReaderSuppliesTheTokenAndBecomesTheCurrentOne) {
    const QString stored = backoffice->issueToken();
    std::optional<QString> readerValue = QStringLiteral("  ") + stored + QStringLiteral("  ");
    client->setTokenReader(
        [&readerValue]() -> QCoro::Task<std::optional<QString>> { co_return readerValue; });
    await(client->fetchPosRegisters());
    EXPECT_EQ(header(backoffice->lastRequest(), "Authorization"), QStringLiteral("Bearer ") + stored);
    EXPECT_EQ(client->authToken(), stored) << "the read token is now the default";

    readerValue = QStringLiteral(" ");
    await(client->fetchPosRegisters());
    EXPECT_EQ(header(backoffice->lastRequest(), "Authorization"), QStringLiteral("Bearer ") + stored)
        << "a blank read keeps the token the client already has";
}

TEST_F(ApiClientTest, LoginNeverCarriesATokenAndSendsThePasswordUnderThreeNames) {
    backoffice->seedDemoStore();
    client->setAuthToken(QStringLiteral("9|old"));
    const ApiEnvelope reply =
        await(client->login(QStringLiteral("device-1"), QString::fromLatin1(TestBackoffice::demoPassword),
                            QString::fromLatin1(TestBackoffice::demoPhone)));
    const BackofficeRequest request = backoffice->lastRequest();
    EXPECT_FALSE(request.hasHeader("Authorization"));
    EXPECT_EQ(client->authorizationHeader(), QStringLiteral("Bearer 9|old"))
        << "the default stays for later requests";
    const Json body = Json::parse(request.body.toStdString());
    const std::vector<std::string> keys = {"phone_e164",   "password", "pin",
                                           "employee_pin", "app_type", "device_id"};
    std::vector<std::string> sent;
    for (const auto& item : body.items())
        sent.push_back(item.key());
    EXPECT_EQ(sent, keys);
    EXPECT_EQ(body["pin"], body["password"]);
    EXPECT_EQ(body["employee_pin"], body["password"]);
    EXPECT_EQ(body["app_type"], "pos");
    EXPECT_FALSE(reply.data.value("token", std::string()).empty());
}

TEST_F(ApiClientTest, EnvelopeDataIsAlwaysAnObject) {
    struct Case {
        const char* body;
        const char* data;
        const char* why;
    };
    const Case cases[] = {
        {R"({"success":true,"data":[1,2]})", R"({"items":[1,2]})", "a list becomes items"},
        {R"({"success":true,"data":null})", "{}", "null becomes an empty object"},
        {R"({"success":true,"data":"text"})", "{}", "a text becomes an empty object"},
        {R"({"success":true,"data":{"a":1}})", R"({"a":1})", "an object is kept"},
        {R"({"total":3})", R"({"total":3})", "no data key: the whole body"},
    };
    for (const auto& c : cases) {
        backoffice->script("GET", QStringLiteral("/api/pos/registers"), rawReply(200, c.body));
        const ApiEnvelope envelope = await(client->fetchPosRegisters());
        EXPECT_EQ(envelope.data, Json::parse(c.data)) << c.why;
    }
    backoffice->script("GET", QStringLiteral("/api/pos/registers"),
                       rawReply(200, R"({"data":{},"message":"done"})"));
    EXPECT_EQ(await(client->fetchPosRegisters()).message, QStringLiteral("done"));
}

TEST_F(ApiClientTest, FailuresMapToAppExceptionTypes) {
    struct Case {
        int status;
        QByteArray body;
        AppExceptionType type;
        const char* message;
        const char* why;
    };
    const QByteArray plain = R"({"success":false,"message":"refused"})";
    const Case cases[] = {
        {401, plain, AppExceptionType::unauthorized, "refused", "401"},
        {403, plain, AppExceptionType::forbidden, "refused", "403"},
        {400, plain, AppExceptionType::validation, "refused", "400"},
        {409, plain, AppExceptionType::validation, "refused", "409"},
        {422, R"({"success":false,"message":"x","error":{"code":"E1","details":{"phone":["bad"]}}})",
         AppExceptionType::validation, "phone: bad", "the first detail wins over the message"},
        {500, plain, AppExceptionType::server, "refused", "500"},
        {503, "", AppExceptionType::server, "Server answered with status 503",
         "empty body: the transport's words"},
        {418, plain, AppExceptionType::unknown, "refused", "any other status"},
        {502, "<html>Cloudflare 403 Forbidden</html>", AppExceptionType::server,
         "السيرفر رفض الطلب عبر Cloudflare. تحقق من إعدادات الحماية أو الدومين المستخدم في التطبيق.",
         "edge proxy page"},
        {403, R"({"title":"Access denied","detail":"Error 1010: browser signature banned"})",
         AppExceptionType::forbidden,
         "تعذر الوصول إلى السيرفر بسبب حماية Cloudflare. افتح التطبيق من جهاز أو شبكة مسموحة أو حدّث إعدادات "
         "الحماية للدومين.",
         "edge proxy block"},
        {400, R"({"title":"Bad input","detail":"name missing"})", AppExceptionType::validation,
         "Bad input: name missing", "problem details"},
    };
    for (const auto& c : cases) {
        const QByteArray type = c.body.startsWith('<') ? "text/html" : "application/json";
        backoffice->script("GET", QStringLiteral("/api/pos/context"), rawReply(c.status, c.body, type));
        const auto error = failureOf(client->validatePosContext());
        ASSERT_TRUE(error.has_value()) << c.why;
        EXPECT_EQ(error->type(), c.type) << c.why;
        EXPECT_EQ(error->message(), QString::fromUtf8(c.message)) << c.why;
        EXPECT_EQ(error->statusCode(), c.status) << c.why;
    }
}

TEST_F(ApiClientTest, SuccessFalseAtStatus200IsAValidationFailureWithCodeAndDetails) {
    backoffice->script(
        "GET", QStringLiteral("/api/pos/context"),
        rawReply(200,
                 R"({"success":false,"message":"x","error":{"code":"E1","details":{"phone":["bad"]}}})"));
    const auto error = failureOf(client->validatePosContext());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->type(), AppExceptionType::validation);
    EXPECT_EQ(error->message(), QStringLiteral("x"));
    EXPECT_EQ(error->code(), QStringLiteral("E1"));
    EXPECT_EQ(error->details(), Json::parse(R"({"phone":["bad"]})"));
    EXPECT_FALSE(error->statusCode()) << "an envelope failure has no status";
}

TEST_F(ApiClientTest, BodiesThatAreNotObjectsAreInvalidResponses) {
    struct Case {
        QByteArray body;
        QByteArray type;
        const char* why;
    };
    const Case cases[] = {
        {"[1,2]", "application/json", "a JSON list"},
        {"{\"success\": tru", "application/json", "truncated JSON"},
        {"<html>ok</html>", "text/html", "a page"},
        {"", "application/json", "an empty body"},
    };
    for (const auto& c : cases) {
        backoffice->script("GET", QStringLiteral("/api/pos/context"), rawReply(200, c.body, c.type));
        const auto error = failureOf(client->validatePosContext());
        ASSERT_TRUE(error) << c.why;
        EXPECT_EQ(error->type(), AppExceptionType::invalidResponse) << c.why;
        EXPECT_EQ(error->message(), QStringLiteral("Invalid API response")) << c.why;
    }
}

// An answer built to exhaust the stack (a hundred thousand nested lists in 200 KB) fails its request
// with a clear error; one nested within the limit is read as usual.
TEST_F(ApiClientTest, AnswersNestedTooDeeplyAreRefused) {
    const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
    const QByteArray withinLimit = QByteArray(98, '[') + QByteArray(98, ']');
    backoffice->script("GET", QStringLiteral("/api/pos/registers"),
                       rawReply(200, R"({"success":true,"data":{"items":)" + deep + "}}"));
    auto error = failureOf(client->fetchPosRegisters());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->type(), AppExceptionType::invalidResponse);
    EXPECT_EQ(error->message(), QStringLiteral("Invalid API response: JSON nested deeper than 100 levels"));

    backoffice->script("GET", QStringLiteral("/api/pos/registers"),
                       rawReply(500, R"({"message":"boom","details":)" + deep + "}"));
    error = failureOf(client->fetchPosRegisters());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->type(), AppExceptionType::server);
    EXPECT_EQ(error->message(), QStringLiteral("Server answered with status 500"));

    backoffice->script("GET", QStringLiteral("/api/pos/registers"),
                       rawReply(200, R"({"success":true,"data":{"items":)" + deep + "}}"));
    const ApiHttpResponse direct = await(client->send("GET", QStringLiteral("/api/pos/registers")));
    EXPECT_TRUE(direct.body.is_string()) << "a direct request keeps the refused body as its text";

    backoffice->script("GET", QStringLiteral("/api/pos/registers"),
                       rawReply(200, R"({"data":{"items":)" + withinLimit + "}}"));
    EXPECT_EQ(await(client->fetchPosRegisters()).data.at("items").dump(), withinLimit.toStdString());
}

// A catalogue-sized answer arrives over many reads and is put together and decoded away from the
// screen: every byte in its place, a character split between two reads whole again, and the depth
// limit the same as for a short answer.
TEST_F(ApiClientTest, ALargeAnswerArrivesWholeInOrder) {
    std::string items = "[";
    for (int n = 0; n < 60000; ++n) {
        if (n > 0) items += ",";
        items += R"({"id":)" + std::to_string(n) + R"(,"name_ar":"منتج رقم )" + std::to_string(n) + R"("})";
    }
    items += "]";
    ASSERT_GT(items.size(), 2u << 20);
    backoffice->script(
        "GET", QStringLiteral("/api/pos/registers"),
        rawReply(200, QByteArray::fromStdString(R"({"success":true,"data":{"items":)" + items + "}}")));
    const Json large = await(client->fetchPosRegisters()).data.at("items");
    ASSERT_EQ(large.size(), 60000u);
    EXPECT_EQ(large.dump(), Json::parse(items).dump());

    const QByteArray deep = QByteArray(200000, '[') + QByteArray(200000, ']');
    const QByteArray padding(4 << 20, ' ');
    backoffice->script("GET", QStringLiteral("/api/pos/registers"),
                       rawReply(200, R"({"success":true,"data":{"items":)" + padding + deep + "}}"));
    const auto error = failureOf(client->fetchPosRegisters());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), QStringLiteral("Invalid API response: JSON nested deeper than 100 levels"));
}

TEST_F(ApiClientTest, NotFoundNamesTheMethodAndPath) {
    signIn();
    const auto error = failureOf(client->getEnvelope(QStringLiteral("/api/pos/nowhere")));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(),
              QStringLiteral("مسار API غير موجود على السيرفر: GET /api/pos/nowhere. تأكد أن نسخة backend "
                             "المنشورة تحتوي مسارات نقطة البيع."));
    EXPECT_EQ(error->type(), AppExceptionType::unknown);
    EXPECT_EQ(error->statusCode(), 404);
}

TEST_F(ApiClientTest, TransportFailuresWithoutAnAnswer) {
    // Nothing listens: the connection is refused.
    auto offline = makeClient(closedPortUrl());
    const auto refused = failureOf(offline->validatePosContext());
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->type(), AppExceptionType::offline);
    EXPECT_FALSE(refused->statusCode());
    EXPECT_TRUE(refused->message().contains(QLatin1String("connection"), Qt::CaseInsensitive))
        << refused->message().toStdString();

    // The server accepts but answers later than the time-out.
    BackofficeReply slow;
    slow.status = 0;
    slow.delayMs = 1500;
    backoffice->script("GET", QStringLiteral("/api/pos/context"), slow);
    auto quick = makeClient(backoffice->baseUrl(), std::chrono::milliseconds(400));
    const auto late = failureOf(quick->validatePosContext());
    ASSERT_TRUE(late);
    EXPECT_EQ(late->type(), AppExceptionType::timeout);
    EXPECT_TRUE(late->message().contains(QLatin1String("timeout"), Qt::CaseInsensitive))
        << late->message().toStdString();

    // The server closes the connection without a word (every time: Qt's transport itself sends a
    // request again when the connection closes before any byte of an answer).
    signIn();
    backoffice->clearRequests();
    BackofficeReply dropped;
    dropped.drop = true;
    backoffice->script("GET", QStringLiteral("/api/pos/context"), dropped, -1);
    const auto cut = failureOf(client->validatePosContext());
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->type(), AppExceptionType::offline);
    EXPECT_FALSE(cut->statusCode());

    // A request that changes something is never sent twice, not even by the transport.
    backoffice->clearRequests();
    backoffice->script("POST", QStringLiteral("/api/pos/registers/11/open-shift"), dropped, -1);
    const auto cutOpen =
        failureOf(client->openShift(Json(52), QStringLiteral("local-1"), 5000, QStringLiteral("11")));
    ASSERT_TRUE(cutOpen);
    EXPECT_EQ(cutOpen->type(), AppExceptionType::offline);
    EXPECT_EQ(backoffice->requests().size(), 1);
}

TEST_F(ApiClientTest, UnauthorisedHandlerRunsOnlyForTheCurrentToken) {
    QStringList calls;
    ApiClient::setUnauthorizedHandler([&calls](const QString& value) { calls << value; });
    const BackofficeReply unauthorised =
        TestBackoffice::fail(401, QStringLiteral("unauthenticated"), QStringLiteral("no"));

    client->setAuthToken(QStringLiteral("15|current"));
    backoffice->script("*", QStringLiteral("*"), unauthorised, -1);
    EXPECT_TRUE(failureOf(client->validatePosContext()));
    EXPECT_EQ(calls, QStringList{QStringLiteral("Bearer 15|current")})
        << "called once with the request's value";

    // A late 401 for an older token after a new sign-in: the newer session stays.
    BackofficeReply slow = unauthorised;
    slow.delayMs = 100;
    backoffice->clearScripts();
    backoffice->script("*", QStringLiteral("*"), slow, -1);
    auto pending = client->validatePosContext();
    client->setAuthToken(QStringLiteral("16|newer"));
    EXPECT_TRUE(failureOf(std::move(pending)));
    EXPECT_EQ(calls.size(), 1) << "a 401 for another token than the current one is ignored";

    client->clearAuthToken();
    EXPECT_TRUE(failureOf(client->validatePosContext()));
    EXPECT_EQ(calls.size(), 1) << "without a token on the request the handler is not called";
    ApiClient::setUnauthorizedHandler(nullptr);
}

TEST_F(ApiClientTest, AuthTracesCarryOnlyTheTokenId) {
    QStringList lines;
    AppLogger::setSink([&lines](const QString& line) { lines << line; });
    client->setAuthToken(QStringLiteral("15|very-secret-part"));
    failureOf(client->fetchPosBootstrap());
    await(client->getEnvelope(QStringLiteral("/api/health")));
    AppLogger::setSink(nullptr);

    const QString all = lines.join(QLatin1Char('\n'));
    EXPECT_FALSE(all.contains(QLatin1String("very-secret-part"))) << all.toStdString();
    ASSERT_EQ(lines.size(), 2) << "request and error of the traced path; the health check is not traced\n"
                               << all.toStdString();
    EXPECT_TRUE(lines[0].contains(QLatin1String("api.auth_trace.request")));
    EXPECT_TRUE(lines[0].contains(QLatin1String("path=/api/pos/bootstrap has_auth=true token_id=15")));
    EXPECT_TRUE(lines[1].contains(QLatin1String("api.auth_trace.error")));
    EXPECT_TRUE(lines[1].contains(
        QLatin1String("status=401 request_has_auth=true token_id=15 matches_current=true")));
}

// A refusal may quote what the request carried: the password sent and the session token never
// reach the error, what a screen shows of it or the log, with "Bearer" before them or not.
TEST_F(ApiClientTest, RefusalsThatEchoThePasswordOrTheTokenNeverCarryThem) {
    const QString password = QStringLiteral("Kuwait-Shop-7731");
    const QString tokenText = QStringLiteral("k3ySessionSecretText");
    client->setAuthToken(QStringLiteral("1001|") + tokenText);
    backoffice->script(
        "POST", QStringLiteral("/api/auth/login"),
        TestBackoffice::fail(422, "invalid_credentials",
                             QStringLiteral("Wrong password %1 for this phone").arg(password)));
    backoffice->script("GET", QStringLiteral("/api/health"),
                       TestBackoffice::fail(403, "forbidden",
                                            QStringLiteral("token 1001|%1 may not do this").arg(tokenText)));
    QStringList lines;
    AppLogger::setSink([&lines](const QString& line) { lines << line; });
    const std::optional<AppException> login = failureOf(
        client->login(QStringLiteral("device-1"), password, QString::fromLatin1(TestBackoffice::demoPhone)));
    const std::optional<AppException> health = failureOf(client->getEnvelope(QStringLiteral("/api/health")));
    ASSERT_TRUE(login && health);
    // A server's words that a log line quotes as they came.
    AppLogger::event(QStringLiteral("test.server_said"),
                     {{"reply", QStringLiteral("token 1001|") + tokenText}});
    AppLogger::setSink(nullptr);

    EXPECT_EQ(login->message(), QStringLiteral("Wrong password [REDACTED] for this phone"));
    EXPECT_EQ(health->message(), QStringLiteral("token [REDACTED] may not do this"));
    const QStringList said = {errorDisplayText(*login, QStringLiteral("en")),
                              errorDisplayText(*health, QStringLiteral("ar")), lines.join(QLatin1Char('\n'))};
    for (const QString& text : said) {
        EXPECT_FALSE(text.contains(password)) << text.toStdString();
        EXPECT_FALSE(text.contains(tokenText)) << text.toStdString();
    }
}

// A PIN sent is a secret of the reply as a password sent is: a refusal of a PIN check or of a staff
// record that repeats it in words keeps none of it, as text or as a number, in the error, its
// details or the log.
TEST_F(ApiClientTest, RefusalsThatRepeatThePinSentNeverCarryIt) {
    backoffice->script("POST", QStringLiteral("/api/pos/staff/verify-pin"),
                       TestBackoffice::fail(422, "invalid_pin", QStringLiteral("PIN 9786 is not valid")));
    backoffice->script(
        "POST", QStringLiteral("/api/pos/staff"),
        TestBackoffice::fail(422, "validation_failed", QStringLiteral("The PIN 4321 is taken")));
    QStringList lines;
    AppLogger::setSink([&lines](const QString& line) { lines << line; });
    const std::optional<AppException> check = failureOf(client->postEnvelope(
        QStringLiteral("/api/pos/staff/verify-pin"), Json{{"staff_id", 5}, {"pin", "9786"}}));
    const ApiHttpResponse staff = await(client->send(
        QByteArrayLiteral("POST"), QStringLiteral("/api/pos/staff"),
        Json{{"name", "Sara"}, {"employee", {{"newPin", 4321}}}, {"account_password", "Shop-1"}}));
    AppLogger::setSink(nullptr);
    ASSERT_TRUE(check.has_value());
    ASSERT_FALSE(staff.succeeded());
    const QString kept =
        QString::fromStdString(staff.body.dump()) + staff.failureDescription + lines.join(QLatin1Char('\n')) +
        (check ? check->message() + errorDisplayText(*check, QStringLiteral("en")) : QString());
    EXPECT_FALSE(kept.contains(QLatin1String("9786"))) << kept.toStdString();
    EXPECT_FALSE(kept.contains(QLatin1String("4321"))) << kept.toStdString();
    EXPECT_TRUE(kept.contains(QLatin1String("The PIN [REDACTED] is taken"))) << kept.toStdString();
}

// The terminal asks for Arabic answers, and a server words numbers in them in Arabic-Indic or
// Persian digits: the PIN sent is blanked in those too, in the error, its details and the log, and
// the words of a refusal about the PIN field stay readable.
TEST_F(ApiClientTest, RefusalsThatRepeatThePinInArabicDigitsNeverCarryIt) {
    backoffice->script("POST", QStringLiteral("/api/pos/staff/verify-pin"),
                       TestBackoffice::fail(422, "invalid_pin", QString::fromUtf8("الرمز ٩٧٨٦ غير صحيح")));
    backoffice->script("POST", QStringLiteral("/api/pos/staff"),
                       TestBackoffice::fail(422, "validation_failed",
                                            QStringLiteral("The given data was invalid."),
                                            BackofficeJson{{"pin", {"الرمز ۹۷۸۶ مستخدم"}}}));
    QStringList lines;
    AppLogger::setSink([&lines](const QString& line) { lines << line; });
    const std::optional<AppException> check = failureOf(client->postEnvelope(
        QStringLiteral("/api/pos/staff/verify-pin"), Json{{"staff_id", 5}, {"pin", "9786"}}));
    const std::optional<AppException> staff = failureOf(
        client->postEnvelope(QStringLiteral("/api/pos/staff"), Json{{"name", "Sara"}, {"pin", "9786"}}));
    for (const auto* error : {&check, &staff})
        if (*error) AppLogger::event(QStringLiteral("test.pin_refused"), {{"error", (*error)->message()}});
    AppLogger::setSink(nullptr);
    ASSERT_TRUE(check && staff);
    EXPECT_EQ(check->message(), QString::fromUtf8("الرمز [REDACTED] غير صحيح"));
    EXPECT_EQ(staff->message(), QString::fromUtf8("pin: الرمز [REDACTED] مستخدم"));
    const QString kept =
        errorDisplayText(*check, QStringLiteral("en")) + errorDisplayText(*staff, QStringLiteral("ar")) +
        QString::fromStdString(staff->details().value_or(Json()).dump()) + lines.join(QLatin1Char('\n'));
    for (const char* digits : {"٩٧٨٦", "۹۷۸۶"})
        EXPECT_FALSE(kept.contains(QString::fromUtf8(digits))) << kept.toStdString();
}

TEST(ApiClientTokenId, IsTheNumberBeforeTheBarOrNull) {
    struct Case {
        std::optional<QString> value;
        const char* id;
    };
    const Case cases[] = {
        {QStringLiteral("Bearer 15|abc"), "15"}, {QStringLiteral("Bearer abc"), "null"},
        {QStringLiteral("Bearer |abc"), "null"}, {QStringLiteral("Bearer x1|abc"), "null"},
        {QStringLiteral("7|abc"), "7"},          {std::nullopt, "null"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ApiClient::tokenId(c.value), QString::fromLatin1(c.id))
            << c.value.value_or("none").toStdString();
}

TEST(ApiClientBaseUrl, EnvironmentOverrideMustBeHttpsOrLoopback) {
    struct Case {
        const char* configured;
        const char* used;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8787", "http://127.0.0.1:8787"},
        {"https://staging.example.com", "https://staging.example.com"},
        {"http://shop.example.com", nullptr},
        {"not a url", nullptr},
    };
    const QByteArray saved = qgetenv("TARVELO_POS_API_BASE_URL");
    qunsetenv("TARVELO_POS_API_BASE_URL");
    const QString built = ApiClient::defaultBaseUrl();
    EXPECT_TRUE(built.startsWith(QLatin1String("https://"))) << built.toStdString();
    for (const auto& c : cases) {
        qputenv("TARVELO_POS_API_BASE_URL", c.configured);
        const QString expected = c.used ? QString::fromLatin1(c.used) : built;
        EXPECT_EQ(ApiClient::defaultBaseUrl(), expected) << c.configured;
    }
    if (saved.isEmpty())
        qunsetenv("TARVELO_POS_API_BASE_URL");
    else
        qputenv("TARVELO_POS_API_BASE_URL", saved);
}
