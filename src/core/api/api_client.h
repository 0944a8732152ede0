#pragma once

#include "core/api/api_envelope.h"
#include "core/api/api_http_response.h"
#include "core/errors/app_exception.h"
#include "core/errors/secret_text.h"
#include "core/utils/json.h"
#include "core/utils/provider_container.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <qcorotask.h>
#include <utility>
#include <vector>

class QNetworkAccessManager;

namespace tpos {

// The five register-context headers, as their text values (none = header absent).
struct PosContextHeaders {
    std::optional<QString> storeId;
    std::optional<QString> registerId;
    std::optional<QString> registerCode;
    std::optional<QString> deviceId;
    std::optional<QString> deviceCode;
};

// The module's one client of the back-office API: default headers, the bearer token, register
// headers, request ids, auth traces, envelope unwrapping and failure mapping. Every request is sent
// once (no retries). Runs on the UI thread.
class ApiClient {
public:
    using Query = std::vector<std::pair<QString, QString>>;
    // Reads the stored account token before each request (none when signed out).
    using TokenReader = std::function<QCoro::Task<std::optional<QString>>()>;
    // When set, consulted before each request; its values replace the context headers of that request.
    using ContextHeaderSource = std::function<PosContextHeaders()>;
    using UnauthorizedHandler = std::function<void(const QString& authorization)>;

    struct Options {
        QString baseUrl = defaultBaseUrl();
        // Connect and receive time-out (no progress for this long fails the request).
        std::chrono::milliseconds timeout = std::chrono::seconds(15);
    };

    ApiClient();
    explicit ApiClient(Options options);
    ~ApiClient();
    ApiClient(const ApiClient&) = delete;
    ApiClient& operator=(const ApiClient&) = delete;

    // The build's server address, unless TARVELO_POS_API_BASE_URL names another one (http only for
    // loopback addresses; anything else must be https).
    static QString defaultBaseUrl();
    const QString& baseUrl() const { return _options.baseUrl; }
    std::chrono::milliseconds timeout() const { return _options.timeout; }

    QNetworkAccessManager& httpClient() const { return *_http; }

    void setTokenReader(TokenReader reader) { _tokenReader = std::move(reader); }
    void setContextHeaderSource(ContextHeaderSource source) { _contextSource = std::move(source); }
    static void setUnauthorizedHandler(UnauthorizedHandler handler);

    // Default headers.
    void setAuthToken(const QString& token);
    void clearAuthToken();
    std::optional<QString> authorizationHeader() const;
    std::optional<QString> authToken() const;

    // While a hold lives, every token this client lets go of (a sign-out after a 401, a new sign-in)
    // stays known to SecretText: a caller that still writes what came of requests made with it (a
    // synchronisation run's error records and queue entries) writes it blanked.
    class TokenHold {
    public:
        TokenHold(TokenHold&& other) noexcept = default;
        TokenHold& operator=(TokenHold&&) = delete;
        ~TokenHold();

    private:
        friend class ApiClient;
        struct Tokens;
        explicit TokenHold(std::shared_ptr<Tokens> tokens);
        std::shared_ptr<Tokens> _tokens;
    };
    [[nodiscard]] TokenHold holdTokens();

    void setLanguageCode(const QString& code);
    // Numbers or texts; none, blank and "null" remove the header.
    void setStoreId(const Json& value);
    void setRegisterId(const Json& value);
    void setRegisterCode(const Json& value);
    void setDeviceId(const Json& value);
    void setDeviceCode(const Json& value);
    void setPosContext(const Json& storeId, const Json& registerId, const Json& registerCode,
                       const Json& deviceId, const Json& deviceCode);
    void clearPosContext();
    std::optional<QString> defaultHeader(const QByteArray& name) const;

    // A request with the client's headers, token and traces; failures are returned, not thrown.
    // The path must already be encoded (build it with ApiPath).
    QCoro::Task<ApiHttpResponse> send(QByteArray method, QString path,
                                      std::optional<Json> body = std::nullopt, Query query = {});

    // Envelope requests: the reply unwrapped, every failure raised as an AppException.
    QCoro::Task<ApiEnvelope> getEnvelope(QString path, Query query = {});
    QCoro::Task<ApiEnvelope> postEnvelope(QString path, Json body);
    QCoro::Task<ApiEnvelope> putEnvelope(QString path, Json body);
    QCoro::Task<ApiEnvelope> deleteEnvelope(QString path);

    static QString errorMessageFrom(const ApiHttpResponse& response);
    // The same failure as an AppException that a screen shows in its own language.
    static AppException directFailure(const ApiHttpResponse& response, AppExceptionType type,
                                      std::optional<int> status, std::optional<QString> code = std::nullopt);

    // The only part of a token that is ever logged: the number before "|" of "id|secret", else "null".
    static QString tokenId(const std::optional<QString>& authorization);

    // Typed back-office requests.
    QCoro::Task<ApiEnvelope> login(QString deviceId, QString password, QString phone);
    QCoro::Task<ApiEnvelope> refreshDeviceToken(Json body);
    QCoro::Task<ApiEnvelope> fetchPosBootstrap();
    QCoro::Task<ApiEnvelope> validatePosContext();
    QCoro::Task<ApiEnvelope> fetchPosRegisters();
    QCoro::Task<ApiEnvelope> provisionPosRegister();
    // registerId: an integer, or null when the id is not numeric.
    QCoro::Task<ApiEnvelope> provisionPosDevice(QString deviceCode, std::optional<QString> registerCode,
                                                Json registerId);
    QCoro::Task<ApiEnvelope> openShift(Json employeeId, QString localShiftId, std::int64_t openingCashFils,
                                       QString registerId);
    QCoro::Task<ApiEnvelope> closeShift(std::int64_t closingCashFils, Json employeeId,
                                        std::optional<QString> notes, QString shiftId);
    QCoro::Task<ApiEnvelope> createPosPaymentMethod(QString nameAr, QString nameEn);
    QCoro::Task<ApiEnvelope> fetchProductByBarcode(QString code);
    QCoro::Task<ApiEnvelope> redeemCoupon(Json body);
    QCoro::Task<ApiEnvelope> pullPosSync(std::optional<QString> cursor);
    QCoro::Task<ApiEnvelope> pushPosSync(Json body);

    static QString openShiftPath(const QString& registerId);
    static QString closeShiftPath(const QString& shiftId);
    static QString productBarcodePath(const QString& code);
    static QString acceptOnlineOrderPath(std::int64_t orderId);
    static QString rejectOnlineOrderPath(std::int64_t orderId);

private:
    QCoro::Task<ApiEnvelope> envelope(QByteArray method, QString path, std::optional<Json> body, Query query);
    void setHeader(const QByteArray& name, const Json& value);
    void logTrace(const char* event, const ApiHttpResponse& response, const QString& requestId,
                  const std::optional<QString>& requestAuthorization, std::int64_t startedAtMicros) const;

    Options _options;
    std::unique_ptr<QNetworkAccessManager> _http;
    std::map<QByteArray, QString> _defaultHeaders; // names as sent; looked up case-insensitively
    // The token this client has made known to SecretText, so that an echo of it is blanked, and
    // the ones it let go of while a TokenHold lived.
    std::shared_ptr<TokenHold::Tokens> _tokens;
    TokenReader _tokenReader;
    ContextHeaderSource _contextSource;
};

extern const Provider<ApiClient> apiClientProvider;

} // namespace tpos
