#pragma once

#include "core/api/api_envelope.h"
#include "core/api/api_http_response.h"
#include "core/errors/app_exception.h"

#include <optional>

namespace tpos {

// What a failed reply says: the server's own words, or a row of the translation table where the
// terminal words the failure itself (a route the server lacks, an edge proxy's page); the message is
// then the row's Arabic, as logs and callers comparing it have always read it.
struct ApiFailureText {
    ApiFailureText() = default;
    explicit ApiFailureText(QString words) : message(std::move(words)) {}
    explicit ApiFailureText(TableText row);
    ApiFailureText(QString words, TableText row) : message(std::move(words)), text(std::move(row)) {}

    QString message;
    std::optional<TableText> text;

    AppException exception(AppExceptionType type, std::optional<int> status,
                           std::optional<QString> code = std::nullopt,
                           std::optional<Json> details = std::nullopt) const;
};

// How replies of the back-office become envelopes, and failures become AppExceptions with a
// message a cashier can act on.
class ApiResponseReader {
public:
    // The body of a successful envelope request; throws for a non-object body or success false.
    static ApiEnvelope readEnvelope(const Json& body);
    // The same, taking the data out of a body nobody needs afterwards instead of copying it (a
    // register context of a large catalogue is tens of megabytes of decoded JSON).
    static ApiEnvelope readEnvelope(Json&& body);

    // The AppException for a failed request (transport failure or status outside 200-299).
    static AppException exceptionFrom(const ApiHttpResponse& response);

    // The message for a failed direct request: the not-found text for 404, else the body's
    // non-blank "message", else the transport's words, else a generic text.
    static QString errorMessageFrom(const ApiHttpResponse& response);
    static ApiFailureText errorTextFrom(const ApiHttpResponse& response);
    // The failure of a direct request, worded as errorMessageFrom words it, for a screen to show in
    // its language; type, status and code are the caller's.
    static AppException directFailure(const ApiHttpResponse& response, AppExceptionType type,
                                      std::optional<int> status, std::optional<QString> code = std::nullopt);

    // The message an error body carries (validation details, message, title, edge-proxy pages).
    static std::optional<ApiFailureText> messageFromErrorBody(const Json& body);

    static TableText notFoundText(const QByteArray& method, const QString& path);
    static TableText edgeProxyBlockText();
};

} // namespace tpos
