#include "core/api/api_client.h"

#include "core/api/api_path.h"
#include "core/api/api_response_reader.h"
#include "core/errors/app_logger.h"
#include "core/storage/app_storage.h"
#include "core/utils/background_task.h"
#include "core/utils/bounded_json.h"
#include "core/utils/uuid.h"

#include <QDateTime>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <QtConcurrent>
#include <qcorofuture.h>
#include <qcoronetworkreply.h>
#include <qcorotimer.h>

#ifndef TPOS_API_BASE_URL
#define TPOS_API_BASE_URL "https://api.tarvelo.com"
#endif

namespace tpos {

// The token stored by sign-in goes with every request, so a token restored or replaced by another
// part of the program is used at once.
const Provider<ApiClient> apiClientProvider{
    "apiClient", [](ProviderContainer& container) {
        auto client = std::make_shared<ApiClient>();
        std::shared_ptr<AppStorage> storage = container.read(appStorageProvider);
        client->setTokenReader(
            [storage]() { return storage->getSecureString(QStringLiteral("auth_token")); });
        return client;
    }};

namespace {

const QByteArray authorizationName = QByteArrayLiteral("Authorization");
const QString loginPath = QStringLiteral("/api/auth/login");

ApiClient::UnauthorizedHandler& unauthorizedHandlerSlot() {
    static ApiClient::UnauthorizedHandler handler;
    return handler;
}

std::int64_t nowMicros() {
    return QDateTime::currentMSecsSinceEpoch() * 1000;
}

bool isTraced(const QString& path) {
    static const QStringList exact = {
        QStringLiteral("/api/auth/login"),    QStringLiteral("/api/auth/refresh-device-token"),
        QStringLiteral("/api/pos/bootstrap"), QStringLiteral("/api/pos/context"),
        QStringLiteral("/api/pos/staff"),     QStringLiteral("/api/pos/staff/verify-pin"),
    };
    return exact.contains(path) || path.startsWith(QLatin1String("/api/pos/sync/"));
}

std::optional<QString> findHeader(const std::map<QByteArray, QString>& headers, const QByteArray& name) {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            const QString trimmed = value.trimmed();
            if (trimmed.isEmpty()) return std::nullopt;
            return trimmed;
        }
    }
    return std::nullopt;
}

void eraseHeader(std::map<QByteArray, QString>& headers, const QByteArray& name) {
    std::erase_if(headers,
                  [&](const auto& entry) { return entry.first.compare(name, Qt::CaseInsensitive) == 0; });
}

QString durationText(std::int64_t startedAtMicros) {
    if (startedAtMicros <= 0) return QStringLiteral("unknown");
    return QString::number(static_cast<double>(nowMicros() - startedAtMicros) / 1000.0, 'f', 1);
}

// A header value's text form: texts as they are, numbers in decimal, null as none.
std::optional<QString> headerText(const Json& value) {
    if (value.is_null()) return std::nullopt;
    if (value.is_string()) return toQString(value.get<std::string>());
    return jsonText(value);
}

ApiTransportFailure failureKind(QNetworkReply::NetworkError error, bool timedOut) {
    switch (error) {
    case QNetworkReply::NoError: return ApiTransportFailure::none;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError: return ApiTransportFailure::connection;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError: return ApiTransportFailure::timeout;
    case QNetworkReply::OperationCanceledError:
        return timedOut ? ApiTransportFailure::timeout : ApiTransportFailure::cancelled;
    case QNetworkReply::SslHandshakeFailedError: return ApiTransportFailure::certificate;
    default: return ApiTransportFailure::other;
    }
}

Json decodeBody(const QByteArray& raw, const QString& contentType, QString& refusal) {
    if (contentType.contains(QLatin1String("json"), Qt::CaseInsensitive)) {
        BoundedJson::Result parsed = BoundedJson::read(raw);
        if (parsed.ok()) return std::move(parsed.value);
        if (parsed.failure == BoundedJson::Failure::tooDeep) refusal = parsed.error;
    }
    return Json(std::string(raw.constData(), static_cast<size_t>(raw.size())));
}

// Above this an answer (a pull of thousands of changes, a catalogue of tens of thousands of
// products) is decoded on a worker thread: decoding it here would hold up the screen.
constexpr qsizetype kDecodeAwayFromScreenBytes = 256 * 1024;

struct DecodedBody {
    Json body;
    QString refusal;
};

