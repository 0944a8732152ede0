#pragma once

#include "core/utils/json.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

namespace tpos {

// Why a request got no usable response at the transport level.
enum class ApiTransportFailure {
    none,        // a response arrived (its status may still be a failure)
    connection,  // the connection could not be made
    timeout,     // connect or receive time-out
    cancelled,   // aborted by the program
    certificate, // TLS handshake or certificate failure
    other,       // any other failure without a response
};

// The raw outcome of one request sent through the client: what the server answered, or why
// nothing usable arrived. Direct callers read it themselves; envelope requests map it.
struct ApiHttpResponse {
    QByteArray method; // upper case
    QString path;      // as requested, without the query
    int status = 0;    // 0 without a response
    ApiTransportFailure transportFailure = ApiTransportFailure::none;
    QString failureDescription; // the transport's own words; empty on success
    Json body;                  // decoded JSON when the reply declared JSON and parsed; else the text
    // Why a body that declared JSON was kept as text although it is JSON: nested too deeply to be
    // held safely (empty otherwise; malformed JSON is simply text).
    QString bodyRefusal;
    QList<std::pair<QByteArray, QByteArray>> headers; // the reply's header lines, as received

    bool hasResponse() const { return status != 0; }
    // A header's value by case-insensitive name; empty when the reply has none.
    QByteArray header(const QByteArray& name) const {
        for (const auto& [key, value] : headers) {
            if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
        }
        return {};
    }
    bool succeeded() const {
        return transportFailure == ApiTransportFailure::none && status >= 200 && status <= 299;
    }
};

} // namespace tpos
