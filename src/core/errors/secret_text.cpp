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

// How many characters a JSON escape of a character takes at `i` ("\u0077", or "\\u0077" and so on
// in quoted text inside quoted text, up to eight backslashes), and the character it stands for;
// 0 when none is there.
std::pair<qsizetype, QChar> unicodeEscapeAt(const QString& text, qsizetype i) {
    constexpr qsizetype mostBackslashes = 8;
    qsizetype j = i;
    while (j < text.size() && j - i < mostBackslashes && text.at(j) == QLatin1Char('\\'))
        ++j;
    if (j == i || j + 5 > text.size() || text.at(j) != QLatin1Char('u')) return {0, QChar()};
    int value = 0;
    for (qsizetype k = j + 1; k <= j + 4; ++k) {
        const int digit = hexValueOf(text.at(k));
        if (digit < 0) return {0, QChar()};
        value = value * 16 + digit;
    }
    return {j + 5 - i, QChar(value)};
}

// A key as written (its letters perhaps as "\u0077" or "%77") as it reads.
QString decodedKeyName(const QString& encodedKey) {
    QString key;
    key.reserve(encodedKey.size());
    for (qsizetype i = 0; i < encodedKey.size();) {
        const auto [length, escaped] = unicodeEscapeAt(encodedKey, i);
        if (length > 0) {
            key += escaped;
            i += length;
        } else {
            key += encodedKey.at(i++);
        }
    }
    return QUrl::fromPercentEncoding(key.toUtf8());
}

// What the value of a key is.
enum class KeyKind {
    plain,
    secret,
    // An Authorization header: its scheme ("Basic", "Token", "Bearer") stays, what follows goes.
    authorization,
};

// The words of a key that make its value a secret: a secret word at the end of the key, possibly
// written as two words ("pass" and "word", "api" and "key"), and possibly followed by
// "confirmation", "confirm", "code", "hash" or "number" ("password_confirmation", "pin_code",
// "pinNumber", "pin_hash": a four-digit PIN is found from its hash in minutes). Words are split at
// every character that is not a letter or a digit, where lower case turns to upper case, before
// the last capital of a run of capitals followed by lower case ("PINCode"), and between letters and
// digits; numbers are not words. So "account_password", "passWord", "new password", "user[password]",
// "newPin", "pwd", "refresh_token", "X-Api-Key" and "client_secret" are secret keys, and
// "passenger", "pinned", "spin", "password_check", "pin_locked_until", "token_id" and "secretary"
// are not.
KeyKind keyKind(const QString& encodedKey) {
    static const QSet<QString> secretWords = {
        QStringLiteral("password"), QStringLiteral("passwd"),    QStringLiteral("pwd"),
        QStringLiteral("pass"),     QStringLiteral("passcode"),  QStringLiteral("passphrase"),
        QStringLiteral("pin"),      QStringLiteral("token"),     QStringLiteral("secret"),
        QStringLiteral("apikey"),   QStringLiteral("secretkey"), QStringLiteral("privatekey"),
    };
    static const QSet<QString> trailingWords = {QStringLiteral("confirmation"), QStringLiteral("confirm"),
                                                QStringLiteral("code"), QStringLiteral("hash"),
                                                QStringLiteral("number")};
    const QString key = decodedKeyName(encodedKey);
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
    if (words.isEmpty()) return KeyKind::plain;
    if (words.last() == QLatin1String("authorization")) return KeyKind::authorization;
    if (secretWords.contains(words.last())) return KeyKind::secret;
    return words.size() > 1 && secretWords.contains(words.at(words.size() - 2) + words.last())
               ? KeyKind::secret
               : KeyKind::plain;
}

// Where a key was found: its name as written and where its mark (":", "=") ends.
struct SecretKeyAt {
    qsizetype start = 0; // the first character of the key, its quote included
    QString name;
    qsizetype valueStart = 0;
    bool bare = false;    // written without quotes, brackets or "<>"
    bool assigns = false; // its mark is "=" or "=>", not ":"
    bool element = false; // "<name>", whose value runs to the next "<"
    qsizetype nameEnd = 0;
};

// Where the mark after a key ends (its blanks included), and whether it is "=" ("=>") or ":".
struct KeyMark {
    qsizetype end = 0;
    bool assigns = false;
};

