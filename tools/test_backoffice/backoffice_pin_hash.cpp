#include "backoffice_pin_hash.h"

#include <crypt.h>

#include <cstring>
#include <memory>

namespace BackofficePinHash {

QByteArray hash(const QByteArray& pin) {
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    if (!crypt_gensalt_rn("$2a$", 10, nullptr, 0, salt, sizeof salt)) return {};
    auto data = std::make_unique<crypt_data>();
    std::memset(data.get(), 0, sizeof(crypt_data));
    const char* out = crypt_r(pin.constData(), salt, data.get());
    if (!out || out[0] == '*') return {};
    return QByteArray(out);
}

bool verify(const QByteArray& pin, const QByteArray& hash) {
    if (!hash.startsWith("$2")) return false;
    auto data = std::make_unique<crypt_data>();
    std::memset(data.get(), 0, sizeof(crypt_data));
    const char* out = crypt_r(pin.constData(), hash.constData(), data.get());
    return out && out[0] != '*' && hash == QByteArray(out);
}

} // namespace BackofficePinHash
