#include "box_test_support.h"
#include "core/offline/box/box_frame.h"
#include "core/offline/box/box_value_codec.h"

#include <openssl/sha.h>
#include <zlib.h>

using namespace tpos;
using namespace tpos::testing;

namespace {
std::uint32_t u32At(const QByteArray& bytes, qsizetype at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
}
} // namespace

class BoxFormat : public BoxFolder {};

TEST_F(BoxFormat, FrameBytesOfATextKeyAndAPlainTextValue) {
    auto box = open("Plain");
    box->put(BoxKey::ofText("abcdefghijklmnopqrst"), "hello");
    box->close();
    EXPECT_TRUE(QFile::exists(path("plain.box"))) << "the box name is lower-cased";
    const QByteArray bytes = fileBytes(path("plain.box"));
    // 4 length + 1 kind + 1 key length + 20 key + 1 type + 4 count + 5 text + 4 checksum
    ASSERT_EQ(bytes.size(), 40);
    EXPECT_EQ(u32At(bytes, 0), 40u);
    EXPECT_EQ(bytes[4], 1) << "text key";
    EXPECT_EQ(bytes[5], 20);
    EXPECT_EQ(bytes.mid(6, 20), "abcdefghijklmnopqrst");
    EXPECT_EQ(bytes[26], 4) << "text value";
    EXPECT_EQ(u32At(bytes, 27), 5u);
    EXPECT_EQ(bytes.mid(31, 5), "hello");
    const auto crc = crc32(0L, reinterpret_cast<const Bytef*>(bytes.constData()), 36);
    EXPECT_EQ(u32At(bytes, 36), crc) << "CRC-32 from 0 of everything before it";
}

TEST_F(BoxFormat, EncryptedValueIsVectorPlusPaddedBlocksAndChecksumStartsFromTheKey) {
    auto cipher = std::make_shared<BoxCipher>(fixedKey());
    // A text of 11 bytes encodes to 16 bytes (type, count, text): IV + two blocks = 48.
    EXPECT_EQ(cipher->encrypt("0123456789abcdef", 16).size(), 16u + 32u);
    auto box = open("secret", cipher);
    box->put(BoxKey::ofNumber(7), "hello world");
    box->close();
    const QByteArray bytes = fileBytes(path("secret.box"));
    ASSERT_EQ(bytes.size(), 4 + 1 + 4 + 48 + 4);
    EXPECT_EQ(bytes[4], 0) << "integer key";
    EXPECT_EQ(u32At(bytes, 5), 7u);
    EXPECT_EQ(bytes.indexOf("hello"), -1) << "values never reach the file in clear";
    const auto crc =
        crc32(cipher->keyChecksum(), reinterpret_cast<const Bytef*>(bytes.constData()), bytes.size() - 4);
    EXPECT_EQ(u32At(bytes, bytes.size() - 4), crc);
    unsigned char digest[32];
    const std::string key = fixedKey();
    SHA256(reinterpret_cast<const unsigned char*>(key.data()), key.size(), digest);
    EXPECT_EQ(cipher->keyChecksum(), crc32(0L, digest, 32));
    EXPECT_THROW(BoxCipher("short"), std::invalid_argument);
}

TEST_F(BoxFormat, ValuesReadBackAsTheyWereWrittenAcrossAReopen) {
    const Json values = Json::parse(R"([null, 3, -42, 2.5, 3.0, true, false, "نص", [1, "a", null],
        {"status": "running", "n": {"deep": [true]}}])");
    {
        auto box = open("values", std::make_shared<BoxCipher>(fixedKey()));
        for (std::uint32_t i = 0; i < values.size(); ++i)
            box->put(BoxKey::ofNumber(i), values[i]);
    }
    auto box = open("values", std::make_shared<BoxCipher>(fixedKey()));
    for (std::uint32_t i = 0; i < values.size(); ++i) {
        const Json read = *box->get(BoxKey::ofNumber(i));
        EXPECT_EQ(read, values[i]) << i;
        EXPECT_EQ(read.is_number_float(), values[i].is_number_float())
            << "integer 3 stays an integer, 3.0 stays a real: " << i;
    }
}

