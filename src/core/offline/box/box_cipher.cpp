#include "core/offline/box/box_cipher.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <zlib.h>

#include <stdexcept>

namespace tpos {

// The key schedule is set up once per context; each value only sets a new vector.
struct BoxCipher::Contexts {
    EVP_CIPHER_CTX* encrypt = EVP_CIPHER_CTX_new();
    EVP_CIPHER_CTX* decrypt = EVP_CIPHER_CTX_new();
    ~Contexts() {
        EVP_CIPHER_CTX_free(encrypt);
        EVP_CIPHER_CTX_free(decrypt);
    }
};

BoxCipher::BoxCipher(const std::string& key) : _contexts(std::make_unique<Contexts>()) {
    if (key.size() != KeySize) throw std::invalid_argument("a box key must be exactly 32 bytes");
    if (!_contexts->encrypt || !_contexts->decrypt)
        throw std::runtime_error("cannot create a cipher context");
    const auto* keyBytes = reinterpret_cast<const unsigned char*>(key.data());
    if (EVP_EncryptInit_ex(_contexts->encrypt, EVP_aes_256_cbc(), nullptr, keyBytes, nullptr) != 1 ||
        EVP_DecryptInit_ex(_contexts->decrypt, EVP_aes_256_cbc(), nullptr, keyBytes, nullptr) != 1)
        throw std::runtime_error("cannot set up AES-256-CBC");
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(keyBytes, key.size(), digest);
    _keyChecksum = static_cast<std::uint32_t>(crc32(0L, digest, sizeof digest));
}

BoxCipher::~BoxCipher() = default;

std::unique_ptr<BoxCipher> BoxCipher::clone() const {
    std::unique_ptr<BoxCipher> copy(new BoxCipher());
    copy->_contexts = std::make_unique<Contexts>();
    if (!copy->_contexts->encrypt || !copy->_contexts->decrypt ||
        EVP_CIPHER_CTX_copy(copy->_contexts->encrypt, _contexts->encrypt) != 1 ||
        EVP_CIPHER_CTX_copy(copy->_contexts->decrypt, _contexts->decrypt) != 1)
        throw std::runtime_error("cannot copy a cipher context");
    copy->_keyChecksum = _keyChecksum;
    return copy;
}

std::string BoxCipher::encrypt(const char* plain, std::size_t size) {
    std::string out = randomBytes(IvSize);
    out.resize(IvSize + size + 16);
    auto* iv = reinterpret_cast<const unsigned char*>(out.data());
    auto* target = reinterpret_cast<unsigned char*>(out.data() + IvSize);
    int written = 0;
    int last = 0;
    if (size > static_cast<std::size_t>(INT32_MAX) - 32) throw std::length_error("a box value is too large");
    if (EVP_EncryptInit_ex(_contexts->encrypt, nullptr, nullptr, nullptr, iv) != 1 ||
        EVP_EncryptUpdate(_contexts->encrypt, target, &written, reinterpret_cast<const unsigned char*>(plain),
                          static_cast<int>(size)) != 1 ||
        EVP_EncryptFinal_ex(_contexts->encrypt, target + written, &last) != 1)
        throw std::runtime_error("AES encryption failed");
    out.resize(IvSize + static_cast<std::size_t>(written + last));
    return out;
}

bool BoxCipher::decrypt(const char* data, std::size_t size, std::string& plain) {
    if (size < IvSize + 16 || (size - IvSize) % 16 != 0 || size > static_cast<std::size_t>(INT32_MAX))
        return false;
    const std::size_t cipherSize = size - IvSize;
    plain.resize(cipherSize);
    auto* target = reinterpret_cast<unsigned char*>(plain.data());
    int written = 0;
    int last = 0;
    if (EVP_DecryptInit_ex(_contexts->decrypt, nullptr, nullptr, nullptr,
                           reinterpret_cast<const unsigned char*>(data)) != 1 ||
        EVP_DecryptUpdate(_contexts->decrypt, target, &written,
                          reinterpret_cast<const unsigned char*>(data + IvSize),
                          static_cast<int>(cipherSize)) != 1 ||
        EVP_DecryptFinal_ex(_contexts->decrypt, target + written, &last) != 1)
        return false;
    plain.resize(static_cast<std::size_t>(written + last));
    return true;
}

std::optional<std::size_t> BoxCipher::decryptInPlace(char* data, std::size_t size) {
    if (size < IvSize + 16 || (size - IvSize) % 16 != 0 || size > static_cast<std::size_t>(INT32_MAX))
        return std::nullopt;
    auto* text = reinterpret_cast<unsigned char*>(data + IvSize);
    int written = 0;
    int last = 0;
    // OpenSSL allows the output to be the input itself.
    if (EVP_DecryptInit_ex(_contexts->decrypt, nullptr, nullptr, nullptr,
                           reinterpret_cast<const unsigned char*>(data)) != 1 ||
        EVP_DecryptUpdate(_contexts->decrypt, text, &written, text, static_cast<int>(size - IvSize)) != 1 ||
        EVP_DecryptFinal_ex(_contexts->decrypt, text + written, &last) != 1)
        return std::nullopt;
    return static_cast<std::size_t>(written + last);
}

std::string BoxCipher::randomBytes(std::size_t size) {
    std::string bytes(size, '\0');
    if (size > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(size)) != 1)
        throw std::runtime_error("the secure random source failed");
    return bytes;
}

} // namespace tpos
