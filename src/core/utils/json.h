#pragma once

#include <QString>
#include <QStringDecoder>
#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

namespace tpos {

// Every record, request body and stored value is JSON that keeps its key order and tells integers
// from reals.
using Json = nlohmann::ordered_json;

// The text as stored: a leading U+FEFF is a character of the text, not a byte-order mark to drop
// (QString::fromUtf8 would drop it, so a key or text starting with one would change).
inline QString storedUtf8Text(std::string_view utf8) {
    if (utf8.substr(0, 3) == "\xEF\xBB\xBF") {
        QStringDecoder decoder(QStringDecoder::Utf8,
                               QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        return decoder(QByteArrayView(utf8.data(), static_cast<qsizetype>(utf8.size())));
    }
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// Takes std::string itself, so a JSON text value converts to it on the way in.
inline QString toQString(const std::string& utf8) {
    return storedUtf8Text(utf8);
}

inline std::string toStdString(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return std::string(utf8.constData(), static_cast<size_t>(utf8.size()));
}

// Compact text of a JSON value: no white space, keys in their own order, non-ASCII as it is.
inline QString jsonText(const Json& value) {
    return toQString(value.dump());
}

} // namespace tpos

namespace nlohmann {
// An optional value is written as itself or as null.
template <typename T> struct adl_serializer<std::optional<T>> {
    static void to_json(ordered_json& j, const std::optional<T>& value) {
        if (value) {
            j = *value;
        } else {
            j = nullptr;
        }
    }
};

template <> struct adl_serializer<QString> {
    static void to_json(ordered_json& j, const QString& s) { j = tpos::toStdString(s); }
    static void from_json(const ordered_json& j, QString& s) { s = tpos::toQString(j.get<std::string>()); }
};
} // namespace nlohmann
