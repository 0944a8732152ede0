#include "core/api/api_path.h"

#include "core/errors/app_exception.h"

namespace tpos {

namespace {
bool isUnreserved(char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    switch (c) {
    case '-':
    case '_':
    case '.':
    case '!':
    case '~':
    case '*':
    case '\'':
    case '(':
    case ')': return true;
    default: return false;
    }
}
} // namespace

QString ApiPath::encodeComponent(const QString& value) {
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = value.toUtf8();
    QString out;
    out.reserve(utf8.size() * 3);
    for (const char c : utf8) {
        if (isUnreserved(c)) {
            out += QLatin1Char(c);
        } else {
            const auto byte = static_cast<unsigned char>(c);
            out += QLatin1Char('%');
            out += QLatin1Char(hex[byte >> 4]);
            out += QLatin1Char(hex[byte & 0x0F]);
        }
    }
    return out;
}

QString ApiPath::segment(const QString& value) {
    if (value.isEmpty()) {
        throw AppException(QStringLiteral("Empty path parameter"), AppExceptionType::validation);
    }
    const bool onlyDots =
        std::all_of(value.begin(), value.end(), [](QChar c) { return c == QLatin1Char('.'); });
    if (onlyDots) {
        throw AppException(QStringLiteral("Invalid path parameter: \"") + value + QStringLiteral("\""),
                           AppExceptionType::validation);
    }
    return encodeComponent(value);
}

QString ApiPath::query(const std::vector<std::pair<QString, QString>>& parameters) {
    QStringList parts;
    for (const auto& [name, value] : parameters)
        parts << encodeComponent(name) + QLatin1Char('=') + encodeComponent(value);
    return parts.join(QLatin1Char('&'));
}

} // namespace tpos
