#include "core/offline/box/box_value_codec.h"

#include "core/offline/box/box_frame.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace tpos {

namespace {

using Json = nlohmann::ordered_json;

enum Type : unsigned char {
    Null = 0,
    Integer = 1,
    Real = 2,
    Boolean = 3,
    Text = 4,
    Bytes = 5,
    IntegerList = 6,
    RealList = 7,
    BooleanList = 8,
    TextList = 9,
    List = 10,
    Map = 11,
    References = 12,
    LocalTime = 16,
    BigInteger = 17,
    Time = 18,
};

// Deeper nesting than this is refused rather than recursed into.
constexpr int MaxDepth = 200;

void putDouble(std::string& out, double d) {
    const auto bits = std::bit_cast<std::uint64_t>(d);
    for (int i = 0; i < 8; ++i)
        out.push_back(char((bits >> (8 * i)) & 0xFF));
}

std::uint32_t count32(std::size_t n) {
    if (n > 0xFFFFFFFFu) throw std::length_error("a box value is too large");
    return static_cast<std::uint32_t>(n);
}

void encodeInto(std::string& out, const Json& value, int depth) {
    if (depth > MaxDepth) throw std::invalid_argument("a box value is nested too deeply");
    switch (value.type()) {
    case Json::value_t::null: out.push_back(char(Null)); break;
    case Json::value_t::boolean:
        out.push_back(char(Boolean));
        out.push_back(value.get<bool>() ? 1 : 0);
        break;
    case Json::value_t::number_integer:
        out.push_back(char(Integer));
        putDouble(out, static_cast<double>(value.get<std::int64_t>()));
        break;
    case Json::value_t::number_unsigned:
        out.push_back(char(Integer));
        putDouble(out, static_cast<double>(value.get<std::uint64_t>()));
        break;
    case Json::value_t::number_float:
        out.push_back(char(Real));
        putDouble(out, value.get<double>());
        break;
    case Json::value_t::string: {
        const auto& text = value.get_ref<const std::string&>();
        out.push_back(char(Text));
        putU32(out, count32(text.size()));
        out.append(text);
        break;
    }
    case Json::value_t::array:
        out.push_back(char(List));
        putU32(out, count32(value.size()));
        for (const Json& element : value)
            encodeInto(out, element, depth + 1);
        break;
    case Json::value_t::object:
        out.push_back(char(Map));
        putU32(out, count32(value.size()));
        for (auto it = value.begin(); it != value.end(); ++it) {
            encodeInto(out, Json(it.key()), depth + 1);
            encodeInto(out, it.value(), depth + 1);
        }
        break;
    case Json::value_t::binary: {
        const auto& bytes = value.get_binary();
        out.push_back(char(Bytes));
        putU32(out, count32(bytes.size()));
        out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        break;
    }
    case Json::value_t::discarded: throw std::invalid_argument("a discarded JSON value cannot be stored");
    }
}

// Reads one encoded value; builds it into `out` unless `out` is null (validation only).
class Reader {
public:
    Reader(const char* data, std::size_t size) : _data(data), _size(size) {}

    bool atEnd() const { return _pos == _size; }

    void value(Json* out, int depth) {
        if (depth > MaxDepth) fail("nested too deeply");
        const unsigned char type = byte();
        switch (type) {
        case Null: set(out, Json()); break;
        case Integer: set(out, integerOf(real())); break;
        case Real: set(out, Json(real())); break;
        case Boolean: set(out, Json(byte() != 0)); break;
        case Text: set(out, Json(text())); break;
        case Bytes: list(out, 1, [&] { return Json(byte()); }); break;
        case IntegerList: list(out, 8, [&] { return integerOf(real()); }); break;
        case RealList: list(out, 8, [&] { return Json(real()); }); break;
        case BooleanList: list(out, 1, [&] { return Json(byte() != 0); }); break;
        case TextList: list(out, 4, [&] { return Json(text()); }); break;
        case List:
            list(out, 1, [&] {
                Json element;
                value(out ? &element : nullptr, depth + 1);
                return element;
            });
            break;
        case Map: map(out, depth); break;
        case References: references(out); break;
        case LocalTime: set(out, Json(real())); break;
        case BigInteger: bigInteger(out); break;
        case Time: {
            const double millis = real();
            byte(); // the UTC flag; a time reads back as its milliseconds either way
            set(out, Json(millis));
            break;
        }
        default: fail("unknown value type " + std::to_string(type));
        }
    }

    std::string text() { return std::string(textView()); }
    std::string_view textView() {
        const std::uint32_t n = u32();
        need(n);
        const std::string_view s(_data + _pos, n);
        _pos += n;
        return s;
    }

private:
    [[noreturn]] static void fail(const std::string& what) {
        throw BoxFormatError("malformed box value: " + what);
    }

