#include "core/errors/secret_text.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace tpos;

namespace {

// Hostile echoes of 100,000 characters: a server or a proxy may send back anything, and every
// error text is blanked once per layer (the exception, the log line, the stored error).
QString secretEcho(int form, int length) {
    QString text;
    text.reserve(length + 16);
    const auto repeat = [&](const QString& piece) {
        while (text.size() < length)
            text += piece;
        text.truncate(length);
    };
    switch (form) {
    case 0: repeat(QStringLiteral("\\")); break; // a run of backslashes
    case 1:
        text = QStringLiteral("password=");
        repeat(QStringLiteral("a&"));
        break;                                                   // one form value
    case 2: repeat(QStringLiteral("password=a&")); break;        // a form of secret fields
    case 3: repeat(QStringLiteral("{\"pin\":\"1234\",")); break; // quoted keys and values
    case 4: repeat(QStringLiteral("\\\"")); break;               // escaped quotes
    case 5: repeat(QStringLiteral("a")); break;                  // one long word
    case 6: repeat(QStringLiteral("bearer ")); break;            // tokens
    case 7: repeat(QStringLiteral("%22pass")); break;            // URL quotes, never closed
    case 8:
        text = QStringLiteral("password "); // a key, then blanks
        repeat(QStringLiteral(" "));
        break;
    case 9: repeat(QStringLiteral("[(password=x;")); break;          // brackets and separators
    case 10: repeat(QStringLiteral("[a")); break;                    // a dump's brackets, never closed
    case 11: repeat(QStringLiteral("<password type=")); break;       // elements whose tags never close
    case 12: repeat(QStringLiteral("\"new password ")); break;       // quoted keys with blanks, never closed
    case 13: repeat(QStringLiteral("\\\\\\\\u0070")); break;         // escapes after four backslashes
    case 14: repeat(QStringLiteral("Authorization: Basic ")); break; // schemes without credentials
    case 15: repeat(QStringLiteral("pin: word ")); break;            // a key before words
    default: repeat(QString::fromUtf8("٩٧٨٦ ")); break;              // the sent PIN in Arabic-Indic digits
    }
    return text;
}

} // namespace

// One echo of 100,000 characters blanked; the argument picks its form (see secretEcho).
static void BM_SecretTextRedact(benchmark::State& state) {
    const QString echo = secretEcho(static_cast<int>(state.range(0)), 100'000);
    const QStringList sent = {QStringLiteral("Tarvelo-Demo-2026"), QStringLiteral("9786")};
    for (auto _ : state) {
        QString blanked = SecretText::redact(echo, sent);
        benchmark::DoNotOptimize(blanked);
    }
    state.SetBytesProcessed(state.iterations() * echo.size() * 2);
}
BENCHMARK(BM_SecretTextRedact)->DenseRange(0, 16)->Unit(benchmark::kMillisecond);
