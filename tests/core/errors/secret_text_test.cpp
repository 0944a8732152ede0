#include "core/errors/secret_text.h"

#include <gtest/gtest.h>
#include <optional>

using namespace tpos;

TEST(SecretText, BlanksKnownSecretsAndTheValuesOfBearerAndPasswordKeys) {
    const SecretText::Held token(QStringLiteral("77|rememberedTokenText"));
    const SecretText::Held tooShort(QStringLiteral("abc")); // not to be told from ordinary text
    const struct {
        const char* text;
        const char* redacted;
    } cases[] = {
        {"echo 77|rememberedTokenText", "echo [REDACTED]"},
        {"echo rememberedTokenText alone", "echo [REDACTED] alone"},
        {"abc stays", "abc stays"},
        {"bearer x.y.z and BEARER\tq", "bearer [REDACTED] and BEARER\t[REDACTED]"},
        {"login?phone=1&password=p%40ss&x=1", "login?phone=1&password=[REDACTED]&x=1"},
        {R"({"account_password": "s3cret", "name": "Ahmad"})",
         R"({"account_password": "[REDACTED]", "name": "Ahmad"})"},
        {"password_check failed", "password_check failed"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SecretText::redact(QString::fromUtf8(c.text)).toStdString(), c.redacted) << c.text;

    EXPECT_EQ(SecretText::redact(QStringLiteral("said Shop-Pass-1 twice: Shop-Pass-1"),
                                 {QStringLiteral("Shop-Pass-1")}),
              QStringLiteral("said [REDACTED] twice: [REDACTED]"));
    const Json reply =
        Json::parse(R"({"message":"Shop-Pass-1 is wrong","errors":{"password":["Shop-Pass-1"]}})");
    EXPECT_EQ(SecretText::redactJson(reply, {QStringLiteral("Shop-Pass-1")}),
              Json::parse(R"({"message":"[REDACTED] is wrong","errors":{"password":["[REDACTED]"]}})"));
}

// Echoes of a password or a PIN that is not in memory (a server's reply to another request, a
// proxy's page): the value of every secret key is blanked to its end, as far as the text tells
// where that is, and keys that merely begin like one are left alone.
TEST(SecretText, BlanksTheWholeValueOfEverySecretKey) {
    const struct {
        const char* text;
        const char* redacted;
    } cases[] = {
        // Form and query values run to the "&" (";", ",") that begins the next field.
        {"password=Tarvelo&Demo2026", "password=[REDACTED]"},
        {"password=Tarvelo&Demo2026&phone=1", "password=[REDACTED]&phone=1"},
        {"user[password]=a;b&remember=1", "user[password]=[REDACTED]&remember=1"},
        {"user%5Bpassword%5D=abc%26def&x=1", "user%5Bpassword%5D=[REDACTED]&x=1"},
        {"pass%77ord=abc&x=1", "pass%77ord=[REDACTED]&x=1"},
        {"{phone=1, password=a,b, x=2}", "{phone=1, password=[REDACTED], x=2}"},
        {"refused (password=Demo(2026)) twice", "refused (password=[REDACTED]) twice"},
        // Quoted values run to their closing quote; escaped quotes stay inside.
        {R"({"password":"Tarvelo,Demo2026"})", R"({"password":"[REDACTED]"})"},
        {R"({"password":"a\"b c","name":"x"})", R"({"password":"[REDACTED]","name":"x"})"},
        {R"({"password":"a\\","name":"x"})", R"({"password":"[REDACTED]","name":"x"})"},
        {R"({'password': 'it\'s mine'})", R"({'password': '[REDACTED]'})"},
        {R"({"password":"cut at five hund)", R"({"password":"[REDACTED])"},
        {R"({"body":"{\"password\":\"a\\\"b\"}"})", R"({"body":"{\"password\":\"[REDACTED]\"}"})"},
        {R"({"message":"login password=Demo2026"})", R"({"message":"login password=[REDACTED]"})"},
        {"q=%7B%22password%22%3A%22Demo%2C2026%22%7D", "q=%7B%22password%22%3A%22[REDACTED]%22%7D"},
        // Every string of a list.
        {R"({"password":["Tarvelo","Demo 2026"]})", R"({"password":["[REDACTED]","[REDACTED]"]})"},
        {R"({"pin": [9786, 1234]})", R"({"pin": [[REDACTED], [REDACTED]]})"},
        // The other spellings of the key, and PINs.
        {"pwd=abc123 sent", "pwd=[REDACTED] sent"},
        {"passwd: abc123", "passwd: [REDACTED]"},
        {R"({"pass":"abc"})", R"({"pass":"[REDACTED]"})"},
        {R"({"accountPassword":"abc","password_confirmation":"abc"})",
         R"({"accountPassword":"[REDACTED]","password_confirmation":"[REDACTED]"})"},
        {R"({"pin":"9786"})", R"({"pin":"[REDACTED]"})"},
        {R"({"pin":9786,"x":1})", R"({"pin":[REDACTED],"x":1})"},
        {"employee_pin=9786", "employee_pin=[REDACTED]"},
        {R"({"newPin": "1234", "pin_code": "5678", "pin_hash": "$2a$10$abc"})",
         R"({"newPin": "[REDACTED]", "pin_code": "[REDACTED]", "pin_hash": "[REDACTED]"})"},
        // Not secret keys.
        {"passenger=3 pinned=true pin_locked_until=10 spin=2",
         "passenger=3 pinned=true pin_locked_until=10 spin=2"},
        {R"({"passport":"K123","pinned":"yes"})", R"({"passport":"K123","pinned":"yes"})"},
        // Already blanked: blanked again the same.
        {"password=[REDACTED]&x=1", "password=[REDACTED]&x=1"},
        {R"({"password":"[REDACTED]"})", R"({"password":"[REDACTED]"})"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SecretText::redact(QString::fromUtf8(c.text)).toStdString(), c.redacted) << c.text;
}

// A key names a secret whatever its case, its numbering and the separators between its words
// (snake, kebab, camel, dotted, bracketed), also where a word of it is split ("passWord") or a
// qualifier follows it ("pinNumber"); a key that only begins or ends like one names none.
TEST(SecretText, SecretKeysInEverySpelling) {
    const struct {
        const char* key;
        bool secret;
    } cases[] = {
        {"password", true},
        {"passWord", true},
        {"PassWord", true},
        {"PASSWORD", true},
        {"Password", true},
        {"password1", true},
        {"password_2", true},
        {"new_password1", true},
        {"new_password2", true},
        {"newPassword2", true},
        {"NEW_PASSWORD_1", true},
        {"new-password", true},
        {"New-Pass-Word", true},
        {"pass_word", true},
        {"account.password", true},
        {"user[password]", true},
        {"passwordConfirmation", true},
        {"PASSWORD_CONFIRMATION", true},
        {"pwd", true},
        {"Passwd", true},
        {"passcode", true},
        {"passPhrase", true},
        {"pin", true},
        {"PIN", true},
        {"Pin2", true},
        {"pinNumber", true},
        {"PinNumber", true},
        {"pin-number", true},
        {"pin_number_hash", true},
        {"newPIN", true},
        {"PINCode", true},
        {"employee_pin", true},
        {"staffPin1", true},
        {"new password", true},
        {"pass\\u0077ord", true},
        {"token", true},
        {"access_token", true},
        {"refreshToken", true},
        {"device-token", true},
        {"api_key", true},
        {"X-Api-Key", true},
        {"APIKEY", true},
        {"client_secret", true},
        {"Authorization", true},
        {"passenger", false},
        {"passport", false},
        {"pinned", false},
        {"spin", false},
        {"spinNumber", false},
        {"pin_locked_until", false},
        {"pinAttempts", false},
        {"password_check", false},
        {"passwordHint", false},
        {"bypass", false},
        {"phone_number", false},
        {"compass", false},
        {"token_id", false},
        {"tokenType", false},
        {"key", false},
        {"hotkey", false},
        {"secretary", false},
    };
    for (const auto& c : cases) {
        const QString key = QString::fromLatin1(c.key);
        EXPECT_EQ(SecretText::isSecretKey(key), c.secret) << c.key;
        // The same reading in every form an echo writes the key in.
        for (const QString& form :
             {key + QStringLiteral("=Tarvelo-2026&x=1"),
              QStringLiteral("{\"") + key + QStringLiteral("\": \"Tarvelo-2026\"}"),
              QStringLiteral("{'") + key + QStringLiteral("': 9786}"),
              QStringLiteral("{\\\"") + key + QStringLiteral("\\\":\\\"Tarvelo-2026\\\"}")}) {
            const QString redacted = SecretText::redact(form);
            EXPECT_EQ(redacted.contains(QLatin1String("Tarvelo-2026")) ||
                          redacted.contains(QLatin1String("9786")),
                      !c.secret)
                << form.toStdString() << " -> " << redacted.toStdString();
        }
    }
}

// What a request sent under a secret key, at any depth, text or number, is a secret of its reply:
// a refusal that repeats it in words ("PIN 9786 is not valid") keeps none of it.
TEST(SecretText, TheSecretsARequestSent) {
    const Json body = Json::parse(R"({"staff_id": 5, "pin": "9786", "phone": "+96550001234",
        "employee": {"newPin": 4321, "name": "Sara"}, "resets": [{"new_password1": "Kuwait-1"}],
        "account_password": "Shop-Pass-1", "pinned": "yes", "pin_attempts": 3})");
    QStringList sent = SecretText::sentIn(body);
    sent.sort();
    EXPECT_EQ(sent, (QStringList{"4321", "9786", "Kuwait-1", "Shop-Pass-1"}));
    EXPECT_TRUE(SecretText::sentIn(Json::array({1, 2})).isEmpty());
    EXPECT_EQ(SecretText::redact(QStringLiteral("PIN 9786 is not valid; 4321 neither"), sent),
              QStringLiteral("PIN [REDACTED] is not valid; [REDACTED] neither"));
}

// A PIN sent is blanked where the reply repeats it as a number, not where its four digits are part
// of another number: a refused staff record still names the phone, the id or the amount it was
// refused for. A secret with other characters is blanked wherever it stands.
TEST(SecretText, ASentPinIsBlankedAsANumberOfItsOwn) {
    const struct {
        const char* text;
        const char* redacted;
    } cases[] = {
        {"PIN 1234 is not valid", "PIN [REDACTED] is not valid"},
        {"1234", "[REDACTED]"},
        {"(1234).", "([REDACTED])."},
        {"code1234x", "code[REDACTED]x"},
        {"The phone +96550001234 is already taken", "The phone +96550001234 is already taken"},
        {"staff 12345 and 51234 exist", "staff 12345 and 51234 exist"},
        {"1234 then 112345, then 1234", "[REDACTED] then 112345, then [REDACTED]"},
        {"Shop-Pass-12 and Shop-Pass-1", "[REDACTED]2 and [REDACTED]"},
    };
    const QStringList sent = {QStringLiteral("1234"), QStringLiteral("Shop-Pass-1")};
    for (const auto& c : cases)
        EXPECT_EQ(SecretText::redact(QString::fromUtf8(c.text), sent).toStdString(), c.redacted) << c.text;
}

// The shapes an echo takes besides "key=value" and JSON: a PIN a server words in Arabic-Indic or
// Persian digits (the terminal asks for Arabic answers), PHP and Ruby dumps, XML, JSON keys written
// with a blank or an escape, tokens and keys of every kind, and the other Authorization schemes. A
// token under its key is blanked whoever holds it, not only while it is the session's own.
TEST(SecretText, EchoesInEveryShapeAreBlanked) {
    const QStringList sent = {QStringLiteral("9786"), QString::fromUtf8("٤٣٢١")};
    const struct {
        const char* text;
        const char* redacted;
    } cases[] = {
        // A sent PIN in other digits, either way round.
        {"الرمز ٩٧٨٦ غير صحيح", "الرمز [REDACTED] غير صحيح"},
        {"PIN ۹۷۸۶", "PIN [REDACTED]"},
        {"PIN ٩٧86 (mixed)", "PIN [REDACTED] (mixed)"},
        {"PIN 4321 refused", "PIN [REDACTED] refused"},
        // "=>" is a mark: the value after it is blanked, the ">" kept.
        {"'password' => 'secret'", "'password' => '[REDACTED]'"},
        {R"({"password"=>"secret", "name"=>"Sara"})", R"({"password"=>"[REDACTED]", "name"=>"Sara"})"},
        {R"(["password"] => secret)", R"(["password"] => [REDACTED])"},
        {"array(2) {\n  [\"password\"]=>\n  string(6) \"secret\"\n  [\"name\"]=>\n  string(4) \"Sara\"\n}",
         "array(2) {\n  [\"password\"]=>\n  string(6) \"[REDACTED]\"\n  [\"name\"]=>\n  string(4) "
         "\"Sara\"\n}"},
        {"Array\n(\n    [password] => secret\n    [name] => Sara\n)",
         "Array\n(\n    [password] => [REDACTED]\n    [name] => Sara\n)"},
        {"(['pin'] => 1357)", "(['pin'] => [REDACTED])"},
        // XML elements.
        {"<password>secret</password>", "<password>[REDACTED]</password>"},
        {"<user><new_password>a b&amp;c</new_password><name>Sara</name></user>",
         "<user><new_password>[REDACTED]</new_password><name>Sara</name></user>"},
        {R"(<Pin type="int">1357</Pin>)", R"(<Pin type="int">[REDACTED]</Pin>)"},
        // JSON keys with a blank or written with escapes.
        {R"({"new password": "secret", "name": "Sara"})",
         R"({"new password": "[REDACTED]", "name": "Sara"})"},
        {R"({"pass\u0077ord": "secret"})", R"({"pass\u0077ord": "[REDACTED]"})"},
        {R"({"\u0050IN":1357})", R"({"\u0050IN":[REDACTED]})"},
        {R"({"message":"refused\npassword=abc123"})", R"({"message":"refused\npassword=[REDACTED]"})"},
        {R"({"body":"{\"pass\\u0077ord\":\"secret\"}"})",
         R"({"body":"{\"pass\\u0077ord\":\"[REDACTED]\"}"})"},
        // Tokens, keys and client secrets, whoever's they are.
        {R"({"token": "old-session-7f3a"})", R"({"token": "[REDACTED]"})"},
        {"Invalid token: 55|f00dCafe", "Invalid token: [REDACTED]"},
        {"access_token=at-5c1e&x=1", "access_token=[REDACTED]&x=1"},
        {R"({"refresh_token":"rt-2b9f","expires_in":3600})",
         R"({"refresh_token":"[REDACTED]","expires_in":3600})"},
        {R"({"device_token": "devtok-77aa"})", R"({"device_token": "[REDACTED]"})"},
        {"api_key: ak_live_1 refused", "api_key: [REDACTED] refused"},
        {"X-Api-Key: ak_live_1 refused", "X-Api-Key: [REDACTED] refused"},
        {R"({"apiKey":"ak_live_1"})", R"({"apiKey":"[REDACTED]"})"},
        {"client_secret=cs-9e8d&grant_type=client_credentials",
         "client_secret=[REDACTED]&grant_type=client_credentials"},
        // Authorization in every scheme: the scheme stays, what follows it goes.
        {"Authorization: Basic dXNlcjpwYXNz refused", "Authorization: Basic [REDACTED] refused"},
        {"authorization: Token 9f8e7d6c", "authorization: Token [REDACTED]"},
        {R"({"Authorization": "Token 9f8e7d6c"})", R"({"Authorization": "Token [REDACTED]"})"},
        {"Proxy-Authorization: Basic dXNlcjpwYXNz", "Proxy-Authorization: Basic [REDACTED]"},
        {"Authorization: 9f8e7d6c", "Authorization: [REDACTED]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SecretText::redact(QString::fromUtf8(c.text), sent).toStdString(), c.redacted) << c.text;
}

// What must stay readable beside those shapes: ids and kinds of tokens, numbers that hold the PIN's
// digits in another script, ordinary words after "Token" or "Basic", other keys in every shape.
TEST(SecretText, WhatOnlyLooksLikeASecretStays) {
    const QStringList sent = {QStringLiteral("9786")};
    const char* const kept[] = {
        "api.auth_trace.request request_id=r-1 has_auth=true token_id=15",
        R"({"token_id": 15, "token_type": "Bearer", "tokenExpiresAt": "2026-12-17"})",
        "Token expired; Basic plan; secretary=Mona; key=sale-77; idempotency_key: k-1",
        "الطلب ٩٧٨٦١ والهاتف ٩٦٥٥٠٠٠٩٧٨٦",
        "<name>Sara</name> [name] => Sara ['phone'] => 5000 \"total\" => 1250",
        R"({"pass\u0070ort": "K123", "new name": "Sara"})",
        "Authorization: Bearer [REDACTED] refused",
        // A field's refusal and a log line in words, after "key: ".
        "pin: The PIN must be 4 digits.",
        "pin: الرمز يجب أن يكون ٤ أرقام",
        "Failed to register POS push token: تعذر الاتصال بالخادم",
    };
    for (const char* text : kept)
        EXPECT_EQ(SecretText::redact(QString::fromUtf8(text), sent).toStdString(), text);
}

// Hostile echoes: whatever the text, every secret key's value is blanked and nothing else lost.
TEST(SecretText, LongEchoesAreBlankedWhole) {
    const QString backslashes(100'000, QLatin1Char('\\'));
    EXPECT_EQ(SecretText::redact(backslashes), backslashes);
    QString form = QStringLiteral("password=");
    for (int i = 0; i < 50'000; ++i)
        form += QStringLiteral("a&");
    EXPECT_EQ(SecretText::redact(form), QStringLiteral("password=[REDACTED]"));
    const QString quoted = QStringLiteral("{\"password\":\"") + QString(100'000, QLatin1Char('x'));
    EXPECT_EQ(SecretText::redact(quoted), QStringLiteral("{\"password\":\"[REDACTED]"));
    QString keys;
    for (int i = 0; i < 10'000; ++i)
        keys += QStringLiteral("pin=12345 ");
    EXPECT_EQ(SecretText::redact(keys).count(QLatin1String("pin=[REDACTED] ")), 10'000);
}

TEST(SecretText, ASecretIsKnownWhileAnyoneHoldsIt) {
    const QString text = QStringLiteral("echo shared-secret-1");
    std::optional<SecretText::Held> first(std::in_place, QStringLiteral("shared-secret-1"));
    { const SecretText::Held second(QStringLiteral("shared-secret-1")); }
    EXPECT_EQ(SecretText::redact(text), QStringLiteral("echo [REDACTED]")) << "the first holder still has it";
    first.reset();
    EXPECT_EQ(SecretText::redact(text), text);
}
