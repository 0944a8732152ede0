#include "core/offline/box/box_frame.h"

#include "core/offline/box/box_cipher.h"
#include "core/offline/box/box_value_codec.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

namespace tpos {

namespace {

std::uint32_t readU32(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
           std::uint32_t(b[3]) << 24;
}

// zlib's crc32 takes a 32-bit length; large frames go in pieces.
std::uint32_t crcOf(std::uint32_t start, const char* data, std::size_t size) {
    uLong crc = start;
    while (size > 0) {
        const auto piece = static_cast<uInt>(std::min<std::size_t>(size, 1u << 30));
        crc = crc32(crc, reinterpret_cast<const Bytef*>(data), piece);
        data += piece;
        size -= piece;
    }
    return static_cast<std::uint32_t>(crc);
}

} // namespace

std::string BoxFrame::build(const BoxKey& key, const std::string& value, std::uint32_t crcStart) {
    if (key.isText && key.text.size() > MaxTextKeyBytes)
        throw std::invalid_argument("a box key is longer than 255 bytes of UTF-8");
    const std::size_t keySize = key.isText ? 1 + key.text.size() : 4;
    const std::size_t length = 4 + 1 + keySize + value.size() + 4;
    if (length > 0xFFFFFFFFu) throw std::invalid_argument("a box frame cannot exceed 4 GiB");
    std::string frame;
    frame.reserve(length);
    putU32(frame, static_cast<std::uint32_t>(length));
    if (key.isText) {
        frame.push_back(1);
        frame.push_back(static_cast<char>(key.text.size()));
        frame.append(key.text);
    } else {
        frame.push_back(0);
        putU32(frame, key.number);
    }
    frame.append(value);
    putU32(frame, crcOf(crcStart, frame.data(), frame.size()));
    return frame;
}

BoxScan scanBoxFrames(char* data, std::size_t size, BoxCipher* cipher,
                      const std::function<void(ScannedFrame&&)>& onFrame) {
    const std::uint32_t crcStart = cipher ? cipher->keyChecksum() : 0;
    BoxScan scan;
    std::size_t offset = 0;
    while (offset < size) {
        const std::size_t remaining = size - offset;
        char* frame = data + offset;
        const std::uint32_t length = remaining >= 4 ? readU32(frame) : 0;
        const bool whole = remaining >= 4 && length >= BoxFrame::MinimumLength && length <= remaining;
        if (!whole || crcOf(crcStart, frame, length - 4) != readU32(frame + length - 4)) {
            // Only a frame that is all there can tell that the file was written under another key;
            // a short or implausible one at the start is a torn first write.
            scan.stop = whole && offset == 0 ? BoxScan::Stop::ForeignFirstFrame : BoxScan::Stop::DamagedTail;
            scan.goodEnd = offset;
            return scan;
        }
        ScannedFrame scanned;
        scanned.offset = offset;
        scanned.length = length;
        const std::size_t bodyEnd = length - 4;
        std::size_t pos = 5;
        auto malformed = [&](const std::string& what) {
            scan.stop = BoxScan::Stop::Malformed;
            scan.goodEnd = offset;
            scan.error = "box frame at offset " + std::to_string(offset) + ": " + what;
            return scan;
        };
        if (bodyEnd < 5) return malformed("no key kind");
        const auto kind = static_cast<unsigned char>(frame[4]);
        if (kind == 0) {
            if (bodyEnd - pos < 4) return malformed("integer key past the frame");
            scanned.key = BoxKey::ofNumber(readU32(frame + pos));
            pos += 4;
        } else if (kind == 1) {
            if (bodyEnd - pos < 1) return malformed("text key past the frame");
            const auto keySize = static_cast<unsigned char>(frame[pos]);
            ++pos;
            if (bodyEnd - pos < keySize) return malformed("text key past the frame");
            scanned.key = BoxKey::ofText(std::string(frame + pos, keySize));
            pos += keySize;
        } else {
            return malformed("unknown key kind " + std::to_string(kind));
        }
        const std::size_t valueSize = bodyEnd - pos;
        if (valueSize == 0) {
            scanned.deletion = true;
        } else {
            if (cipher) {
                const auto plainSize = cipher->decryptInPlace(frame + pos, valueSize);
                if (!plainSize) return malformed("value does not decrypt");
                scanned.plain = std::string_view(frame + pos + BoxCipher::IvSize, *plainSize);
            } else {
                scanned.plain = std::string_view(frame + pos, valueSize);
            }
            try {
                BoxValueCodec::validate(scanned.plain.data(), scanned.plain.size());
            } catch (const BoxFormatError& error) {
                return malformed(error.what());
            }
        }
        onFrame(std::move(scanned));
        offset += length;
    }
    scan.goodEnd = size;
    return scan;
}

} // namespace tpos