// Finds the values of secret keys in one text and blanks each to its end, as far as the text
// tells where that is: a quoted value to its closing quote (escaped quotes stay inside), every
// string of a list, a form value up to the "&" (";", ",") that begins the next field, anything
// else up to a blank, a bracket that closes one opened before the key, or the quote that ends
// the quoted text the key stands in.
//
// A key is quoted ("password", 'new password', \"pwd\" inside a quoted text, %22pass%22 in a URL),
// bracketed as a dump writes it ([password], ["password"]) or bare (password, user[password],
// user%5Bpassword%5D, not right after another key's character or a "%"), then ":", "=" or "=>" (or
// their URL forms), with the blanks around the mark; or it is an element, <password>, whose value
// runs to the next "<". Letters of a key may be written as %XX or \uXXXX. The text is read once
// from its start: every character is looked at a bounded number of times, so an echo of any length
// is blanked in time in proportion to it.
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
            const KeyKind kind = keyKind(key->name);
            if (kind == KeyKind::authorization || (kind == KeyKind::secret && !isProse(*key))) {
                advanceContextTo(key->start);
                blankValueAt(*key, kind);
                i = std::max(key->valueStart, _resumeAt);
            } else {
                // An element's attributes may hold a key of their own.
                i = key->element ? key->nameEnd : key->valueStart;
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
    // How a key's name is written: bare or quoted, where it may hold blanks between its words
    // ("new password"), or inside a dump's brackets, where it holds none.
    enum class NameForm { bare, quoted, bracketed };

    // How many characters the letter (`first`) or key character at `i` takes: 1 written plainly, 3
    // as %XX, 6 or more as \uXXXX; 0 when there is none.
    qsizetype keyCharAt(qsizetype i, bool first, NameForm form = NameForm::bare) const {
        const auto fits = [first, form](QChar c) {
            if (first) return isKeyLetter(c);
            return isKeyChar(c) &&
                   !(form == NameForm::bracketed && (c == QLatin1Char('[') || c == QLatin1Char(']')));
        };
        if (i < _text.size() && fits(_text.at(i))) return 1;
        const QChar escaped = escapedAt(i);
        if (!escaped.isNull() && fits(escaped)) return 3;
        const auto [length, unicode] = unicodeEscapeAt(_text, i);
        return length > 0 && fits(unicode) ? length : 0;
    }
    // Where a key's name that starts at `i` ends; `i` itself when none starts there.
    qsizetype nameEndFrom(qsizetype i, NameForm form = NameForm::bare) const {
        qsizetype step = keyCharAt(i, true);
        if (step == 0) return i;
        i += step;
        while (true) {
            if ((step = keyCharAt(i, false, form)) > 0)
                i += step;
            else if (form == NameForm::quoted && at(i) == QLatin1Char(' '))
                ++i;
            else
                break;
        }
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
    // The mark after a key, or none when no mark follows `i`.
    std::optional<KeyMark> markEndFrom(qsizetype i) const {
        i = blanksFrom(i);
        bool assigns = false;
        if (at(i) == QLatin1Char(':')) {
            ++i;
        } else if (at(i) == QLatin1Char('=')) {
            assigns = true;
            ++i;
            if (at(i) == QLatin1Char('>')) ++i; // a dump's "=>"
        } else if (startsAt(i, QLatin1String("%3A"))) {
            i += 3;
        } else if (startsAt(i, QLatin1String("%3D"))) {
            assigns = true;
            i += 3;
        } else {
            return std::nullopt;
        }
        return KeyMark{blanksFrom(i), assigns};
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

    // Words after a bare key and ": " (a field's refusal, "pin: The PIN must be 4 digits.", or a log
    // line, "Failed to register POS push token: " and the error) say something about it: a word of
    // letters alone followed by another word is a sentence, not a value. A secret has a digit or
    // a sign, stands alone or is written after "=", in quotes or in an element.
    bool isProse(const SecretKeyAt& key) const {
        if (!key.bare || key.assigns) return false;
        qsizetype i = key.valueStart;
        while (i < _text.size() && (_text.at(i).isLetter() || _text.at(i).isMark()))
            ++i;
        if (i == key.valueStart || at(i) != QLatin1Char(' ')) return false;
        while (at(i) == QLatin1Char(' '))
            ++i;
        return i < _text.size() && (_text.at(i).isLetterOrNumber() || startsAt(i, QLatin1String(redacted)));
    }

    // The key whose quote, bracket, "<" or first letter is at `i`, with its mark; none when none is
    // there.
    std::optional<SecretKeyAt> keyAt(qsizetype i) const {
        const QChar c = _text.at(i);
        if (isQuote(c)) {
            // A quote after backslashes closes after as many: the key of a quoted text inside a
            // quoted text (\"pwd\"), or of one inside that (\\\"pwd\\\").
            const qsizetype nameEnd = nameEndFrom(i + 1, NameForm::quoted);
            if (nameEnd == i + 1) return std::nullopt;
            qsizetype closing = nameEnd;
            while (at(closing) == QLatin1Char('\\'))
                ++closing;
            const qsizetype level = closing - nameEnd;
            if (at(closing) != c || backslashesBefore(i, i - level) < level) return std::nullopt;
            return keyWithMark(i - level, _text.mid(i + 1, nameEnd - i - 1), closing + 1, false);
        }
        if (c == QLatin1Char('%') && isUrlQuote(i)) {
            const qsizetype nameEnd = nameEndFrom(i + 3);
            if (nameEnd == i + 3 || QStringView(_text)
                                            .mid(nameEnd, 3)
                                            .compare(QStringView(_text).mid(i, 3), Qt::CaseInsensitive) != 0)
                return std::nullopt;
            return keyWithMark(i, _text.mid(i + 3, nameEnd - i - 3), nameEnd + 3, false);
        }
        if (c == QLatin1Char('[')) return bracketedKeyAt(i);
        if (c == QLatin1Char('<')) return elementAt(i);
        if (!bareKeyMayStartAt(i)) return std::nullopt;
        const qsizetype nameEnd = nameEndFrom(i);
        if (nameEnd == i) return std::nullopt;
        return keyWithMark(i, _text.mid(i, nameEnd - i), nameEnd, true);
    }

    // A bare key starts after none of its own characters, "%" or a backslash (the escape of one of
    // its letters, or one begun before it), but after an escaped line break or tab of a quoted text
    // ("refused\npassword=...").
    bool bareKeyMayStartAt(qsizetype i) const {
        if (i == 0) return true;
        const QChar before = _text.at(i - 1);
        if (i >= 2 && _text.at(i - 2) == QLatin1Char('\\') &&
            (before == QLatin1Char('n') || before == QLatin1Char('r') || before == QLatin1Char('t')))
            return true;
        return !isKeyChar(before) && before != QLatin1Char('%') && before != QLatin1Char('\\');
    }

    std::optional<SecretKeyAt> keyWithMark(qsizetype start, QString name, qsizetype markFrom,
                                           bool bare) const {
        const std::optional<KeyMark> mark = markEndFrom(markFrom);
        if (!mark) return std::nullopt;
        SecretKeyAt key{start, std::move(name), mark->end};
        key.bare = bare;
        key.assigns = mark->assigns;
        return key;
    }

    // A key as a dump writes it: [password] => ..., ["password"]=> ...
    std::optional<SecretKeyAt> bracketedKeyAt(qsizetype i) const {
        qsizetype from = i + 1;
        const QChar quote = isQuote(at(from)) ? at(from) : QChar();
        if (!quote.isNull()) ++from;
        const qsizetype nameEnd = nameEndFrom(from, quote.isNull() ? NameForm::bracketed : NameForm::quoted);
        if (nameEnd == from) return std::nullopt;
        qsizetype closing = nameEnd;
        if (!quote.isNull()) {
            if (at(closing) != quote) return std::nullopt;
            ++closing;
        }
        if (at(closing) != QLatin1Char(']')) return std::nullopt;
        return keyWithMark(i, _text.mid(from, nameEnd - from), closing + 1, false);
    }

    // An element, <password> or <pin type="int">, whose value starts after its ">".
    std::optional<SecretKeyAt> elementAt(qsizetype i) const {
        const qsizetype nameEnd = nameEndFrom(i + 1);
        if (nameEnd == i + 1) return std::nullopt;
        qsizetype closing = nameEnd;
        if (at(closing).isSpace()) {
            while (closing < _text.size() && at(closing) != QLatin1Char('>') &&
                   at(closing) != QLatin1Char('<'))
                ++closing;
        }
        if (at(closing) != QLatin1Char('>') || at(closing - 1) == QLatin1Char('/')) return std::nullopt;
        SecretKeyAt key{i, _text.mid(i + 1, nameEnd - i - 1), closing + 1};
        key.element = true;
        key.nameEnd = nameEnd;
        return key;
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
        return blankToClosingQuote(from + level + 1, from + level + 1, quote, level);
    }

    // Blanks from `start` to the quote that closes the quoted text begun at `inside` (one after as
    // many backslashes as its opening quote had, `level`) and returns where that text ends.
    qsizetype blankToClosingQuote(qsizetype inside, qsizetype start, QChar quote, qsizetype level) {
        for (qsizetype i = start; i < _text.size(); ++i) {
            if (_text.at(i) != quote) continue;
            const qsizetype before = backslashesBefore(i, inside);
            if (level == 0 ? before % 2 == 0 : before == level) {
                blank(start, i - level);
                return i + 1;
            }
        }
        blank(start, _text.size());
        return _text.size();
    }

    void blankValueAt(const SecretKeyAt& key, KeyKind kind) {
        qsizetype from = key.valueStart;
        _resumeAt = from;
        if (key.element) {
            _resumeAt = blankElementAt(from);
            return;
        }
        if (kind == KeyKind::authorization && blankCredentialsAt(from)) return;
        from = afterDumpedType(from);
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

    // A dump's type before a quoted value ("string(6) \"secret\""): where the quote is, or `from`.
    qsizetype afterDumpedType(qsizetype from) const {
        if (!startsAt(from, QLatin1String("string("))) return from;
        qsizetype i = from + 7;
        while (isPlainDigit(at(i)))
            ++i;
        if (at(i) != QLatin1Char(')')) return from;
        i = blanksFrom(i + 1);
        return isQuote(at(i)) ? i : from;
    }

    // An element's text, to the "<" of what follows it; the inside of a CDATA section.
    qsizetype blankElementAt(qsizetype from) {
        static const QLatin1String cdata("<![CDATA[");
        if (startsAt(from, cdata)) {
            const qsizetype end = _text.indexOf(QLatin1String("]]>"), from + cdata.size());
            blank(from + cdata.size(), end < 0 ? _text.size() : end);
            return end < 0 ? _text.size() : end + 3;
        }
        qsizetype end = from;
        while (end < _text.size() && _text.at(end) != QLatin1Char('<'))
            ++end;
        blank(from, end);
        return end;
    }

    // The credentials after an Authorization header's scheme, quoted or not: "Basic dXNlcjpwYXNz",
    // "Token 9f8e", "Bearer [REDACTED]". False when no scheme begins the value, which is then a
    // secret as it stands.
    bool blankCredentialsAt(qsizetype from) {
        static const QSet<QString> schemes = {QStringLiteral("basic"), QStringLiteral("bearer"),
                                              QStringLiteral("token"), QStringLiteral("digest")};
        qsizetype level = 0;
        while (at(from + level) == QLatin1Char('\\'))
            ++level;
        const QChar quote = isQuote(at(from + level)) ? at(from + level) : QChar();
        if (quote.isNull() && level > 0) return false;
        const qsizetype schemeStart = quote.isNull() ? from : from + level + 1;
        qsizetype schemeEnd = schemeStart;
        while (isKeyLetter(at(schemeEnd)))
            ++schemeEnd;
        if (schemeEnd == schemeStart) return false;
        qsizetype credentials = schemeEnd;
        while (at(credentials) == QLatin1Char(' ') || at(credentials) == QLatin1Char('\t'))
            ++credentials;
        if (credentials == schemeEnd) {
            // A scheme alone ("Authorization: Bearer" quoted in a message) names no secret.
            const QChar after = at(schemeEnd);
            if (!schemes.contains(_text.mid(schemeStart, schemeEnd - schemeStart).toLower()) ||
                !(after.isNull() || after.isSpace() || after == QLatin1Char('\\') || isQuote(after) ||
                  after == QLatin1Char(',') || after == QLatin1Char(';')))
                return false;
            _resumeAt = schemeEnd;
            return true;
        }
        if (startsAt(credentials, QLatin1String(redacted)))
            _resumeAt = credentials + qsizetype(strlen(redacted));
        else if (quote.isNull())
            _resumeAt = blankBareAt(credentials);
        else
            _resumeAt = blankToClosingQuote(schemeStart, credentials, quote, level);
        return true;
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
        return quoted && markEndFrom(*quoted).has_value();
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

// The text with the decimal digits of every script (Arabic-Indic "٩٧٨٦", Persian "۹۷۸۶") as ASCII
// digits, one character for one, so that a place in the one is the same place in the other.
QString withPlainDigits(const QString& text) {
    QString plain = text;
    for (qsizetype i = 0; i < plain.size(); ++i) {
        const QChar c = plain.at(i);
        if (c.unicode() > 0x7f && c.isDigit()) plain[i] = QChar(u'0' + c.digitValue());
    }
    return plain;
}

// Every place where `secret` stands in `text`, their digits compared by value in whatever script
// each writes them (a server answering in Arabic words the PIN it was sent in its own digits). A
// secret of digits alone (a PIN) only where it stands as a number of its own: the same digits inside
// a longer number are that number (a phone, an id, an amount), which a refusal must still name.
QString blankSecret(const QString& text, const QString& secret) {
    const QString plainText = withPlainDigits(text);
    const QString plainSecret = withPlainDigits(secret);
    const bool wholeNumber = madeOfDigits(secret);
    QString out;
    qsizetype from = 0;
    qsizetype found = 0;
    while ((found = plainText.indexOf(plainSecret, found)) >= 0) {
        const qsizetype end = found + plainSecret.size();
        if (wholeNumber &&
            ((found > 0 && text.at(found - 1).isDigit()) || (end < text.size() && text.at(end).isDigit()))) {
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
    for (const QString& secret : secrets)
        text = blankSecret(text, secret);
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
    return keyKind(key) != KeyKind::plain;
}

QStringList sentIn(const Json& body) {
    QStringList secrets;
    const auto collect = [&secrets](const auto& self, const Json& value, bool underSecretKey) -> void {
        if (value.is_object()) {
            for (const auto& [key, member] : value.items())
                self(self, member, underSecretKey || isSecretKey(QString::fromStdString(key)));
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
