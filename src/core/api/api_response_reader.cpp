#include "core/api/api_response_reader.h"

namespace tpos {

namespace {

// The fallback when a failure brings no words of its own; its message is compared by callers (a
// failure carrying only it is not taken for a lost connection), so it stays as it is.
ApiFailureText generalFailureText() {
    return ApiFailureText(QStringLiteral("API request failed"), TableText{screenKey("apiRequestFailed")});
}

// The text form of a JSON value for messages and codes: texts as they are, other scalars as JSON.
std::optional<QString> scalarText(const Json& value) {
    if (value.is_null()) return std::nullopt;
    if (value.is_string()) return toQString(value.get<std::string>());
    return jsonText(value);
}

std::optional<QString> errorCode(const Json& body) {
    if (!body.is_object() || !body.contains("error") || !body["error"].is_object()) return std::nullopt;
    const Json& error = body["error"];
    if (!error.contains("code")) return std::nullopt;
    return scalarText(error["code"]);
}

std::optional<Json> errorDetails(const Json& body) {
    if (!body.is_object() || !body.contains("error") || !body["error"].is_object()) return std::nullopt;
    const Json& error = body["error"];
    if (!error.contains("details")) return std::nullopt;
    return error["details"];
}

QString trimmedText(const Json& object, const char* key) {
    if (!object.is_object() || !object.contains(key)) return {};
    return scalarText(object[key]).value_or(QString()).trimmed();
}

QString rawText(const Json& body) {
    if (body.is_string()) return toQString(body.get<std::string>());
    if (body.is_null()) return {};
    return jsonText(body);
}

AppExceptionType typeOf(const ApiHttpResponse& response) {
    switch (response.transportFailure) {
    case ApiTransportFailure::connection: return AppExceptionType::offline;
    case ApiTransportFailure::timeout: return AppExceptionType::timeout;
    case ApiTransportFailure::other:
        return response.hasResponse() ? AppExceptionType::unknown : AppExceptionType::offline;
    case ApiTransportFailure::cancelled:
    case ApiTransportFailure::certificate: return AppExceptionType::unknown;
    case ApiTransportFailure::none: break;
    }
    const int status = response.status;
    if (status == 401) return AppExceptionType::unauthorized;
    if (status == 403) return AppExceptionType::forbidden;
    if (status == 400 || status == 409 || status == 422) return AppExceptionType::validation;
    if (status >= 500) return AppExceptionType::server;
    return AppExceptionType::unknown;
}

} // namespace

TableText ApiResponseReader::notFoundText(const QByteArray& method, const QString& path) {
    return TableText{screenKey("apiRouteNotFound"),
                     {{"{method}", QString::fromLatin1(method.toUpper())}, {"{path}", path}}};
}

TableText ApiResponseReader::edgeProxyBlockText() {
    return TableText{screenKey("apiEdgeProxyBlocked")};
}

ApiEnvelope ApiResponseReader::readEnvelope(const Json& body) {
    Json copy = body;
    return readEnvelope(std::move(copy));
}

ApiEnvelope ApiResponseReader::readEnvelope(Json&& body) {
    if (!body.is_object()) {
        throw AppException(QStringLiteral("Invalid API response"), TableText{screenKey("apiInvalidResponse")},
                           AppExceptionType::invalidResponse);
    }
    if (body.contains("success") && body["success"].is_boolean() && !body["success"].get<bool>()) {
        std::optional<QString> message;
        if (body.contains("message")) message = scalarText(body["message"]);
        const ApiFailureText failure = message ? ApiFailureText(*message) : generalFailureText();
        throw failure.exception(AppExceptionType::validation, std::nullopt, errorCode(body),
                                errorDetails(body));
    }
    ApiEnvelope envelope;
    // A message that is not a text (a number, an object) is kept in its JSON text form.
    if (body.contains("message")) envelope.message = scalarText(body["message"]);
    Json& data = body.contains("data") ? body["data"] : body;
    if (data.is_object()) {
        envelope.data = std::move(data);
    } else if (data.is_array()) {
        envelope.data = Json::object();
        envelope.data["items"] = std::move(data);
    }
    return envelope;
}

std::optional<ApiFailureText> ApiResponseReader::messageFromErrorBody(const Json& body) {
    if (auto details = errorDetails(body); details && details->is_object()) {
        for (const auto& [key, value] : details->items()) {
            std::optional<QString> text;
            if (value.is_array()) {
                if (!value.empty()) text = scalarText(value.front());
            } else {
                text = scalarText(value);
            }
            if (text && !text->trimmed().isEmpty())
                return ApiFailureText(toQString(key) + QStringLiteral(": ") + text->trimmed());
        }
    }
    if (const QString message = trimmedText(body, "message"); !message.isEmpty())
        return ApiFailureText(message);

    const QString title = trimmedText(body, "title");
    const QString detail = trimmedText(body, "detail");
    const QString code = trimmedText(body, "error_code");
    if (code == QLatin1String("1010") || title.contains(QLatin1String("Error 1010")) ||
        detail.contains(QLatin1String("browser"))) {
        return ApiFailureText(edgeProxyBlockText());
    }
    if (!title.isEmpty())
        return ApiFailureText(detail.isEmpty() ? title : title + QStringLiteral(": ") + detail);

    const QString raw = rawText(body);
    if (raw.contains(QLatin1String("Error 1010")) || raw.contains(QLatin1String("browser_signature"))) {
        return ApiFailureText(edgeProxyBlockText());
    }
    if (raw.toLower().contains(QLatin1String("cloudflare")) && raw.contains(QLatin1String("403"))) {
        return ApiFailureText(TableText{screenKey("apiEdgeProxyRefused")});
    }
    return std::nullopt;
}

AppException ApiResponseReader::exceptionFrom(const ApiHttpResponse& response) {
    ApiFailureText failure;
    if (response.status == 404) {
        failure = ApiFailureText(notFoundText(response.method, response.path));
    } else if (response.hasResponse()) {
        failure = messageFromErrorBody(response.body).value_or(ApiFailureText());
    }
    if (failure.message.isEmpty()) failure = ApiFailureText(response.failureDescription);
    if (failure.message.isEmpty()) failure = generalFailureText();

    std::optional<int> status;
    if (response.hasResponse()) status = response.status;
    return failure.exception(typeOf(response), status, errorCode(response.body), errorDetails(response.body));
}

QString ApiResponseReader::errorMessageFrom(const ApiHttpResponse& response) {
    return errorTextFrom(response).message;
}

AppException ApiResponseReader::directFailure(const ApiHttpResponse& response, AppExceptionType type,
                                              std::optional<int> status, std::optional<QString> code) {
    return errorTextFrom(response).exception(type, status, std::move(code));
}

ApiFailureText ApiResponseReader::errorTextFrom(const ApiHttpResponse& response) {
    if (response.status == 404) return ApiFailureText(notFoundText(response.method, response.path));
    if (response.body.is_object() && response.body.contains("message") &&
        response.body["message"].is_string()) {
        const QString message = toQString(response.body["message"].get<std::string>());
        if (!message.trimmed().isEmpty()) return ApiFailureText(message);
    }
    if (!response.failureDescription.trimmed().isEmpty()) return ApiFailureText(response.failureDescription);
    return generalFailureText();
}

ApiFailureText::ApiFailureText(TableText row) : message(row.in(QStringLiteral("ar"))), text(std::move(row)) {}

AppException ApiFailureText::exception(AppExceptionType type, std::optional<int> status,
                                       std::optional<QString> code, std::optional<Json> details) const {
    if (text) return AppException(message, *text, type, status, std::move(code), std::move(details));
    return AppException(message, type, status, std::move(code), std::move(details));
}

} // namespace tpos