// At most this much of an answer is copied out of the reply before the event loop turns again.
constexpr qint64 kReceivedPieceBytes = 2 * 1024 * 1024;

// An answer's bytes, taken out of the reply piece by piece as they arrive. Read in one go once the
// answer is complete, a catalogue of tens of megabytes would be copied out of the reply's buffer
// on this thread in one piece (80 ms and more). Over loopback or a fast network tens of megabytes
// can arrive while this thread is busy elsewhere for a few milliseconds: each arrival takes one
// piece, and what is left once the answer is complete is taken a piece at a time, with the event
// loop turning in between.
struct ReceivedBody {
    std::vector<QByteArray> pieces;
    qsizetype size = 0;

    // Takes the next piece; true when more is waiting in the reply.
    bool takePieceFrom(QIODevice& reply) {
        const qint64 available = reply.bytesAvailable();
        if (available <= 0) return false;
        QByteArray piece = reply.read(std::min(available, kReceivedPieceBytes));
        if (piece.isEmpty()) return false;
        size += piece.size();
        pieces.push_back(std::move(piece));
        return reply.bytesAvailable() > 0;
    }
    QByteArray joined() const {
        if (pieces.size() == 1) return pieces.front();
        QByteArray whole;
        whole.reserve(size);
        for (const QByteArray& piece : pieces)
            whole.append(piece);
        return whole;
    }
};

QCoro::Task<DecodedBody> decodeBodyAside(ReceivedBody received, QString contentType) {
    if (received.size < kDecodeAwayFromScreenBytes) {
        DecodedBody decoded;
        decoded.body = decodeBody(received.joined(), contentType, decoded.refusal);
        co_return decoded;
    }
    // The pieces are joined, decoded and freed by the worker. The result is handed back by pointer
    // and moved out: a result copied out of its future would copy the whole decoded tree on this
    // thread, and the future's own copy would be freed here as well.
    QFuture<std::shared_ptr<DecodedBody>> decoding =
        QtConcurrent::run(&backgroundPool(), [received = std::move(received), contentType]() mutable {
            const ReceivedBody pieces = std::move(received);
            auto decoded = std::make_shared<DecodedBody>();
            decoded->body = decodeBody(pieces.joined(), contentType, decoded->refusal);
            return decoded;
        });
    const std::shared_ptr<DecodedBody> decoded = co_await decoding;
    co_return std::move(*decoded);
}

