#pragma once

#include "core/offline/box/box_key.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tpos {

class BoxCipher;

// Appends a 32-bit number, little-endian (box files store every number that way).
inline void putU32(std::string& out, std::uint32_t v) {
    const char bytes[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
    out.append(bytes, 4);
}

// One frame of a box file: length (4, little-endian, the whole frame), key kind (1: 0 integer,
// 1 text), key (4 bytes, or 1 length byte and up to 255 UTF-8 bytes), value (empty for a deletion),
// CRC-32 of everything before it, continued from 0 or from the key checksum of an encrypted box.
class BoxFrame {
public:
    static constexpr std::size_t MinimumLength = 8;
    static constexpr std::size_t MaxTextKeyBytes = 255;

    // Throws std::invalid_argument for a text key over 255 bytes or a frame over 4 GiB.
    static std::string build(const BoxKey& key, const std::string& value, std::uint32_t crcStart);
};

// A frame that verified and was decoded. `plain` is the encoded value (decrypted in an encrypted
// box), a view into the scanned buffer; a deletion has no value.
struct ScannedFrame {
    std::uint64_t offset = 0;
    std::uint32_t length = 0;
    BoxKey key;
    bool deletion = false;
    std::string_view plain;
};

// What reading a whole box file found.
struct BoxScan {
    enum class Stop {
        End,               // every byte belongs to a good frame
        DamagedTail,       // a bad frame at `goodEnd`: a torn or corrupted tail
        ForeignFirstFrame, // the first frame is whole but does not verify: another key, or not a box
        Malformed,         // a frame verifies but its content cannot be read
    };
    Stop stop = Stop::End;
    std::uint64_t goodEnd = 0;
    std::string error;
};

// Walks the frames of a box file from byte 0. Calls `onFrame` for every good frame in file order and
// stops at the first bad one. Values of an encrypted box are decrypted in place, so the buffer
// afterwards holds the plain values the frames point at; bytes from the first bad frame on are
// left as they were. Never reads or writes outside [data, data + size).
BoxScan scanBoxFrames(char* data, std::size_t size, BoxCipher* cipher,
                      const std::function<void(ScannedFrame&&)>& onFrame);

} // namespace tpos
