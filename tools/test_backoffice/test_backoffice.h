#pragma once

#include "backoffice_http_server.h"

#include <QHostAddress>
#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>

using BackofficeJson = nlohmann::ordered_json;

// Everything the fake server knows; tests read and change it directly.
struct TestBackofficeState {
    BackofficeJson account = BackofficeJson::object(); // "phone_e164", "password", "user"
    BackofficeJson merchant = BackofficeJson::object();
    BackofficeJson store = BackofficeJson::object();
    BackofficeJson devices = BackofficeJson::array();
    BackofficeJson registers = BackofficeJson::array();
    BackofficeJson categories = BackofficeJson::array();
    BackofficeJson products = BackofficeJson::array();
    BackofficeJson paymentMethods = BackofficeJson::array();
    BackofficeJson taxes = BackofficeJson::array();
    BackofficeJson printers = BackofficeJson::array();
    BackofficeJson offlineSettings = BackofficeJson::object();
    // What the register context reply carries besides the store's records.
    BackofficeJson permissions = BackofficeJson::array({"pos.access", "pos.sell"});
    BackofficeJson posMode = "hybrid";
    BackofficeJson themeTokens = BackofficeJson::object();
    BackofficeJson staff = BackofficeJson::array(); // records with "pin_hash" (bcrypt)
    BackofficeJson shifts = BackofficeJson::array();
    BackofficeJson coupons = BackofficeJson::array();
    BackofficeJson onlineOrders = BackofficeJson::array(); // open while "status" is not accepted/rejected
    // The register's realtime assignment, and the key and secret that sign channel subscriptions.
    BackofficeJson realtimeAssignment = BackofficeJson{{"enabled", false}};
    QString realtimeKey = QStringLiteral("demo-key");
    QString realtimeSecret = QStringLiteral("demo-secret");
    BackofficeJson changes = BackofficeJson::array();       // served by the pull, cursor = position
    BackofficeJson pullConflicts = BackofficeJson::array(); // sent with every pull
    BackofficeJson pushed = BackofficeJson::object();       // idempotency key -> {"item", "result"}
    // Scripted push answers by entity uuid: the result to send instead of accepting the item (the
    // item is not recorded as pushed); an entity uuid in pushOmitted gets no result at all.
    std::map<QString, BackofficeJson> pushResults;
    QStringList pushOmitted;
    int pushRequests = 0;
    // Conflicts the server lists; a resolution sets "status" to "resolved" and keeps the decision.
    BackofficeJson conflicts = BackofficeJson::array();
    BackofficeJson resolutions = BackofficeJson::array(); // {"id", "strategy", "payload"?}
    std::map<QString, QString> tokens;                    // bearer token -> user id
    std::map<QString, int> pinFailures;       // staff id -> wrong PINs in a row (since the last right one)
    std::map<QString, qint64> pinLockedUntil; // staff id -> end of the lock (ms since the epoch)
    bool staffListCarriesPinHashes = false;
    long long nextId = 1000;
};

// A back-office fake on 127.0.0.1 that speaks the server's envelope
// {success, data, message, meta, error{code, message, details}}. Tests start one per test on a free
// port; the local run starts the program on a fixed one with the demo store.
class TestBackoffice : public QObject {
    Q_OBJECT
public:
    explicit TestBackoffice(QObject* parent = nullptr);
    ~TestBackoffice() override;

    // Listens on 127.0.0.1; port 0 picks a free one. Returns the port, or 0 on failure.
    quint16 listen(quint16 port = 0);
    QString baseUrl() const;

    TestBackofficeState& state() { return _state; }

    // Keeps the state in `folder` (made when missing): loads what an earlier run saved there, and
    // after every request that changed something saves it again, so that a restart of the server
    // changes nothing for the terminals. Returns false, with the reason, when the folder cannot be
    // used or its file cannot be read; a folder without a saved state gets the current one.
    bool keepStateIn(const QString& folder, QString* error = nullptr);
    // True when keepStateIn found a state an earlier run had saved.
    bool restoredSavedState() const { return _restored; }
    // Saves now (a test that changed state() directly); does nothing without a folder.
    bool saveState(QString* error = nullptr);

    // A small store: Arabic and English names, categories, products with variants and barcodes,
    // a manager and a cashier with PINs, two registers, payment methods and a coupon.
    void seedDemoStore();
    // The demo store as a restaurant: restaurant and café mode, kitchen tickets on, the shawarma
    // with a size-free choice of sauces and extras, and a kitchen printer at `kitchenPrinter`
    // ("tcp://127.0.0.1:9101") when one is given. Call after seedDemoStore.
    void seedRestaurantMode(const QString& kitchenPrinter = {});
    // A big store's catalogue: `count` more products, spread over the demo categories, each with
    // Arabic and English names, a code, a small and a large size with codes of their own, and
    // stock. Products the store already has are kept; the generated ones have ids from 100001.
    void addGeneratedProducts(int count);
    static constexpr const char* demoPhone = "+96550001234";
    static constexpr const char* demoPassword = "Tarvelo-Demo-2026";
    // The shop's business day runs on Kuwait time unless a test's settings say otherwise.
    static constexpr int businessOffsetMinutes = 180;

    // A bearer token the server accepts (as a sign-in would give).
    QString issueToken(const QString& userId = QStringLiteral("1"));
    void revokeTokens() { _state.tokens.clear(); }