TEST(BoxValueCodec, IntegersAreDoublesTruncatedTowardZero) {
    std::string encoded = BoxValueCodec::encode(Json(2.75));
    encoded[0] = 1; // the same double, declared as an integer
    EXPECT_EQ(BoxValueCodec::decode(encoded.data(), encoded.size()), Json(2));
    encoded = BoxValueCodec::encode(Json(-2.75));
    encoded[0] = 1;
    EXPECT_EQ(BoxValueCodec::decode(encoded.data(), encoded.size()), Json(-2));
}

TEST(BoxValueCodec, MalformedValuesAreFormatErrors) {
    const std::vector<std::pair<std::string, const char*>> cases = {
        {std::string("\x04\xFF\xFF\xFF\x7F", 5), "text count past the end"},
        {std::string("\x0A\xFF\xFF\xFF\xFF", 5), "list count that the bytes cannot hold"},
        {std::string("\x0D", 1), "unknown type 13"},
        {std::string("\x03\x01\x00", 3), "trailing bytes"},
        {std::string(), "empty value"},
    };
    std::string nested;
    for (int i = 0; i < 300; ++i)
        nested += std::string("\x0A\x01\x00\x00\x00", 5);
    nested += '\0';
    EXPECT_THROW(BoxValueCodec::decode(nested.data(), nested.size()), BoxFormatError)
        << "nested past the limit";
    for (const auto& [bytes, why] : cases)
        EXPECT_THROW(BoxValueCodec::decode(bytes.data(), bytes.size()), BoxFormatError) << why;
}

TEST(BoxKeyOrder, IntegersFirstThenTextsByUtf16Units) {
    // Each case: a sorts strictly before b.
    const std::vector<std::tuple<BoxKey, BoxKey, const char*>> cases = {
        {BoxKey::ofNumber(4000000000u), BoxKey::ofText(""), "integer keys come first"},
        {BoxKey::ofNumber(2), BoxKey::ofNumber(10), "integers ascend by value"},
        {BoxKey::ofText("item10"), BoxKey::ofText("item9"), "texts compare unit by unit"},
        {BoxKey::ofText("a"), BoxKey::ofText("a::"), "a prefix comes first"},
        {BoxKey::ofText("\xF0\x9F\x98\x80"), BoxKey::ofText("\xEE\x80\x80"),
         "U+1F600 (surrogates D83D..) before U+E000 in UTF-16, unlike code point order"},
        {BoxKey::ofText("z"), BoxKey::ofText("\xD9\x86"), "ASCII before Arabic"},
    };
    for (const auto& [a, b, why] : cases) {
        EXPECT_TRUE(BoxKeyLess{}(a, b)) << why;
        EXPECT_FALSE(BoxKeyLess{}(b, a)) << why;
    }
}

TEST_F(BoxFormat, TextKeysOver255BytesAreRefusedBeforeAnythingIsWritten) {
    auto box = open("keys");
    EXPECT_THROW(box->put(BoxKey::ofText(std::string(256, 'x')), "v"), std::invalid_argument);
    box->put(BoxKey::ofText(std::string(255, 'x')), "v");
    EXPECT_EQ(box->size(), 1u);
    EXPECT_EQ(box->fileEnd(), 4u + 1 + 1 + 255 + 1 + 4 + 1 + 4);
}