bool isLoopbackHost(const QString& host) {
    if (host == QLatin1String("localhost")) return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

ApiClient::ApiClient() : ApiClient(Options{}) {}

// The token in use, known to SecretText, and those let go of while holds lived: they stay known
// until the last hold ends.
struct ApiClient::TokenHold::Tokens {
    std::unique_ptr<SecretText::Held> current;
    std::vector<std::unique_ptr<SecretText::Held>> letGo;
    int holds = 0;

    void use(std::optional<QString> token) {
        if (current && token && current->secret() == *token) return;
        if (current && holds > 0) letGo.push_back(std::move(current));
        current.reset();
        if (token) current = std::make_unique<SecretText::Held>(*token);
    }
};

ApiClient::TokenHold::TokenHold(std::shared_ptr<Tokens> tokens) : _tokens(std::move(tokens)) {
    ++_tokens->holds;
}

ApiClient::TokenHold::~TokenHold() {
    if (_tokens && --_tokens->holds == 0) _tokens->letGo.clear();
}

ApiClient::TokenHold ApiClient::holdTokens() {
    return TokenHold(_tokens);
}

ApiClient::ApiClient(Options options)
    : _options(std::move(options)), _http(std::make_unique<QNetworkAccessManager>()),
      _tokens(std::make_shared<TokenHold::Tokens>()) {
    while (_options.baseUrl.endsWith(QLatin1Char('/')))
        _options.baseUrl.chop(1);
    _defaultHeaders[QByteArrayLiteral("Accept")] = QStringLiteral("application/json");
    _defaultHeaders[QByteArrayLiteral("Accept-Language")] = QStringLiteral("ar");
}

ApiClient::~ApiClient() = default;

QString ApiClient::defaultBaseUrl() {
    const QString built = QStringLiteral(TPOS_API_BASE_URL);
    const QString configured = qEnvironmentVariable("TARVELO_POS_API_BASE_URL").trimmed();
    if (configured.isEmpty()) return built;
    const QUrl url(configured, QUrl::StrictMode);
    const bool secure = url.scheme() == QLatin1String("https") && !url.host().isEmpty();
    const bool localPlain = url.scheme() == QLatin1String("http") && isLoopbackHost(url.host());
    if (!url.isValid() || !(secure || localPlain)) {
        // Plain HTTP would carry the account token in clear: only loopback test servers may use it.
        AppLogger::event(QStringLiteral("api.base_url.rejected"),
                         {{"reason", QStringLiteral("not_https_or_loopback")}});
        return built;
    }
    return configured;
}

void ApiClient::setUnauthorizedHandler(UnauthorizedHandler handler) {
    unauthorizedHandlerSlot() = std::move(handler);
}

void ApiClient::setAuthToken(const QString& token) {
    _tokens->use(token);
    eraseHeader(_defaultHeaders, authorizationName);
    _defaultHeaders[authorizationName] = QStringLiteral("Bearer ") + token;
}

void ApiClient::clearAuthToken() {
    _tokens->use(std::nullopt);
    eraseHeader(_defaultHeaders, authorizationName);
}

std::optional<QString> ApiClient::authorizationHeader() const {
    return findHeader(_defaultHeaders, authorizationName);
}

std::optional<QString> ApiClient::authToken() const {
    const auto header = authorizationHeader();
    if (!header) return std::nullopt;
    static const QRegularExpression bearer(QStringLiteral("^Bearer\\s+"));
    QString token = *header;
    token.remove(bearer);
    token = token.trimmed();
    if (token.isEmpty()) return std::nullopt;
    return token;
}

void ApiClient::setLanguageCode(const QString& code) {
    _defaultHeaders[QByteArrayLiteral("Accept-Language")] = code;
}

void ApiClient::setHeader(const QByteArray& name, const Json& value) {
    const QString text = headerText(value).value_or(QString()).trimmed();
    eraseHeader(_defaultHeaders, name);
    if (!text.isEmpty() && text != QLatin1String("null")) _defaultHeaders[name] = text;
}

void ApiClient::setStoreId(const Json& value) {
    setHeader(QByteArrayLiteral("X-Store-Id"), value);
}
void ApiClient::setRegisterId(const Json& value) {
    setHeader(QByteArrayLiteral("X-Register-Id"), value);
}
void ApiClient::setRegisterCode(const Json& value) {
    setHeader(QByteArrayLiteral("X-Register-Code"), value);
}
void ApiClient::setDeviceId(const Json& value) {
    setHeader(QByteArrayLiteral("X-Device-Id"), value);
}
void ApiClient::setDeviceCode(const Json& value) {
    setHeader(QByteArrayLiteral("X-Device-Code"), value);
}

void ApiClient::setPosContext(const Json& storeId, const Json& registerId, const Json& registerCode,
                              const Json& deviceId, const Json& deviceCode) {
    setStoreId(storeId);
    setRegisterId(registerId);
    setRegisterCode(registerCode);
    setDeviceId(deviceId);
    setDeviceCode(deviceCode);
}

void ApiClient::clearPosContext() {
    for (const char* name :
         {"X-Store-Id", "X-Register-Id", "X-Register-Code", "X-Device-Id", "X-Device-Code"}) {
        eraseHeader(_defaultHeaders, QByteArray(name));
    }
}

std::optional<QString> ApiClient::defaultHeader(const QByteArray& name) const {
    return findHeader(_defaultHeaders, name);
}

QString ApiClient::tokenId(const std::optional<QString>& authorization) {
    if (!authorization) return QStringLiteral("null");
    static const QRegularExpression bearer(QStringLiteral("^Bearer\\s*"));
    QString rest = *authorization;
    rest.remove(bearer);
    const qsizetype bar = rest.indexOf(QLatin1Char('|'));
    if (bar <= 0) return QStringLiteral("null");
    bool ok = false;
    const qlonglong id = rest.left(bar).toLongLong(&ok);
    return ok ? QString::number(id) : QStringLiteral("null");
}

QString ApiClient::errorMessageFrom(const ApiHttpResponse& response) {
    return ApiResponseReader::errorMessageFrom(response);
}

AppException ApiClient::directFailure(const ApiHttpResponse& response, AppExceptionType type,
                                      std::optional<int> status, std::optional<QString> code) {
    return ApiResponseReader::directFailure(response, type, status, std::move(code));
}

void ApiClient::logTrace(const char* event, const ApiHttpResponse& response, const QString& requestId,
                         const std::optional<QString>& requestAuthorization,
                         std::int64_t startedAtMicros) const {
    const QString name = QStringLiteral("api.auth_trace.") + QLatin1String(event);
    const QString method = QString::fromLatin1(response.method);
    const QString status = response.hasResponse() ? QString::number(response.status) : QStringLiteral("null");
    if (qstrcmp(event, "response") == 0) {
        AppLogger::event(name, {{"request_id", requestId},
                                {"method", method},
                                {"path", response.path},
                                {"status", status},
                                {"duration_ms", durationText(startedAtMicros)}});
        return;
    }
    const bool matches = requestAuthorization && requestAuthorization == authorizationHeader();
    AppLogger::event(
        name, {{"request_id", requestId},
               {"method", method},
               {"path", response.path},
               {"status", status},
               {"request_has_auth", requestAuthorization ? QStringLiteral("true") : QStringLiteral("false")},
               {"token_id", tokenId(requestAuthorization)},
               {"matches_current", matches ? QStringLiteral("true") : QStringLiteral("false")},
               {"duration_ms", durationText(startedAtMicros)}});
}

QCoro::Task<ApiHttpResponse> ApiClient::send(QByteArray method, QString path, std::optional<Json> body,
                                             Query query) {
    method = method.toUpper();
    std::map<QByteArray, QString> headers = _defaultHeaders;
    const QString requestId = uuidV4();
    headers[QByteArrayLiteral("X-Request-Id")] = requestId;
    headers[QByteArrayLiteral("X-Tarvelo-Client")] = QStringLiteral("pos-desktop");
    const std::int64_t startedAt = nowMicros();

    if (path == loginPath) {
        // The sign-in request never carries a token; the default header stays for later requests.
        eraseHeader(headers, authorizationName);
    } else if (_tokenReader) {
        const std::optional<QString> token = co_await _tokenReader();
        if (token && !token->trimmed().isEmpty()) {
            _tokens->use(token->trimmed());
            const QString value = QStringLiteral("Bearer ") + token->trimmed();
            eraseHeader(_defaultHeaders, authorizationName);
            _defaultHeaders[authorizationName] = value;
            eraseHeader(headers, authorizationName);
            headers[authorizationName] = value;
        }
    }
    if (_contextSource) {
        const PosContextHeaders context = _contextSource();
        const std::pair<const char*, const std::optional<QString>*> fields[] = {
            {"X-Store-Id", &context.storeId},           {"X-Register-Id", &context.registerId},
            {"X-Register-Code", &context.registerCode}, {"X-Device-Id", &context.deviceId},
            {"X-Device-Code", &context.deviceCode},
        };
        for (const auto& [name, value] : fields) {
            eraseHeader(headers, QByteArray(name));
            const QString text = value->value_or(QString()).trimmed();
            if (!text.isEmpty() && text != QLatin1String("null")) headers[QByteArray(name)] = text;
        }
    }
    const std::optional<QString> requestAuthorization = findHeader(headers, authorizationName);
    const bool traced = isTraced(path);
    if (traced) {
        AppLogger::event(
            QStringLiteral("api.auth_trace.request"),
            {{"request_id", requestId},
             {"method", QString::fromLatin1(method)},
             {"path", path},
             {"has_auth", requestAuthorization ? QStringLiteral("true") : QStringLiteral("false")},
             {"token_id", tokenId(requestAuthorization)}});
    }

    QString target = _options.baseUrl + path;
    if (!query.empty()) target += QLatin1Char('?') + ApiPath::query(query);
    QNetworkRequest request(QUrl::fromEncoded(target.toUtf8(), QUrl::StrictMode));
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value.toUtf8());
    // A redirect to another origin must not carry the account token along.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    QByteArray payload;
    if (body) {
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/json; charset=utf-8"));
        payload = QByteArray::fromStdString(body->dump());
    }

    QNetworkReply* reply = _http->sendCustomRequest(request, method, payload);
    // Connect and receive time-out: the request fails when nothing moves for this long.
    auto* idle = new QTimer(reply);
    idle->setSingleShot(true);
    QObject::connect(idle, &QTimer::timeout, reply, [reply] {
        reply->setProperty("tpos_timed_out", true);
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, idle, qOverload<>(&QTimer::start));
    QObject::connect(reply, &QNetworkReply::uploadProgress, idle, qOverload<>(&QTimer::start));
    auto received = std::make_shared<ReceivedBody>();
    QObject::connect(reply, &QIODevice::readyRead, reply,
                     [reply, received] { received->takePieceFrom(*reply); });
    idle->start(_options.timeout);
    co_await reply;
    idle->stop();
    // Once finished is enough: the rest of this call awaits, and a second finished (Qt sends one for
    // some aborted requests) must not resume it from the middle of an await.
    QObject::disconnect(reply, &QNetworkReply::finished, nullptr, nullptr);

    ApiHttpResponse response;
    response.method = method;
    response.path = path;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) response.status = status.toInt();
    response.headers = reply->rawHeaderPairs();
    if (reply->isOpen()) {
        while (received->takePieceFrom(*reply))
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    }
    const QString contentType = reply->header(QNetworkRequest::ContentTypeHeader).toString();
    const bool timedOut = reply->property("tpos_timed_out").toBool();
    const QNetworkReply::NetworkError error = reply->error();
    const QString errorText = reply->errorString();
    reply->deleteLater();
    auto decoding = decodeBodyAside(std::move(*received), contentType);
    DecodedBody decoded = co_await std::move(decoding);
    response.body = std::move(decoded.body);
    response.bodyRefusal = std::move(decoded.refusal);
    if (!(response.hasResponse() && error >= QNetworkReply::ContentAccessDenied &&
          error <= QNetworkReply::UnknownServerError)) {
        // Status errors are described below; transport errors keep their own kind.
        response.transportFailure = failureKind(error, timedOut);
    }
    switch (response.transportFailure) {
    case ApiTransportFailure::none:
        if (!response.succeeded())
            response.failureDescription =
                QStringLiteral("Server answered with status %1").arg(response.status);
        break;
    case ApiTransportFailure::connection:
        response.failureDescription = QStringLiteral("Connection error: ") + errorText;
        break;
    case ApiTransportFailure::timeout:
        response.failureDescription =
            QStringLiteral("Connection timeout: no answer within %1 ms").arg(_options.timeout.count());
        break;
    default: response.failureDescription = errorText; break;
    }

    if (response.succeeded()) {
        if (traced) logTrace("response", response, requestId, requestAuthorization, startedAt);
        co_return response;
    }
    // A refusal may echo the password or the PIN it was sent ("PIN 9786 is not valid"); whatever
    // is made of it later never holds them.
    const QStringList sentSecrets = body ? SecretText::sentIn(*body) : QStringList();
    if (!sentSecrets.isEmpty()) {
        response.body = SecretText::redactJson(response.body, sentSecrets);
        response.failureDescription = SecretText::redact(response.failureDescription, sentSecrets);
    }
    if (traced) logTrace("error", response, requestId, requestAuthorization, startedAt);
    // Only a 401 for the token in use now signs out: a late answer to an older token must not end
    // a newer session.
    if (response.status == 401 && requestAuthorization && requestAuthorization == authorizationHeader() &&
        unauthorizedHandlerSlot()) {
        unauthorizedHandlerSlot()(*requestAuthorization);
    }
    co_return response;
}