    // The staff's PIN lock, the same rule as the terminal's own: the fifth wrong PIN in a row for one
    // employee locks that employee's PIN for pinLockSeconds, and every further wrong one locks it
    // again for twice as long as the last, up to an hour; a right PIN or a PIN reset ends the count.
    // While the lock runs no PIN is checked: the answer is 429 with Retry-After, the seconds left.
    static constexpr int pinFailuresBeforeLock = 5;
    static constexpr int defaultPinLockSeconds = 30;
    static constexpr int longestPinLockSeconds = 3600;
    void setPinLockSeconds(int seconds) { _pinLockSeconds = seconds; }
    // The clock the PIN lock is measured by, in milliseconds since the epoch: the system's unless a
    // test gives its own (so that a lock ends without the test waiting for it).
    void setClock(std::function<qint64()> nowMillis) { _nowMillis = std::move(nowMillis); }

    // Adds a staff member whose PIN is stored as a bcrypt hash; returns the record.
    BackofficeJson addStaff(long long id, const QString& name, const QString& role, const QString& pin,
                            const QString& phone = QString());

    // Scripted answers, consumed in order before the routes: `times` answers (negative: every
    // request) for the method ("*" any) and the raw, still encoded path ("*" any). A reply whose
    // status is 0 lets the route answer, with the reply's delay or drop applied.
    void script(const QByteArray& method, const QString& rawPath, BackofficeReply reply, int times = 1);
    void clearScripts() { _scripts.clear(); }

    // Leaves the next `times` requests for the method and the raw path unanswered until
    // releaseHeld(), so that a test can act while the terminal waits (for a pull, say). A held
    // request reaches the scripts and the routes, and requests(), only when it is released.
    void hold(const QByteArray& method, const QString& rawPath, int times = 1);
    int heldRequests() const { return _server->heldCount(); }
    void releaseHeld() { _server->releaseHeld(); }

    // Every request received, in order, scripted ones included.
    const QList<BackofficeRequest>& requests() const { return _requests; }
    QList<BackofficeRequest> requestsTo(const QString& rawPath) const;
    BackofficeRequest lastRequest() const {
        return _requests.isEmpty() ? BackofficeRequest{} : _requests.last();
    }
    void clearRequests() { _requests.clear(); }

    // Envelope helpers, public so that tests can script realistic answers.
    static BackofficeReply ok(const BackofficeJson& data, const QString& message = QString(),
                              int status = 200);
    static BackofficeReply fail(int status, const QString& code, const QString& message,
                                const BackofficeJson& details = nullptr);
    // A refusal worded for a person, in the language the request asks in (BackofficeRefusals).
    static BackofficeReply refuse(const BackofficeRequest& request, int status, const char* code);
    static BackofficeReply jsonReply(int status, const BackofficeJson& body);

private:
    struct Script {
        QByteArray method;
        QString rawPath;
        BackofficeReply reply;
        int remaining;
    };

    BackofficeReply handle(const BackofficeRequest& request);
    BackofficeReply answer(const BackofficeRequest& request);
    BackofficeReply route(const BackofficeRequest& request);
    BackofficeReply routeAuth(const BackofficeRequest& request, const QStringList& path);
    BackofficeReply routeContext(const BackofficeRequest& request, const QStringList& path);
    BackofficeReply routeShifts(const BackofficeRequest& request, const QStringList& path);
    BackofficeReply routeCatalogue(const BackofficeRequest& request, const QStringList& path);
    BackofficeReply routeSync(const BackofficeRequest& request, const QStringList& path);
    BackofficeReply routeStaff(const BackofficeRequest& request, const QStringList& path);
    BackofficeReply verifyPin(const BackofficeRequest& request, const BackofficeJson& body);
    BackofficeReply routeOnlineOrders(const BackofficeRequest& request, const QStringList& path);

    BackofficeJson currentDevice(const BackofficeRequest& request) const;
    BackofficeJson currentRegister(const BackofficeRequest& request) const;
    BackofficeReply bootstrapReply(const BackofficeRequest& request) const;
    // The register context's offline settings for this device and register.
    BackofficeJson offlineSettingsFor(const BackofficeJson& device, const BackofficeJson& pos) const;
    BackofficeJson publicStaff(const BackofficeJson& record, bool withPinHash) const;
    // A pushed stock adjustment ("product_id", "product_variant_id", a signed "quantity") moves the
    // stock figure of the entry it names and adds a "stock_balance" change to the pull.
    void applyStockAdjustment(const BackofficeJson& payload);
    // A pushed shop sale takes its counted goods off the server's stock; a pushed void of it, or a
    // refund with "restock", puts them back (a refund names no lines: the first that restocks
    // returns the whole sale, a later one nothing more). Either way the terminals hear of the new
    // figures on their next pull.
    void applyInvoiceStock(const BackofficeJson& item);
    // A shift opened or closed offline, as its queued change reaches the server.
    void applyPushedShift(const BackofficeJson& item, const BackofficeJson& entityId);
    bool accountPasswordMatches(const BackofficeJson& body) const;
    long long newId() { return ++_state.nextId; }

    TestBackofficeState _state;
    int _pinLockSeconds = defaultPinLockSeconds;
    std::function<qint64()> _nowMillis;
    QString _stateFile;          // empty: the state lives in memory only
    std::string _savedStateText; // what the file holds, so unchanged state is not written again
    bool _restored = false;
    std::unique_ptr<BackofficeHttpServer> _server;
    struct Hold {
        QByteArray method;
        QString rawPath;
        int remaining;
    };
    bool holds(const BackofficeRequest& request);

    QList<Script> _scripts;
    QList<Hold> _holds;
    QList<BackofficeRequest> _requests;
};
