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
