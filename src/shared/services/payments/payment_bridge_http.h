#pragma once

#include <qcorotask.h>

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <chrono>
#include <optional>

namespace tpos {

struct PaymentBridgeTimeouts {
    std::chrono::milliseconds connect{5000};
    std::chrono::milliseconds send{10000};
    std::chrono::milliseconds receive{90000}; // counted from the last byte received
};

struct PaymentBridgeRequest {
    QByteArray method;
    QUrl url; // "http" or "https"
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QList<QSslCertificate> extraAuthorities; // trusted beside the system's for this bridge
    std::optional<std::chrono::milliseconds> overallLimit;
};

struct PaymentBridgeResponse {
    std::optional<int> status; // none when no complete answer came back
    QByteArray body;
    QString error;             // empty when a complete answer came back
    bool limitReached = false; // the overall limit ended the call
    bool requestSent = false;  // writing of the request began: the bridge may have acted on it

    bool succeeded() const { return status && *status >= 200 && *status <= 299; }
};

// One HTTP/1.1 exchange on a fresh connection, sent exactly once: a charge must never be repeated
// behind the caller's back (a general-purpose client resends a request when a connection drops).
// TLS is verified against the system's authorities plus the request's own; never downgraded.
QCoro::Task<PaymentBridgeResponse> sendPaymentBridgeRequest(PaymentBridgeRequest request,
                                                            PaymentBridgeTimeouts timeouts);

} // namespace tpos