    static void set(Json* out, Json value) {
        if (out) *out = std::move(value);
    }

    // An integer is stored as a double and read back truncated toward zero; a double outside the
    // 64-bit range (never written by this program) stays a real instead of overflowing.
    static Json integerOf(double d) {
        const double t = std::trunc(d);
        if (std::isfinite(t) && t >= -9223372036854775808.0 && t < 9223372036854775808.0)
            return Json(static_cast<std::int64_t>(t));
        return Json(d);
    }

    void need(std::size_t n) const {
        if (n > _size - _pos) fail("data ends early");
    }
    unsigned char byte() {
        need(1);
        return static_cast<unsigned char>(_data[_pos++]);
    }
    std::uint32_t u32() {
        need(4);
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | static_cast<unsigned char>(_data[_pos + i]);
        _pos += 4;
        return v;
    }
    double real() {
        need(8);
        std::uint64_t bits = 0;
        for (int i = 7; i >= 0; --i)
            bits = (bits << 8) | static_cast<unsigned char>(_data[_pos + i]);
        _pos += 8;
        return std::bit_cast<double>(bits);
    }

    // `minimum` is the least size of one element, so a huge count cannot reserve memory that the
    // data could never fill.
    template <typename Element> void list(Json* out, std::size_t minimum, Element element) {
        const std::uint32_t n = u32();
        need(static_cast<std::size_t>(n) * minimum);
        Json items = Json::array();
        for (std::uint32_t i = 0; i < n; ++i) {
            Json item = element();
            if (out) items.push_back(std::move(item));
        }
        set(out, std::move(items));
    }

    void map(Json* out, int depth) {
        const std::uint32_t n = u32();
        need(static_cast<std::size_t>(n) * 2);
        Json items = Json::object();
        for (std::uint32_t i = 0; i < n; ++i) {
            Json key;
            Json item;
            value(out ? &key : nullptr, depth + 1);
            value(out ? &item : nullptr, depth + 1);
            if (out)
                items[key.is_string() ? key.get<std::string>()
                                      : key.dump(-1, ' ', false, Json::error_handler_t::replace)] =
                    std::move(item);
        }
        set(out, std::move(items));
    }

    void references(Json* out) {
        const std::uint32_t n = u32();
        const unsigned char nameSize = byte();
        need(nameSize);
        Json result = Json::object();
        result["box"] = std::string(_data + _pos, nameSize);
        _pos += nameSize;
        Json keys = Json::array();
        for (std::uint32_t i = 0; i < n; ++i) {
            const unsigned char kind = byte();
            if (kind == 0)
                keys.push_back(u32());
            else if (kind == 1) {
                const unsigned char size = byte();
                need(size);
                keys.push_back(std::string(_data + _pos, size));
                _pos += size;
            } else
                fail("unknown key kind in a reference");
        }
        result["keys"] = std::move(keys);
        set(out, std::move(result));
    }

    void bigInteger(Json* out) {
        const unsigned char n = byte();
        need(n);
        std::string digits(_data + _pos, n);
        _pos += n;
        if (!out) return;
        // Kept as its digits when it does not fit 64 bits.
        try {
            std::size_t used = 0;
            const long long v = std::stoll(digits, &used);
            if (used == digits.size()) {
                *out = Json(static_cast<std::int64_t>(v));
                return;
            }
        } catch (const std::exception&) {
        }
        *out = Json(digits);
    }

    const char* _data;
    std::size_t _size;
    std::size_t _pos = 0;
};

} // namespace

std::string BoxValueCodec::encode(const Json& value) {
    std::string out;
    if (value.is_string()) out.reserve(value.get_ref<const std::string&>().size() + 5);
    encodeInto(out, value, 0);
    return out;
}

Json BoxValueCodec::decode(const char* data, std::size_t size) {
    Reader reader(data, size);
    Json value;
    reader.value(&value, 0);
    if (!reader.atEnd()) throw BoxFormatError("malformed box value: trailing bytes");
    return value;
}

void BoxValueCodec::validate(const char* data, std::size_t size) {
    Reader reader(data, size);
    reader.value(nullptr, 0);
    if (!reader.atEnd()) throw BoxFormatError("malformed box value: trailing bytes");
}

bool BoxValueCodec::readText(const char* data, std::size_t size, std::string& text) {
    const std::optional<std::string_view> view = textView(data, size);
    if (!view) return false;
    text.assign(view->data(), view->size());
    return true;
}

std::optional<std::string_view> BoxValueCodec::textView(const char* data, std::size_t size) {
    if (size < 5 || static_cast<unsigned char>(data[0]) != Text) return std::nullopt;
    Reader reader(data + 1, size - 1);
    const std::string_view text = reader.textView();
    if (!reader.atEnd()) throw BoxFormatError("malformed box value: trailing bytes");
    return text;
}

} // namespace tpos
