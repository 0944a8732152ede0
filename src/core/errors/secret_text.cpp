#include "core/errors/secret_text.h"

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

bool isKeyLetter(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

bool isPlainDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// A character a key may hold after its first letter.
bool isKeyChar(QChar c) {
    return isKeyLetter(c) || isPlainDigit(c) || c == QLatin1Char('_') || c == QLatin1Char('.') ||
           c == QLatin1Char('-') || c == QLatin1Char('[') || c == QLatin1Char(']');
}

bool isQuote(QChar c) {
    return c == QLatin1Char('"') || c == QLatin1Char('\'');
}

int hexValueOf(QChar c) {
    if (isPlainDigit(c)) return c.unicode() - '0';
    const QChar lower = c.toLower();
    if (lower >= QLatin1Char('a') && lower <= QLatin1Char('f')) return lower.unicode() - 'a' + 10;
    return -1;
}

// The words of a key that make its value a secret: a secret word at the end of the key, possibly
// written as two words ("pass" and "word"), and possibly followed by "confirmation", "confirm",
// "code", "hash" or "number" ("password_confirmation", "pin_code", "pinNumber", "pin_hash": a
// four-digit PIN is found from its hash in minutes). Words are split at every character that is
// not a letter or a digit, where lower case turns to upper case, before the last capital of a run
// of capitals followed by lower case ("PINCode"), and between letters and digits; numbers are not
// words. So "account_password", "passWord", "new_password2", "user[password]", "newPin" and "pwd"
// are secret keys, and "passenger", "pinned", "spin", "password_check" and "pin_locked_until" are
// not.
bool isSecretKeyName(const QString& encodedKey) {
    static const QSet<QString> secretWords = {
        QStringLiteral("password"), QStringLiteral("passwd"),   QStringLiteral("pwd"),
        QStringLiteral("pass"),     QStringLiteral("passcode"), QStringLiteral("passphrase"),
        QStringLiteral("pin"),
    };
    static const QSet<QString> trailingWords = {QStringLiteral("confirmation"), QStringLiteral("confirm"),
                                                QStringLiteral("code"), QStringLiteral("hash"),
                                                QStringLiteral("number")};
    const QString key = QUrl::fromPercentEncoding(encodedKey.toLatin1());
    QStringList words;
    QString word;
    const auto endWord = [&] {
        if (!word.isEmpty() && !word.front().isDigit()) words << word.toLower();
        word.clear();
    };
    for (qsizetype i = 0; i < key.size(); ++i) {
        const QChar c = key.at(i);
        if (!c.isLetterOrNumber()) {
            endWord();
            continue;
        }
        if (!word.isEmpty()) {
            const QChar before = key.at(i - 1);
            const bool nextIsLower = i + 1 < key.size() && key.at(i + 1).isLower();
            if ((before.isLower() && c.isUpper()) || (before.isUpper() && c.isUpper() && nextIsLower) ||
                before.isDigit() != c.isDigit())
                endWord();
        }
        word += c;
    }
    endWord();
    while (words.size() > 1 && trailingWords.contains(words.last()))
        words.removeLast();
    if (words.isEmpty()) return false;
    if (secretWords.contains(words.last())) return true;
    return words.size() > 1 && secretWords.contains(words.at(words.size() - 2) + words.last());
}

// Where a key was found: its name as written and where its mark (":", "=") ends.
struct SecretKeyAt {
    qsizetype start = 0; // the first character of the key, its quote included
    QString name;
    qsizetype valueStart = 0;
};

// Finds the values of secret keys in one text and blanks each to its end, as far as the text
// tells where that is: a quoted value to its closing quote (escaped quotes stay inside), every
// string of a list, a form value up to the "&" (";", ",") that begins the next field, anything
// else up to a blank, a bracket that closes one opened before the key, or the quote that ends
// the quoted text the key stands in.
//
// A key is quoted ("password", 'pin', \"pwd\" inside a quoted text, %22pass%22 in a URL) or bare
// (password, user[password], user%5Bpassword%5D, not right after another key's character or a
// "%"), then ":" or "=" (or their URL forms), with the blanks around the mark. Letters of a key may
// be written as %XX. The text is read once from its start: every character is looked at a bounded
// number of times, so an echo of any length is blanked in time in proportion to it.
class SecretValueScan {
public:
    explicit SecretValueScan(const QString& text) : _text(text) {}

    QString blanked() {
        qsizetype i = 0;
        while (i < _text.size()) {
            const std::optional<SecretKeyAt> key = keyAt(i);
            if (!key) {
                ++i;
                continue;
            }
            if (isSecretKeyName(key->name)) {
                advanceContextTo(key->start);
                blankValueAt(key->valueStart);
                i = std::max(key->valueStart, _resumeAt);
            } else {
                i = key->valueStart;
            }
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

    // The character a "%XX" at `i` stands for, or a null character.
    QChar escapedAt(qsizetype i) const {
        if (at(i) != QLatin1Char('%') || i + 2 >= _text.size()) return QChar();
        const int high = hexValueOf(_text.at(i + 1));
        const int low = hexValueOf(_text.at(i + 2));
        return high < 0 || low < 0 ? QChar() : QChar(high * 16 + low);
    }
    // How many characters the letter (`first`) or key character at `i` takes: 1 written plainly, 3
    // as %XX; 0 when there is none.
    qsizetype keyCharAt(qsizetype i, bool first) const {
        const auto fits = [first](QChar c) { return first ? isKeyLetter(c) : isKeyChar(c); };
        if (i < _text.size() && fits(_text.at(i))) return 1;
        const QChar escaped = escapedAt(i);
        return !escaped.isNull() && fits(escaped) ? 3 : 0;
    }
    // Where a key's name that starts at `i` ends; `i` itself when none starts there.
    qsizetype nameEndFrom(qsizetype i) const {
        qsizetype step = keyCharAt(i, true);
        if (step == 0) return i;
        i += step;
        while ((step = keyCharAt(i, false)) > 0)
            i += step;
        return i;
    }
    qsizetype blanksFrom(qsizetype i) const {
        while (i < _text.size()) {
            if (_text.at(i).isSpace())
                ++i;
            else if (startsAt(i, QLatin1String("%20")))
                i += 3;
            else
                break;
        }
        return i;
    }
    // Where the mark after a key ends (its blanks included), or none when no mark follows `i`.
    std::optional<qsizetype> markEndFrom(qsizetype i) const {
        i = blanksFrom(i);
        if (at(i) == QLatin1Char(':') || at(i) == QLatin1Char('='))
            ++i;
        else if (startsAt(i, QLatin1String("%3A")) || startsAt(i, QLatin1String("%3D")))
            i += 3;
        else
            return std::nullopt;
        return blanksFrom(i);
    }
    bool isUrlQuote(qsizetype i) const {
        return startsAt(i, QLatin1String("%22")) || startsAt(i, QLatin1String("%27"));
    }
    // Where a quote that closes a quoted key ends: backslashes and a quote, or %22 / %27; none
    // when no quote is there.
    std::optional<qsizetype> anyQuoteEndFrom(qsizetype i) const {
        if (isUrlQuote(i)) return i + 3;
        qsizetype j = i;
        while (at(j) == QLatin1Char('\\'))
            ++j;
        if (isQuote(at(j))) return j + 1;
        return std::nullopt;
    }

    // The key whose quote or first letter is at `i`, with its mark; none when none is there.
    std::optional<SecretKeyAt> keyAt(qsizetype i) const {
        const QChar c = _text.at(i);
        if (isQuote(c)) {
            // A quote after backslashes closes after as many: the key of a quoted text inside a
            // quoted text (\"pwd\"), or of one inside that (\\\"pwd\\\").
            const qsizetype nameEnd = nameEndFrom(i + 1);
            if (nameEnd == i + 1) return std::nullopt;
            qsizetype closing = nameEnd;
            while (at(closing) == QLatin1Char('\\'))
                ++closing;
            const qsizetype level = closing - nameEnd;
            if (at(closing) != c || backslashesBefore(i, i - level) < level) return std::nullopt;
            const std::optional<qsizetype> mark = markEndFrom(closing + 1);
            if (!mark) return std::nullopt;
            return SecretKeyAt{i - level, _text.mid(i + 1, nameEnd - i - 1), *mark};
        }
        if (c == QLatin1Char('%') && isUrlQuote(i)) {
            const qsizetype nameEnd = nameEndFrom(i + 3);
            if (nameEnd == i + 3 || QStringView(_text)
                                            .mid(nameEnd, 3)
                                            .compare(QStringView(_text).mid(i, 3), Qt::CaseInsensitive) != 0)
                return std::nullopt;
            const std::optional<qsizetype> mark = markEndFrom(nameEnd + 3);
            if (!mark) return std::nullopt;
            return SecretKeyAt{i, _text.mid(i + 3, nameEnd - i - 3), *mark};
        }
        if (i > 0 && (isKeyChar(_text.at(i - 1)) || _text.at(i - 1) == QLatin1Char('%'))) return std::nullopt;
        const qsizetype nameEnd = nameEndFrom(i);
        if (nameEnd == i) return std::nullopt;
        const std::optional<qsizetype> mark = markEndFrom(nameEnd);
        if (!mark) return std::nullopt;
        return SecretKeyAt{i, _text.mid(i, nameEnd - i), *mark};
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
        while (i - count - 1 >= floor && i - count - 1 >= 0 && _text.at(i - count - 1) == QLatin1Char('\\'))
            ++count;
        return count;
    }
    bool escaped(qsizetype i, qsizetype floor) const { return backslashesBefore(i, floor) % 2 == 1; }

    // A quoted text at `from` (its quote after `level` backslashes when it sits inside a quoted text
    // itself): blanks its inside and returns where it ends, or none when no quote opens there.
    std::optional<qsizetype> blankQuotedAt(qsizetype from) {
        if (isUrlQuote(from)) {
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
        if (!isQuote(quote)) return std::nullopt;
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

    // Whether the next field of a form or a list begins at `i` (after a separator): blanks, a key,
    // quoted or not, and its mark.
    bool nextFieldAt(qsizetype i) const {
        i = blanksFrom(i);
        if (const std::optional<qsizetype> quoted = anyQuoteEndFrom(i)) i = *quoted;
        const qsizetype nameEnd = nameEndFrom(i);
        if (nameEnd == i) return false;
        if (markEndFrom(nameEnd)) return true;
        const std::optional<qsizetype> quoted = anyQuoteEndFrom(nameEnd);
        return quoted && markEndFrom(*quoted);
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

// The token after every "Bearer" (in any letter case; servers and proxies echo "bearer" and
// "BEARER" too) and its blanks: the word and the blanks stay.
QString blankBearerTokens(const QString& text) {
    static const QLatin1String word("bearer");
    QString out;
    qsizetype from = 0;
    qsizetype found = 0;
    while ((found = text.indexOf(word, found, Qt::CaseInsensitive)) >= 0) {
        qsizetype token = found + word.size();
        while (token < text.size() && text.at(token).isSpace())
            ++token;
        if (token == found + word.size() || token >= text.size()) {
            found = token > found + word.size() ? token : found + 1;
            continue;
        }
        qsizetype end = token;
        while (end < text.size() && !text.at(end).isSpace())
            ++end;
        out += QStringView(text).mid(from, token - from);
        out += QLatin1String(redacted);
        from = found = end;
    }
    if (from == 0) return text;
    out += QStringView(text).mid(from);
    return out;
}

bool madeOfDigits(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

// A secret of digits alone (a PIN) where it stands as a number of its own: the same digits inside a
// longer number are that number (a phone, an id, an amount), which a refusal must still name.
QString blankWholeNumber(const QString& text, const QString& digits) {
    QString out;
    qsizetype from = 0;
    qsizetype found = 0;
    while ((found = text.indexOf(digits, found)) >= 0) {
        const qsizetype end = found + digits.size();
        if ((found > 0 && text.at(found - 1).isDigit()) || (end < text.size() && text.at(end).isDigit())) {
            ++found;
            continue;
        }
        out += QStringView(text).mid(from, found - from);
        out += QLatin1String(redacted);
        from = found = end;
    }
    if (from == 0) return text;
    out += QStringView(text).mid(from);
    return out;
}

QString redactOne(QString text, const SecretSet& secrets) {
    for (const QString& secret : secrets) {
        if (madeOfDigits(secret))
            text = blankWholeNumber(text, secret);
        else
            text.replace(secret, QLatin1String(redacted));
    }
    return SecretValueScan(blankBearerTokens(text)).blanked();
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

bool isSecretKey(const QString& key) {
    return isSecretKeyName(key);
}

QStringList sentIn(const Json& body) {
    QStringList secrets;
    const auto collect = [&secrets](const auto& self, const Json& value, bool underSecretKey) -> void {
        if (value.is_object()) {
            for (const auto& [key, member] : value.items())
                self(self, member, underSecretKey || isSecretKeyName(QString::fromStdString(key)));
        } else if (value.is_array()) {
            for (const Json& element : value)
                self(self, element, underSecretKey);
        } else if (underSecretKey && value.is_string()) {
            secrets << QString::fromStdString(value.get<std::string>());
        } else if (underSecretKey && value.is_number_integer()) {
            secrets << QString::fromStdString(value.dump());
        }
    };
    collect(collect, body, false);
    return secrets;
}

Json redactJson(const Json& value, const QStringList& alsoSecret) {
    Json copy = value;
    redactJsonTexts(copy, secretsWith(alsoSecret));
    return copy;
}

} // namespace tpos::SecretText
