#include "core/errors/app_exception.h"

#include "core/errors/secret_text.h"

namespace tpos {

QString appExceptionTypeName(AppExceptionType type) {
    switch (type) {
    case AppExceptionType::offline: return QStringLiteral("offline");
    case AppExceptionType::timeout: return QStringLiteral("timeout");
    case AppExceptionType::unauthorized: return QStringLiteral("unauthorized");
    case AppExceptionType::forbidden: return QStringLiteral("forbidden");
    case AppExceptionType::validation: return QStringLiteral("validation");
    case AppExceptionType::conflict: return QStringLiteral("conflict");
    case AppExceptionType::server: return QStringLiteral("server");
    case AppExceptionType::invalidResponse: return QStringLiteral("invalidResponse");
    case AppExceptionType::unknown: return QStringLiteral("unknown");
    }
    return QStringLiteral("unknown");
}

AppException::AppException(QString message, AppExceptionType type, std::optional<int> statusCode,
                           std::optional<QString> code, std::optional<Json> details)
    : _message(SecretText::redact(message)), _type(type), _statusCode(statusCode), _code(std::move(code)),
      _details(std::move(details)), _what(toStdString(_message)) {}

AppException::AppException(TableText text, AppExceptionType type, std::optional<int> statusCode,
                           std::optional<QString> code, std::optional<Json> details)
    : AppException(text.in(QStringLiteral("ar")), type, statusCode, std::move(code), std::move(details)) {
    _text = std::move(text);
}

AppException::AppException(QString message, TableText text, AppExceptionType type,
                           std::optional<int> statusCode, std::optional<QString> code,
                           std::optional<Json> details)
    : AppException(std::move(message), type, statusCode, std::move(code), std::move(details)) {
    _text = std::move(text);
}

bool AppException::isUnreachable() const {
    return _type == AppExceptionType::offline || _type == AppExceptionType::timeout ||
           _statusCode.value_or(0) >= 500;
}

QString errorDisplayText(const std::exception& error) {
    QString text;
    if (const auto* app = dynamic_cast<const AppException*>(&error)) {
        text = app->message();
    } else {
        text = QString::fromUtf8(error.what());
    }
    static const char* prefixes[] = {"Exception: ", "StateError: ", "FormatException: ", "AppException: "};
    for (const char* prefix : prefixes) {
        if (text.startsWith(QLatin1String(prefix))) {
            text = text.mid(static_cast<qsizetype>(strlen(prefix)));
            break;
        }
    }
    return SecretText::redact(text);
}

QString errorDisplayText(std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return errorDisplayText(e);
    } catch (...) {
    }
    return QStringLiteral("unknown error");
}

QString errorDisplayText(const std::exception& error, const QString& languageCode) {
    if (const auto* app = dynamic_cast<const AppException*>(&error); app && app->text())
        return SecretText::redact(app->text()->in(languageCode));
    return errorDisplayText(error);
}

QString errorDisplayText(std::exception_ptr error, const QString& languageCode) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return errorDisplayText(e, languageCode);
    } catch (...) {
    }
    return errorDisplayText(error);
}

QString withoutFirstOfEach(QString text, std::initializer_list<const char*> parts) {
    for (const char* part : parts) {
        const QLatin1String found(part);
        const qsizetype at = text.indexOf(found);
        if (at >= 0) text.remove(at, found.size());
    }
    return text;
}

} // namespace tpos
