#include "core/offline/box/box_frame.h"

#include "core/offline/box/box_cipher.h"
#include "core/offline/box/box_value_codec.h"

#include <libdeflate.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tpos {

namespace {

std::uint32_t readU32(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
           std::uint32_t(b[3]) << 24;
}

// zlib's CRC-32 continued from `start`, as libdeflate computes it: with the CPU's carry-less multiply
// where there is one, several times faster than zlib's own (most of a large box's open).
std::uint32_t crcOf(std::uint32_t start, const char* data, std::size_t size) {
    return libdeflate_crc32(start, data, size);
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

namespace {

// What reading one whole frame found: its fields, or why it cannot be read.
struct FrameReadAtOpen {
    ScannedFrame frame;
    std::string malformed; // empty when read
    std::exception_ptr failure;
};

void readFrameAtOpen(char* data, std::size_t offset, std::uint32_t length, BoxCipher* cipher,
                     FrameReadAtOpen& out) {
    char* frame = data + offset;
    ScannedFrame& scanned = out.frame;
    scanned.offset = offset;
    scanned.length = length;
    const std::size_t bodyEnd = length - 4;
    std::size_t pos = 5;
    if (bodyEnd < 5) {
        out.malformed = "no key kind";
        return;
    }
    const auto kind = static_cast<unsigned char>(frame[4]);
    if (kind == 0) {
        if (bodyEnd - pos < 4) {
            out.malformed = "integer key past the frame";
            return;
        }
        scanned.key = BoxKey::ofNumber(readU32(frame + pos));
        pos += 4;
    } else if (kind == 1) {
        if (bodyEnd - pos < 1) {
            out.malformed = "text key past the frame";
            return;
        }
        const auto keySize = static_cast<unsigned char>(frame[pos]);
        ++pos;
        if (bodyEnd - pos < keySize) {
            out.malformed = "text key past the frame";
            return;
        }
        scanned.key = BoxKey::ofText(std::string(frame + pos, keySize));
        pos += keySize;
    } else {
        out.malformed = "unknown key kind " + std::to_string(kind);
        return;
    }
    const std::size_t valueSize = bodyEnd - pos;
    if (valueSize == 0) {
        scanned.deletion = true;
        return;
    }
    if (cipher) {
        const auto plainSize = cipher->decryptInPlace(frame + pos, valueSize);
        if (!plainSize) {
            out.malformed = "value does not decrypt";
            return;
        }
        scanned.plain = std::string_view(frame + pos + BoxCipher::IvSize, *plainSize);
    } else {
        scanned.plain = std::string_view(frame + pos, valueSize);
    }
    try {
        BoxValueCodec::validate(scanned.plain.data(), scanned.plain.size());
    } catch (const BoxFormatError& error) {
        out.malformed = error.what();
    }
}

// Runs work(from, to) over [0, count) on up to `threads` threads, this one included.
void overFrameRanges(std::size_t count, unsigned threads,
                     const std::function<void(unsigned, std::size_t, std::size_t)>& work) {
    threads = static_cast<unsigned>(std::max<std::size_t>(1, std::min<std::size_t>(threads, count)));
    std::vector<std::thread> helpers;
    const std::size_t step = (count + threads - 1) / std::max(1u, threads);
    for (unsigned t = 1; t < threads; ++t) {
        const std::size_t from = std::min(count, t * step);
        const std::size_t to = std::min(count, from + step);
        helpers.emplace_back([&work, t, from, to] { work(t, from, to); });
    }
    work(0, 0, std::min(count, step));
    for (std::thread& helper : helpers)
        helper.join();
}

// Below this size a file is read on the calling thread alone.
constexpr std::size_t ParallelFrameScanBytes = 4u << 20;

} // namespace

BoxScan scanBoxFrames(char* data, std::size_t size, BoxCipher* cipher,
                      const std::function<void(ScannedFrame&&)>& onFrame) {
    const std::uint32_t crcStart = cipher ? cipher->keyChecksum() : 0;
    BoxScan scan;
    // The frames' lengths chain them: the whole frames from the start, up to the first that is not
    // all there.
    std::vector<std::pair<std::size_t, std::uint32_t>> frames;
    std::size_t offset = 0;
    bool cutShort = false;
    while (offset < size) {
        const std::size_t remaining = size - offset;
        const std::uint32_t length = remaining >= 4 ? readU32(data + offset) : 0;
        if (remaining < 4 || length < BoxFrame::MinimumLength || length > remaining) {
            cutShort = true;
            break;
        }
        frames.emplace_back(offset, length);
        offset += length;
    }

    // Checksums, then the frames before the first bad one, on several threads for a large file.
    // Nothing from the first bad frame on is decrypted: those bytes are set aside as they are.
    const unsigned threads =
        size >= ParallelFrameScanBytes ? std::max(1u, std::min(8u, std::thread::hardware_concurrency())) : 1u;
    std::vector<char> good(frames.size(), 0);
    overFrameRanges(frames.size(), threads, [&](unsigned, std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            const auto [at, length] = frames[i];
            good[i] = crcOf(crcStart, data + at, length - 4) == readU32(data + at + length - 4);
        }
    });
    const std::size_t verified =
        static_cast<std::size_t>(std::find(good.begin(), good.end(), 0) - good.begin());
    std::vector<FrameReadAtOpen> read(verified);
    std::vector<std::unique_ptr<BoxCipher>> ciphers;
    if (cipher)
        for (unsigned t = 1; t < threads; ++t)
            ciphers.push_back(cipher->clone()); // contexts are not shared between threads
    overFrameRanges(verified, threads, [&](unsigned thread, std::size_t from, std::size_t to) {
        BoxCipher* own = cipher && thread > 0 ? ciphers[thread - 1].get() : cipher;
        for (std::size_t i = from; i < to; ++i) {
            try {
                readFrameAtOpen(data, frames[i].first, frames[i].second, own, read[i]);
            } catch (...) {
                read[i].failure = std::current_exception();
            }
        }
    });

    for (FrameReadAtOpen& frame : read) {
        if (frame.failure) std::rethrow_exception(frame.failure);
        if (!frame.malformed.empty()) {
            scan.stop = BoxScan::Stop::Malformed;
            scan.goodEnd = frame.frame.offset;
            scan.error = "box frame at offset " + std::to_string(frame.frame.offset) + ": " + frame.malformed;
            return scan;
        }
        onFrame(std::move(frame.frame));
    }
    if (verified < frames.size()) {
        // Only a frame that is all there can tell that the file was written under another key; a
        // short or implausible one at the start is a torn first write.
        scan.stop = verified == 0 ? BoxScan::Stop::ForeignFirstFrame : BoxScan::Stop::DamagedTail;
        scan.goodEnd = frames[verified].first;
        return scan;
    }
    if (cutShort) {
        scan.stop = BoxScan::Stop::DamagedTail;
        scan.goodEnd = offset;
        return scan;
    }
    scan.goodEnd = size;
    return scan;
}

} // namespace tpos
