#pragma once

#include "core/offline/box/box_cipher.h"
#include "core/offline/box/box_frame.h"
#include "core/offline/box/box_value_codec.h"

#include <zlib.h>

#include <map>
#include <string>

namespace tpos::testing {

// One run of the box frame parser over arbitrary bytes, shared by the fuzz target and the replay of
// its corpus. The first byte chooses the mode: bit 0 an encrypted box (a fixed key), bit 1 correct
// checksums written over the frames first, so the value decoder is reached too.
inline void runBoxFrameHarness(const unsigned char* data, std::size_t size) {
    if (size == 0) return;
    const unsigned char mode = data[0];
    std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    static BoxCipher cipher(std::string(BoxCipher::KeySize, 'F'));
    BoxCipher* used = (mode & 1) ? &cipher : nullptr;
    if (mode & 2) {
        const std::uint32_t start = used ? used->keyChecksum() : 0;
        std::size_t offset = 0;
        while (bytes.size() - offset >= BoxFrame::MinimumLength) {
            std::uint32_t length = 0;
            for (int i = 3; i >= 0; --i)
                length = (length << 8) | static_cast<unsigned char>(bytes[offset + i]);
            if (length < BoxFrame::MinimumLength || length > bytes.size() - offset) break;
            const auto crc = static_cast<std::uint32_t>(
                crc32(start, reinterpret_cast<const Bytef*>(bytes.data() + offset), length - 4));
            for (int i = 0; i < 4; ++i)
                bytes[offset + length - 4 + i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
            offset += length;
        }
    }
    std::map<BoxKey, std::string, BoxKeyLess> index;
    scanBoxFrames(bytes.data(), bytes.size(), used, [&](ScannedFrame&& frame) {
        if (frame.deletion) {
            index.erase(frame.key);
            return;
        }
        // Whatever the scan accepted must decode.
        const auto value = BoxValueCodec::decode(frame.plain.data(), frame.plain.size());
        index[frame.key] = value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    });
}

} // namespace tpos::testing
