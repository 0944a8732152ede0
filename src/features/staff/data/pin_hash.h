#pragma once

#include <QString>
#include <qcorotask.h>

namespace tpos {

// Staff PIN hashes. The checker is chosen by the hash's prefix: "$2…" is bcrypt (libxcrypt),
// "$argon2i$", "$argon2d$" and "$argon2id$" are Argon2 (libargon2); anything else never matches.
// Hashing and checking take tens of milliseconds by design, so the UI thread uses the async forms.
class PinHash {
public:
    // bcrypt, version 2a, cost 10, fresh random salt. Throws std::runtime_error when the system
    // cannot make a salt.
    static QString bcrypt(const QString& pin);
    static bool verify(const QString& pin, const QString& hash);

    static QCoro::Task<QString> bcryptAsync(QString pin);
    static QCoro::Task<bool> verifyAsync(QString pin, QString hash);
};

} // namespace tpos
