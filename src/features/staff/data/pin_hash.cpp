#include "features/staff/data/pin_hash.h"

#include "core/utils/background_task.h"

#include <argon2.h>
#include <crypt.h>
#include <openssl/crypto.h>

#include <cstring>
#include <memory>
#include <stdexcept>

namespace tpos {

namespace {

std::unique_ptr<crypt_data> cleanCryptData() {
    auto data = std::make_unique<crypt_data>();
    std::memset(data.get(), 0, sizeof(crypt_data));
    return data;
}

bool verifyBcrypt(const QByteArray& pin, const QByteArray& hash) {
    auto data = cleanCryptData();
    const char* out = crypt_r(pin.constData(), hash.constData(), data.get());
    if (!out || out[0] == '*') return false;
    const size_t length = std::strlen(out);
    // Constant time: how long the comparison takes must not tell how much of the hash matched.
    return length == static_cast<size_t>(hash.size()) && CRYPTO_memcmp(out, hash.constData(), length) == 0;
}

bool verifyArgon2(const QByteArray& pin, const QByteArray& hash) {
    argon2_type type;
    if (hash.startsWith("$argon2id$")) {
        type = Argon2_id;
    } else if (hash.startsWith("$argon2i$")) {
        type = Argon2_i;
    } else if (hash.startsWith("$argon2d$")) {
        type = Argon2_d;
    } else {
        return false;
    }
    return argon2_verify(hash.constData(), pin.constData(), static_cast<size_t>(pin.size()), type) ==
           ARGON2_OK;
}

} // namespace

QString PinHash::bcrypt(const QString& pin) {
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    if (!crypt_gensalt_rn("$2a$", 10, nullptr, 0, salt, sizeof salt)) {
        throw std::runtime_error("cannot make a bcrypt salt");
    }
    auto data = cleanCryptData();
    const QByteArray utf8 = pin.toUtf8();
    const char* out = crypt_r(utf8.constData(), salt, data.get());
    if (!out || out[0] == '*') throw std::runtime_error("bcrypt failed");
    return QString::fromLatin1(out);
}

bool PinHash::verify(const QString& pin, const QString& hash) {
    const QByteArray stored = hash.trimmed().toLatin1();
    const QByteArray utf8 = pin.toUtf8();
    if (stored.startsWith("$2")) return verifyBcrypt(utf8, stored);
    if (stored.startsWith("$argon")) return verifyArgon2(utf8, stored);
    return false;
}

// Plain functions returning the background task: the strings travel inside the work item, not
// in a coroutine frame of their own.
QCoro::Task<QString> PinHash::bcryptAsync(QString pin) {
    return runInBackground([pin = std::move(pin)] { return bcrypt(pin); });
}

QCoro::Task<bool> PinHash::verifyAsync(QString pin, QString hash) {
    return runInBackground([pin = std::move(pin), hash = std::move(hash)] { return verify(pin, hash); });
}

} // namespace tpos
