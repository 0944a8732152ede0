#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tpos {

// AES-256-CBC with PKCS #7 padding under one 32-byte box key. An encrypted value is a fresh random
// 16-byte initialisation vector followed by the cipher text. Frames of an encrypted box carry
// checksums continued from `keyChecksum()`, so a frame verifies only under the key that wrote it.
// Not thread-safe: the boxes are used from one thread.
class BoxCipher {
public:
    static constexpr std::size_t KeySize = 32;
    static constexpr std::size_t IvSize = 16;

    explicit BoxCipher(const std::string& key); // throws std::invalid_argument unless 32 bytes
    ~BoxCipher();
    BoxCipher(const BoxCipher&) = delete;
    BoxCipher& operator=(const BoxCipher&) = delete;

    // A cipher of the same key with contexts of its own, for work on another thread.
    std::unique_ptr<BoxCipher> clone() const;

    // CRC-32 from 0 of the SHA-256 digest of the key.
    std::uint32_t keyChecksum() const { return _keyChecksum; }

    std::string encrypt(const char* plain, std::size_t size);
    // False when the text is not a whole number of blocks after the vector or the padding is wrong.
    bool decrypt(const char* data, std::size_t size, std::string& plain);
    // Decrypts in place: the plain value then starts IvSize bytes into `data`; its size is returned.
    std::optional<std::size_t> decryptInPlace(char* data, std::size_t size);

    // `size` bytes from the secure random source; throws when it fails.
    static std::string randomBytes(std::size_t size);

private:
    BoxCipher() = default;
    struct Contexts;
    std::unique_ptr<Contexts> _contexts;
    std::uint32_t _keyChecksum = 0;
};

} // namespace tpos