// The open sorts its frames by key on compact records and on several threads: the order must be
// BoxKeyLess's with one key's frames in file order, whatever the keys share (long common prefixes,
// keys that end inside the first 24 bytes, NUL bytes, U+E000 against supplementary characters).
TEST(BoxKeyOrder, TheOpensSortOrdersManyKeysAsTheKeyOrderDoes) {
    std::vector<BoxKey> keys = {
        BoxKey::ofText("invoices::aaaaaaaaaaaaaaaaaaaaaaaa-1"),
        BoxKey::ofText("invoices::aaaaaaaaaaaaaaaaaaaaaaaa-10"),
        BoxKey::ofText("invoices::aaaaaaaaaaaaaaaaaaaaaaaa-9"),
        BoxKey::ofText("invoices::aaaaaaaaaaaaaa"), // exactly 24 bytes
        BoxKey::ofText("invoices::aaaaaaaaaaaaa"),
        BoxKey::ofText(std::string("invoices::aaaaaaaaaaaaaa\0", 25)),
        BoxKey::ofText(std::string("ab\0", 3)),
        BoxKey::ofText("ab"),
        BoxKey::ofText(""),
        BoxKey::ofText("sale_commits::past-\xEE\x80\x80"),
        BoxKey::ofText("sale_commits::past-\xF0\x9F\x98\x80"),
        BoxKey::ofText("sale_commits::past-123456789012345678901234567890-\xEE\x80\x80"),
        BoxKey::ofText("sale_commits::past-123456789012345678901234567890-\xF0\x9F\x98\x80"),
        BoxKey::ofText("\xEE\x80\x80"),
        BoxKey::ofText("\xF0\x9F\x98\x80"),
        BoxKey::ofText("\xD9\x86"),
        BoxKey::ofNumber(7),
        BoxKey::ofNumber(0),
        BoxKey::ofNumber(4000000000u),
    };
    // Enough keys for the sort on several threads, many of them written more than once.
    std::uint32_t seed = 12345;
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    const std::vector<std::string> prefixes = {"invoices::", "sale_commits::past-",
                                               "sync_queue::", "local_stock_balances::"};
    while (keys.size() < 70000) {
        if (keys.size() > 100 && next() % 4 == 0) {
            keys.push_back(keys[next() % keys.size()]); // a later frame of a key
            continue;
        }
        std::string text = prefixes[next() % prefixes.size()];
        for (std::uint32_t n = next() % 40; n > 0; --n)
            text += "0123456789abcdef-"[next() % 17];
        keys.push_back(BoxKey::ofText(std::move(text)));
    }
    std::vector<const BoxKey*> pointers;
    for (const BoxKey& key : keys)
        pointers.push_back(&key);
    std::vector<std::uint32_t> expected(keys.size());
    for (std::uint32_t i = 0; i < expected.size(); ++i)
        expected[i] = i;
    std::stable_sort(expected.begin(), expected.end(),
                     [&keys](std::uint32_t a, std::uint32_t b) { return BoxKeyLess{}(keys[a], keys[b]); });
    for (const unsigned threads : {1u, 3u, 4u, 8u})
        EXPECT_EQ(boxKeyOrder(pointers, threads), expected) << threads << " threads";
    pointers.resize(20);
    expected.resize(20);
    for (std::uint32_t i = 0; i < expected.size(); ++i)
        expected[i] = i;
    std::stable_sort(expected.begin(), expected.end(),
                     [&keys](std::uint32_t a, std::uint32_t b) { return BoxKeyLess{}(keys[a], keys[b]); });
    EXPECT_EQ(boxKeyOrder(pointers, 4), expected) << "a short list";
}

// The checksum is computed by a faster routine than zlib's; every frame must carry zlib's CRC-32
// continued from the start value, whatever its size and alignment, and a box of such frames must
// open under its key.
TEST_F(BoxFormat, FrameChecksumsAreZlibsCrc32AtEverySize) {
    auto cipher = std::make_shared<BoxCipher>(fixedKey());
    std::string bytes;
    for (std::size_t i = 0; bytes.size() < (1u << 20) + 100; ++i)
        bytes.push_back(static_cast<char>(' ' + ((i * 131) ^ (i >> 7)) % 95));
    const std::vector<std::size_t> sizes = {
        0, 1, 3, 15, 16, 17, 63, 64, 65, 255, 256, 1000, 4096, 70001, (1u << 20) + 77};
    for (const std::uint32_t start : {0u, cipher->keyChecksum()}) {
        for (const std::size_t size : sizes) {
            const std::string value = bytes.substr(size % 7, size);
            const std::string frame = BoxFrame::build(BoxKey::ofText("k"), value, start);
            const QByteArray copy = QByteArray::fromStdString(frame);
            const auto zlibCrc = crc32(start, reinterpret_cast<const Bytef*>(frame.data()),
                                       static_cast<uInt>(frame.size() - 4));
            EXPECT_EQ(u32At(copy, copy.size() - 4), zlibCrc) << size << " bytes from " << start;
        }
    }
    {
        auto box = open("sizes", cipher);
        for (const std::size_t size : sizes)
            box->put(BoxKey::ofNumber(static_cast<std::uint32_t>(size)), bytes.substr(0, size));
    }
    auto box = open("sizes", cipher);
    ASSERT_EQ(box->size(), sizes.size()) << "every frame verified at the open";
    for (const std::size_t size : sizes)
        EXPECT_EQ(box->get(BoxKey::ofNumber(static_cast<std::uint32_t>(size))), Json(bytes.substr(0, size)));
}
