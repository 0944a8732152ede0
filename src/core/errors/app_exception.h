#pragma once

#include "core/localization/translation_table.h"
#include "core/utils/json.h"

#include <QString>
#include <exception>
#include <initializer_list>
#include <optional>
#include <string>

namespace tpos {

// The class of a failure. The order is significant: the login page picks its text by it.
enum class AppExceptionType {
    offline,
    timeout,
    unauthorized,
    forbidden,
    validation,
    conflict,
    server,
    invalidResponse,
    unknown,
};

QString appExceptionTypeName(AppExceptionType type);

// The one error type of the module's own code. Its text form is its message alone.
class AppException : public std::exception {
public:
    explicit AppException(QString message, AppExceptionType type = AppExceptionType::unknown,
                          std::optional<int> statusCode = std::nullopt,
                          std::optional<QString> code = std::nullopt,
                          std::optional<Json> details = std::nullopt);
    // A failure worded by the translation table: the screen shows it in its own language
    // (errorDisplayText with a language); the message, for logs and older callers, is the Arabic.
    explicit AppException(TableText text, AppExceptionType type = AppExceptionType::unknown,
                          std::optional<int> statusCode = std::nullopt,
                          std::optional<QString> code = std::nullopt,
                          std::optional<Json> details = std::nullopt);
    // A failure worded by the table whose message is a fixed text of its own that callers compare
    // (the HTTP client's fallbacks): the message stays that text, a screen reads the row.
    AppException(QString message, TableText text, AppExceptionType type = AppExceptionType::unknown,
                 std::optional<int> statusCode = std::nullopt, std::optional<QString> code = std::nullopt,
                 std::optional<Json> details = std::nullopt);

    const QString& message() const { return _message; }
    AppExceptionType type() const { return _type; }
    const std::optional<int>& statusCode() const { return _statusCode; }
    const std::optional<QString>& code() const { return _code; }
    const std::optional<Json>& details() const { return _details; }
    // The table's wording of the failure, when it has one.
    const std::optional<TableText>& text() const { return _text; }

    QString toString() const { return _message; }
    // The server gave no answer about the request itself: no connection, a time-out, or a server
    // error of 500 and above. Callers keep what they had rather than treat it as a refusal.
    bool isUnreachable() const;
    const char* what() const noexcept override { return _what.c_str(); }

private:
    QString _message;
    AppExceptionType _type;
    std::optional<int> _statusCode;
    std::optional<QString> _code;
    std::optional<Json> _details;
    std::optional<TableText> _text;
    std::string _what;
};

// The text a screen shows for any error: the message with a leading "Exception: ",
// "StateError: ", "FormatException: " or "AppException: " removed.
QString errorDisplayText(const std::exception& error);
QString errorDisplayText(std::exception_ptr error);
// The same in a screen's language: a failure the table words reads in `languageCode`; any other
// reads as above.
QString errorDisplayText(const std::exception& error, const QString& languageCode);
QString errorDisplayText(std::exception_ptr error, const QString& languageCode);

// `text` with the first occurrence of each of `parts` removed, in their order (the type names that
// error texts carry, such as "AppException: ").
QString withoutFirstOfEach(QString text, std::initializer_list<const char*> parts);

} // namespace tpos