QCoro::Task<ApiEnvelope> ApiClient::envelope(QByteArray method, QString path, std::optional<Json> body,
                                             Query query) {
    ApiHttpResponse response =
        co_await send(std::move(method), std::move(path), std::move(body), std::move(query));
    if (!response.succeeded()) throw ApiResponseReader::exceptionFrom(response);
    if (!response.bodyRefusal.isEmpty()) {
        throw AppException(
            QStringLiteral("Invalid API response: ") + response.bodyRefusal,
            TableText{screenKey("apiInvalidResponseWhy"), {{"{reason}", response.bodyRefusal}}},
            AppExceptionType::invalidResponse);
    }
    co_return ApiResponseReader::readEnvelope(std::move(response.body));
}

QCoro::Task<ApiEnvelope> ApiClient::getEnvelope(QString path, Query query) {
    return envelope(QByteArrayLiteral("GET"), std::move(path), std::nullopt, std::move(query));
}

QCoro::Task<ApiEnvelope> ApiClient::postEnvelope(QString path, Json body) {
    return envelope(QByteArrayLiteral("POST"), std::move(path), std::move(body), {});
}

QCoro::Task<ApiEnvelope> ApiClient::putEnvelope(QString path, Json body) {
    return envelope(QByteArrayLiteral("PUT"), std::move(path), std::move(body), {});
}

QCoro::Task<ApiEnvelope> ApiClient::deleteEnvelope(QString path) {
    return envelope(QByteArrayLiteral("DELETE"), std::move(path), std::nullopt, {});
}

} // namespace tpos
