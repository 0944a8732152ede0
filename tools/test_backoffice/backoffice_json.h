#pragma once

#include <QString>
#include <nlohmann/json.hpp>

// Small JSON helpers of the fake server (it does not link the terminal's module).
namespace BackofficeJsonUtil {

inline QString text(const nlohmann::ordered_json& value) {
    if (value.is_null()) return {};
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

inline QString field(const nlohmann::ordered_json& object, const char* key) {
    if (!object.is_object() || !object.contains(key)) return {};
    return text(object[key]);
}

inline std::string utf8(const QString& value) {
    return value.toStdString();
}

// The element of a list whose "id" reads as this text, or nullptr.
inline nlohmann::ordered_json* findById(nlohmann::ordered_json& list, const QString& id) {
    for (auto& element : list) {
        if (element.is_object() && field(element, "id") == id) return &element;
    }
    return nullptr;
}

inline nlohmann::ordered_json parseObject(const QByteArray& body) {
    auto parsed =
        nlohmann::ordered_json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return nullptr;
    return parsed;
}

} // namespace BackofficeJsonUtil
