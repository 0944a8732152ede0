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

TEST(SecretText, ASecretIsKnownWhileAnyoneHoldsIt) {
    const QString text = QStringLiteral("echo shared-secret-1");
    std::optional<SecretText::Held> first(std::in_place, QStringLiteral("shared-secret-1"));
    { const SecretText::Held second(QStringLiteral("shared-secret-1")); }
    EXPECT_EQ(SecretText::redact(text), QStringLiteral("echo [REDACTED]")) << "the first holder still has it";
    first.reset();
    EXPECT_EQ(SecretText::redact(text), text);
}
