#pragma once

#include "core/api/api_envelope.h"
#include "core/api/api_http_response.h"
#include "core/errors/app_exception.h"

#include <optional>

namespace tpos {

// How replies of the back-office become envelopes, and failures become AppExceptions with a
// message a cashier can act on.
class ApiResponseReader {
public:
    // The body of a successful envelope request; throws for a non-object body or success false.
    static ApiEnvelope readEnvelope(const Json& body);

    // The AppException for a failed request (transport failure or status outside 200-299).
    static AppException exceptionFrom(const ApiHttpResponse& response);

    // The message for a failed direct request: the not-found text for 404, else the body's
    // non-blank "message", else the transport's words, else a generic text.
    static QString errorMessageFrom(const ApiHttpResponse& response);

    // The message an error body carries (validation details, message, title, edge-proxy pages).
    static std::optional<QString> messageFromErrorBody(const Json& body);

    static QString notFoundText(const QByteArray& method, const QString& path);
    static QString edgeProxyBlockText();
};

} // namespace tpos
