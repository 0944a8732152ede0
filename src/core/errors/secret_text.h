#pragma once

#include "core/utils/json.h"

#include <QString>
#include <QStringList>

namespace tpos {

// Secrets that no error text may carry once it leaves the code that made it: a server or a payment
// bridge may echo what it was sent (the account password, the session token, a device's token), and
// an echo must never be stored (queue entries, synchronisation error records), logged or shown.
// The texts that go there pass through redact: the error records (SyncErrorText), every log line
// (AppLogger), every AppException's message and every error shown (errorDisplayText).
namespace SecretText {

inline constexpr const char* redacted = "[REDACTED]";
// Shorter texts are not treated as secrets: blanking them would blank ordinary words and numbers.
inline constexpr qsizetype shortestSecret = 4;

// Known until forgotten as often as remembered: the session token while a client uses it, a
// payment device's token while the bridge is asked. A token of the form "<id>|<text>" is known
// whole and by its text alone (a server may echo either).
void remember(const QString& secret);
void forget(const QString& secret);

// Remembers a secret for its own lifetime (a call to a payment bridge, say).
class Held {
public:
    explicit Held(QString secret) : _secret(std::move(secret)) { remember(_secret); }
    ~Held() { forget(_secret); }
    const QString& secret() const { return _secret; }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

private:
    QString _secret;
};

// Every remembered secret and every one of `alsoSecret` becomes "[REDACTED]", its digits matched in
// any script ("9786" as "٩٧٨٦" or "۹۷۸۶"; one of digits alone, a PIN, where it stands as a number
// of its own, not inside a longer one); so do the token after every "Bearer" (the word and its white
// space stay), the credentials after an Authorization header's scheme ("Basic", "Token") and the
// value of a secret key in every shape an echo writes it: "password=...", "\"account_password\":
// \"...\"", "pinNumber: ...", "'password' => '...'", a dump's "[\"password\"]=> string(6) \"...\"",
// "<password>...</password>", "\"new password\": ...", "\"pass\\u0077ord\": ...". Words after
// "key: " (a field's refusal, "pin: The PIN must be 4 digits.") stay. In time in proportion to the
// text, whatever it holds: a server may echo anything, and every layer blanks what it keeps.
QString redact(const QString& text, const QStringList& alsoSecret = {});
// The same for every text (keys left alone) inside a JSON value.
Json redactJson(const Json& value, const QStringList& alsoSecret = {});

// Whether a key names a secret (a password, a PIN, a token, an API key, a client secret, an
// Authorization header), whatever its letter case, numbering and separators: "password",
// "passWord", "new_password2", "PIN", "pinNumber", "pin-code", "refresh_token", "X-Api-Key",
// "client_secret"; not "passenger", "spin", "pin_locked_until" or "token_id".
bool isSecretKey(const QString& key);
// The secrets a request body carries, to blank wherever its reply repeats them: every text or whole
// number under a secret key, at any depth (the sign-in's password, the PIN of a PIN check or of a
// staff record, the account password confirming a staff change).
QStringList sentIn(const Json& body);

} // namespace SecretText
} // namespace tpos
