#include "core/errors/secret_text.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <set>

namespace tpos::SecretText {

namespace {

std::mutex& rememberedSecretsLock() {
    static std::mutex lock;
    return lock;
}

// Longest first, so a secret that holds another is blanked whole.
struct LongestSecretFirst {
    bool operator()(const QString& a, const QString& b) const {
        return a.size() != b.size() ? a.size() > b.size() : a < b;
    }
};
using SecretSet = std::set<QString, LongestSecretFirst>;

// Each secret with the number of holders that remembered it.
std::map<QString, int>& rememberedSecrets() {
    static std::map<QString, int> secrets;
    return secrets;
}

// The pieces of a secret that are blanked: the whole, and the text after the bar of "<id>|<text>".
QStringList secretPieces(const QString& secret) {
    const QString trimmed = secret.trimmed();
    QStringList pieces;
    if (trimmed.size() >= shortestSecret) pieces << trimmed;
    const qsizetype bar = trimmed.indexOf(QLatin1Char('|'));
    if (bar >= 0 && trimmed.size() - bar - 1 >= shortestSecret) pieces << trimmed.mid(bar + 1);
    return pieces;
}

void rememberOne(SecretSet& secrets, const QString& secret) {
    if (secret.size() >= shortestSecret) secrets.insert(secret);
}

// The words of a key that make its value a secret: the key's last word, or the word before a last
// "confirmation", "confirm", "code" or "hash" ("password_confirmation", "pin_code", "pin_hash": a
// four-digit PIN is found from its hash in minutes). Words are split at "_", "-", ".", brackets
// and where lower case turns to upper case; numbers are not words. So "account_password",
// "accountPassword", "user[password]", "newPin" and "pwd" are secret keys, and "passenger",
// "pinned", "password_check" and "pin_locked_until" are not.
bool isSecretKeyName(const QString& encodedKey) {
    static const QSet<QString> secretWords = {
        QStringLiteral("password"), QStringLiteral("passwd"),   QStringLiteral("pwd"),
        QStringLiteral("pass"),     QStringLiteral("passcode"), QStringLiteral("passphrase"),
        QStringLiteral("pin"),
    };
    static const QSet<QString> trailingWords = {QStringLiteral("confirmation"), QStringLiteral("confirm"),
                                                QStringLiteral("code"), QStringLiteral("hash")};
    const QString key = QUrl::fromPercentEncoding(encodedKey.toLatin1());
    QStringList words;
    QString word;
    const auto endWord = [&] {
        const bool digitsOnly = std::all_of(word.cbegin(), word.cend(), [](QChar c) { return c.isDigit(); });
        if (!word.isEmpty() && !digitsOnly) words << word.toLower();
        word.clear();
    };
    for (qsizetype i = 0; i < key.size(); ++i) {
        const QChar c = key.at(i);
        if (!c.isLetterOrNumber()) {
            endWord();
            continue;
        }
        if (c.isUpper() && i > 0 && key.at(i - 1).isLower()) endWord();
        word += c;
    }
    endWord();
    while (words.size() > 1 && trailingWords.contains(words.last()))
        words.removeLast();
    return !words.isEmpty() && secretWords.contains(words.last());
}

// A key with the mark after it: quoted ("password", 'pin', \"pwd\" inside a quoted text, %22pass%22
// in a URL) or bare (password, user[password], user%5Bpassword%5D), then ":" or "=" (or their URL
// forms), with the blanks around the mark. Letters of a key may be written as %XX.
const QString secretKeyStart = QStringLiteral(R"re((?:[A-Za-z]|%(?:4[1-9A-F]|5[0-9A]|6[1-9A-F]|7[0-9A])))re");
const QString secretKeyChar =
    QStringLiteral(R"re((?:[A-Za-z0-9_.\-\[\]]|%(?:3[0-9]|4[1-9A-F]|5[0-9ABDF]|6[1-9A-F]|7[0-9A]|2[DE])))re");
const QString secretKeyMark = QStringLiteral(R"re((?:\s|%20)*(?::|=|%3A|%3D)(?:\s|%20)*)re");

const QRegularExpression& secretKeyPattern() {
    static const QRegularExpression pattern(
        QStringLiteral(R"re((?:(\\*["']|%22|%27)()re") + secretKeyStart + secretKeyChar +
            QStringLiteral(R"re(*)\1|(?<![A-Za-z0-9_.\-\[\]%])()re") + secretKeyStart + secretKeyChar +
            QStringLiteral("*))") + secretKeyMark,
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// What follows a separator ("&", ";", ",") when it begins the next field of a form or a list.
const QRegularExpression& nextFieldPattern() {
    static const QRegularExpression pattern(
        QStringLiteral(R"re((?:\s|%20)*(?:\\*["']|%22|%27)?)re") + secretKeyStart + secretKeyChar +
            QStringLiteral(R"re(*(?:\\*["']|%22|%27)?)re") + secretKeyMark,
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// Finds the values of secret keys in one text and blanks each to its end, as far as the text
// tells where that is: a quoted value to its closing quote (escaped quotes stay inside), every
// string of a list, a form value up to the "&" (";", ",") that begins the next field, anything
// else up to a blank, a bracket that closes one opened before the key, or the quote that ends
// the quoted text the key stands in.
class SecretValueScan {
public:
    explicit SecretValueScan(const QString& text) : _text(text) {}

    QString blanked() {
        QRegularExpressionMatchIterator keys = secretKeyPattern().globalMatch(_text);
        while (keys.hasNext()) {
            const QRegularExpressionMatch key = keys.next();
            if (key.capturedStart(0) < _resumeAt) continue;
            const QString name = key.capturedLength(2) > 0 ? key.captured(2) : key.captured(3);
            if (!isSecretKeyName(name)) continue;
            advanceContextTo(key.capturedStart(0));
            blankValueAt(key.capturedEnd(0));
        }
        if (_spans.isEmpty()) return _text;
        QString out;
        qsizetype from = 0;
        for (const auto& [start, end] : _spans) {
            out += QStringView(_text).mid(from, start - from);
            out += QLatin1String(redacted);
            from = end;
        }
        out += QStringView(_text).mid(from);
        return out;
    }

private:
    QChar at(qsizetype i) const { return i < _text.size() ? _text.at(i) : QChar(); }
    bool startsAt(qsizetype i, QLatin1String what) const {
        return QStringView(_text).mid(i).startsWith(what, Qt::CaseInsensitive);
    }
    void blank(qsizetype start, qsizetype end) {
        if (end > start && QStringView(_text).mid(start, end - start) != QLatin1String(redacted))
            _spans.append({start, end});
    }

    // Which brackets are open and which quoted text is open before `position`.
    void advanceContextTo(qsizetype position) {
        for (; _contextAt < position; ++_contextAt) {
            const QChar c = _text.at(_contextAt);
            if (c == QLatin1Char('"') && !escaped(_contextAt, 0))
                _inDouble = !_inDouble;
            else if (c == QLatin1Char('\'') && !_inDouble)
                _inSingle = !_inSingle;
            else if (c == QLatin1Char('('))
                ++_open[0];
            else if (c == QLatin1Char('['))
                ++_open[1];
            else if (c == QLatin1Char('{'))
                ++_open[2];
            else if (c == QLatin1Char(')'))
                _open[0] = std::max(0, _open[0] - 1);
            else if (c == QLatin1Char(']'))
                _open[1] = std::max(0, _open[1] - 1);
            else if (c == QLatin1Char('}'))
                _open[2] = std::max(0, _open[2] - 1);
        }
    }

    // The backslashes right before `i`, not looking back past `floor`.
    qsizetype backslashesBefore(qsizetype i, qsizetype floor) const {
        qsizetype count = 0;
        while (i - count - 1 >= floor && _text.at(i - count - 1) == QLatin1Char('\\'))
            ++count;
        return count;
    }
    bool escaped(qsizetype i, qsizetype floor) const { return backslashesBefore(i, floor) % 2 == 1; }

    // A quoted text at `from` (its quote after `level` backslashes when it sits inside a quoted text
    // itself): blanks its inside and returns where it ends, or none when no quote opens there.
    std::optional<qsizetype> blankQuotedAt(qsizetype from) {
        if (startsAt(from, QLatin1String("%22")) || startsAt(from, QLatin1String("%27"))) {
            const QString quote = _text.mid(from, 3);
            qsizetype close = from + 3;
            while ((close = _text.indexOf(quote, close, Qt::CaseInsensitive)) >= 0 &&
                   startsAt(close - 3, QLatin1String("%5C")))
                close += 3;
            const qsizetype end = close < 0 ? _text.size() : close;
            blank(from + 3, end);
            return close < 0 ? _text.size() : close + 3;
        }
        qsizetype level = 0;
        while (at(from + level) == QLatin1Char('\\'))
            ++level;
        const QChar quote = at(from + level);
        if (quote != QLatin1Char('"') && quote != QLatin1Char('\'')) return std::nullopt;
        const qsizetype inside = from + level + 1;
        for (qsizetype i = inside; i < _text.size(); ++i) {
            if (_text.at(i) != quote) continue;
            const qsizetype before = backslashesBefore(i, inside);
            if (level == 0 ? before % 2 == 0 : before == level) {
                blank(inside, i - level);
                return i + 1;
            }
        }
        blank(inside, _text.size());
        return _text.size();
    }

    void blankValueAt(qsizetype from) {
        _resumeAt = from;
        if (startsAt(from, QLatin1String(redacted))) {
            _resumeAt = from + qsizetype(strlen(redacted));
        } else if (const std::optional<qsizetype> end = blankQuotedAt(from)) {
            _resumeAt = *end;
        } else if (at(from) == QLatin1Char('[')) {
            _resumeAt = blankListAt(from);
        } else if (at(from) != QLatin1Char('{')) {
            _resumeAt = blankBareAt(from);
        }
    }

    // Every element of a list: quoted ones inside their quotes, others as they stand.
    qsizetype blankListAt(qsizetype from) {
        qsizetype i = from + 1;
        const auto skipBlanks = [&] {
            while (i < _text.size() && _text.at(i).isSpace())
                ++i;
        };
        while (true) {
            skipBlanks();
            if (i >= _text.size() || at(i) == QLatin1Char(']')) break;
            if (const std::optional<qsizetype> end = blankQuotedAt(i)) {
                i = *end;
            } else if (at(i) == QLatin1Char('[') || at(i) == QLatin1Char('{')) {
                break;
            } else {
                const qsizetype start = i;
                while (i < _text.size() && at(i) != QLatin1Char(',') && at(i) != QLatin1Char(']'))
                    ++i;
                qsizetype end = i;
                while (end > start && _text.at(end - 1).isSpace())
                    --end;
                blank(start, end);
            }
            skipBlanks();
            if (at(i) != QLatin1Char(',')) break;
            ++i;
        }
        return i;
    }

    bool nextFieldAt(qsizetype i) const {
        return nextFieldPattern()
            .match(_text, i, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption)
            .hasMatch();
    }

    qsizetype blankBareAt(qsizetype from) {
        static const QString openers = QStringLiteral("([{");
        static const QString closers = QStringLiteral(")]}");
        int inside[3] = {0, 0, 0}; // brackets opened within the value
        qsizetype i = from;
        for (; i < _text.size(); ++i) {
            const QChar c = _text.at(i);
            if (c.isSpace()) break;
            if ((c == QLatin1Char('"') && _inDouble) || (c == QLatin1Char('\'') && _inSingle)) break;
            if ((c == QLatin1Char('&') || c == QLatin1Char(';') || c == QLatin1Char(',')) &&
                nextFieldAt(i + 1))
                break;
            if (startsAt(i, QLatin1String("%26")) && nextFieldAt(i + 3)) break;
            if (const qsizetype kind = openers.indexOf(c); kind >= 0) ++inside[kind];
            if (const qsizetype kind = closers.indexOf(c); kind >= 0) {
                if (inside[kind] > 0) {
                    --inside[kind];
                } else if (_open[kind] > 0) {
                    break;
                }
            }
        }
        qsizetype end = i;
        // The backslash of an escaped quote that closes the quoted text around the key.
        if (at(i) == QLatin1Char('"') || at(i) == QLatin1Char('\'')) end -= backslashesBefore(i, from);
        blank(from, end);
        return i;
    }

    const QString& _text;
    QList<std::pair<qsizetype, qsizetype>> _spans; // in order, never overlapping
    qsizetype _resumeAt = 0;
    qsizetype _contextAt = 0;
    int _open[3] = {0, 0, 0}; // "(", "[", "{" open before the current key
    bool _inDouble = false;
    bool _inSingle = false;
};

QString redactOne(QString text, const SecretSet& secrets) {
    for (const QString& secret : secrets)
        text.replace(secret, QLatin1String(redacted));
    // Case-insensitive: servers and proxies echo "bearer" and "BEARER" too.
    static const QRegularExpression bearer(QStringLiteral("(Bearer)(\\s+)\\S+"),
                                           QRegularExpression::CaseInsensitiveOption);
    text.replace(bearer, QStringLiteral("\\1\\2[REDACTED]"));
    return SecretValueScan(text).blanked();
}

SecretSet secretsWith(const QStringList& alsoSecret) {
    SecretSet secrets;
    {
        const std::lock_guard<std::mutex> hold(rememberedSecretsLock());
        for (const auto& [secret, holders] : rememberedSecrets())
            secrets.insert(secret);
    }
    for (const QString& secret : alsoSecret)
        rememberOne(secrets, secret);
    return secrets;
}

void redactJsonTexts(Json& value, const SecretSet& secrets) {
    if (value.is_string()) {
        value = redactOne(QString::fromStdString(value.get<std::string>()), secrets).toStdString();
    } else if (value.is_object() || value.is_array()) {
        for (Json& member : value)
            redactJsonTexts(member, secrets);
    }
}

} // namespace

void remember(const QString& secret) {
    const std::lock_guard<std::mutex> hold(rememberedSecretsLock());
    for (const QString& piece : secretPieces(secret))
        ++rememberedSecrets()[piece];
}

void forget(const QString& secret) {
    const std::lock_guard<std::mutex> hold(rememberedSecretsLock());
    for (const QString& piece : secretPieces(secret)) {
        const auto found = rememberedSecrets().find(piece);
        if (found != rememberedSecrets().end() && --found->second <= 0) rememberedSecrets().erase(found);
    }
}

QString redact(const QString& text, const QStringList& alsoSecret) {
    return redactOne(text, secretsWith(alsoSecret));
}

Json redactJson(const Json& value, const QStringList& alsoSecret) {
    Json copy = value;
    redactJsonTexts(copy, secretsWith(alsoSecret));
    return copy;
}

} // namespace tpos::SecretText
