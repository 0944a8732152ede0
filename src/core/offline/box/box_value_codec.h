#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tpos {

// A verified frame whose content this store cannot read (unknown key kind or value type, counts
// past the end, trailing bytes). Never the result of damage at the end of a file.
class BoxFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The encoded form of a box value: one type byte, then the data of that type. The program writes
// null, booleans, integers (as doubles), reals, texts, lists and maps; the other types of the
// format are read only.
class BoxValueCodec {
public:
    static std::string encode(const nlohmann::ordered_json& value);
    // Throws BoxFormatError on anything malformed.
    static nlohmann::ordered_json decode(const char* data, std::size_t size);
    // The same checks as decode, without building the value.
    static void validate(const char* data, std::size_t size);
    // The text of an encoded text value (type 4) without building a JSON value; false for other types.
    static bool readText(const char* data, std::size_t size, std::string& text);
    // The same text as a view into `data`; none for other types.
    static std::optional<std::string_view> textView(const char* data, std::size_t size);
};

} // namespace tpos
