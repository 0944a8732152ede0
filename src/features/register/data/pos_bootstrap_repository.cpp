#include "features/register/data/pos_bootstrap_repository.h"

#include "core/api/register_json.h"
#include "core/errors/app_exception.h"
#include "core/errors/app_logger.h"
#include "core/localization/translation_table.h"
#include "core/offline/migration/local_schema_migrator.h"
#include "core/offline/offline_image_cache.h"
#include "core/utils/background_task.h"
#include "core/utils/bounded_json.h"
#include "core/utils/detached_task.h"
#include "core/utils/json_list_document.h"
#include "core/utils/json_read.h"
#include "features/modifiers/data/product_modifier_repository.h"
#include "features/staff/data/employee_local_repository.h"

#include <QtConcurrent>
#include <qcorofuture.h>

#include <algorithm>
#include <exception>
#include <string_view>

namespace tpos {

namespace {

const QString metaDeviceId = QStringLiteral("pos_device_id");
const QString metaDeviceCode = QStringLiteral("pos_device_code");
const QString metaRegisterId = QStringLiteral("pos_register_id");
const QString metaRegisterCode = QStringLiteral("pos_register_code");
const QString metaEmployeePhone = QStringLiteral("active_employee_phone");
// The mark of an account's stored copy that is the active one.
constexpr const char* kSameAsActive = "_same_as_active";

const Json* member(const Json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

bool notBlankMember(const Json& object, const char* key) {
    return RegisterJson::notBlank(member(object, key));
}

bool notBlankText(const std::optional<QString>& text) {
    if (!text) return false;
    const Json value = *text;
    return RegisterJson::notBlank(&value);
}

// Lower-cased but deliberately not trimmed: " suspended" is not the word "suspended".
QString statusWord(const Json& object) {
    const Json* status = member(object, "status");
    if (!status || status->is_null()) return QString();
    return JsonRead::asRawText(*status).value_or(QString()).toLower();
}

// A context refused: its wording from the table's register context block.
[[noreturn]] void refuse(const char* textKey, AppExceptionType type) {
    throw AppException(TableText{textKey}, type);
}

OfflineUseRefusal offlineRefusal(const char* textKey, AppExceptionType type) {
    const TableText text{textKey};
    return OfflineUseRefusal{text.in(QStringLiteral("ar")), text.in(QStringLiteral("en")), type, textKey};
}

// A store as the terminal knows it: by uuid where the server gives one, by id always.
struct StoreIdentity {
    std::optional<QString> uuid;
    std::optional<QString> id;

    static StoreIdentity of(const Json& store) {
        return {RegisterJson::cleanText(member(store, "uuid")), RegisterJson::cleanText(member(store, "id"))};
    }
    // Uuid with uuid when both have one, else id with id; unknown (false) when a side lacks both, so
    // one store seen with and without its uuid is never taken for two.
    bool differsFrom(const StoreIdentity& other) const {
        if (uuid && other.uuid) return *uuid != *other.uuid;
        if (id && other.id) return *id != *other.id;
        return false;
    }
};

QString trimmedOrEmpty(const std::optional<QString>& text) {
    return text ? text->trimmed() : QString();
}

Json optionalJson(const std::optional<QString>& text) {
    return text ? Json(*text) : Json(nullptr);
}

} // namespace

void validatePosBootstrap(const PosBootstrap& record, const Json& raw, bool storedCopy, UtcTime now,
                          bool offlineChecks) {
    if (!notBlankMember(record.store, "id")) {
        refuse(screenKey("contextRefusedNoStore"), AppExceptionType::invalidResponse);
    }
    if (!notBlankMember(record.user, "id") && !notBlankMember(record.user, "uuid") &&
        !notBlankMember(record.user, "phone_e164")) {
        refuse(screenKey("contextRefusedNoUser"), AppExceptionType::invalidResponse);
    }
    if (storedCopy && record.device.id.isEmpty() && !notBlankText(record.device.code)) {
        refuse(screenKey("contextRefusedNoDevice"), AppExceptionType::invalidResponse);
    }
    if (storedCopy && record.posRegister.id.isEmpty() && !notBlankText(record.posRegister.code)) {
        refuse(screenKey("contextRefusedNoRegister"), AppExceptionType::invalidResponse);
    }
    static const QStringList blockedUser{QStringLiteral("inactive"), QStringLiteral("blocked"),
                                         QStringLiteral("suspended"), QStringLiteral("disabled")};
    if (blockedUser.contains(statusWord(record.user))) {
        refuse(screenKey("contextRefusedUserInactive"), AppExceptionType::forbidden);
    }
    static const QStringList blockedStore{QStringLiteral("inactive"), QStringLiteral("blocked"),
                                          QStringLiteral("suspended"), QStringLiteral("rejected")};
    if (blockedStore.contains(statusWord(record.store))) {
        refuse(screenKey("contextRefusedStoreUnavailable"), AppExceptionType::forbidden);
    }
    const QStringList& permissions = record.permissions;
    if (!permissions.isEmpty() && !permissions.contains(QStringLiteral("*")) &&
        !permissions.contains(QStringLiteral("pos.access")) &&
        !permissions.contains(QStringLiteral("pos.sell"))) {
        refuse(screenKey("contextRefusedNoPosAccess"), AppExceptionType::forbidden);
    }
    if (!storedCopy || !offlineChecks) return;
    if (const std::optional<OfflineUseRefusal> refusal = offlineUseRefusal(raw, now))
        throw AppException(TableText{refusal->textKey}, refusal->type);
}

std::optional<OfflineUseRefusal> offlineUseRefusal(const Json& raw, UtcTime now) {
    const Json* cachedAt = member(raw, "_cached_at");
    const std::optional<UtcTime> savedAt = cachedAt && cachedAt->is_string()
                                               ? UtcTime::parse(toQString(cachedAt->get<std::string>()))
                                               : std::nullopt;
    if (!savedAt) {
        return offlineRefusal(screenKey("contextOfflineCopyOutdated"), AppExceptionType::validation);
    }
    // A stamp from the future means the clock was moved back; the copy's age cannot be trusted.
    if (*savedAt > now) {
        return offlineRefusal(screenKey("contextOfflineCopyTimeInvalid"), AppExceptionType::forbidden);
    }
    const Json* settings = member(raw, "offline_settings");
    if (!settings || !RegisterJson::strictBool(member(*settings, "allow_offline_sales"))) {
        return offlineRefusal(screenKey("contextOfflineSellingNotAllowed"), AppExceptionType::forbidden);
    }
    return std::nullopt;
}

PosBootstrapRepository::PosBootstrapRepository(std::shared_ptr<ApiClient> api,
                                               std::shared_ptr<OfflineStore> store,
                                               std::shared_ptr<OfflineQueue> queue,
                                               std::shared_ptr<const Clock> clock, UuidGenerator newId,
                                               Hooks hooks)
    : _api(std::move(api)), _store(std::move(store)), _queue(std::move(queue)), _clock(std::move(clock)),
      _newId(std::move(newId)), _hooks(std::move(hooks)) {}

QCoro::Task<PosBootstrap> PosBootstrapRepository::load() {
    co_await applyPersistedContextHeaders();
    std::exception_ptr failure;
    std::optional<AppException> serverError;
    try {
        PosBootstrap record = co_await loadRemote();
        co_return record;
    } catch (const AppException& error) {
        failure = std::current_exception();
        serverError = error;
    }
    // A stored copy the server did not confirm is no server answer to hand on.
    _serverLoadAwaited = false;
    const std::optional<int> status = serverError->statusCode();
    AppLogger::log(QStringLiteral("bootstrap.remote_failed type=") +
                   appExceptionTypeName(serverError->type()) + QStringLiteral(" status=") +
                   (status ? QString::number(*status) : QStringLiteral("null")) +
                   QStringLiteral(" message=") + serverError->message());
    const AppExceptionType type = serverError->type();
    const bool unreachable = type == AppExceptionType::offline || type == AppExceptionType::timeout ||
                             (status && (*status >= 500 || *status == 404));
    if (!unreachable) std::rethrow_exception(failure);

    std::optional<PosBootstrap> local = co_await loadLocal();
    if (!local) std::rethrow_exception(failure);
    {
        auto step = persistAndApplyContext(*local);
        co_await std::move(step);
    }
    co_return *local;
}

QCoro::Task<std::optional<PosBootstrap>> PosBootstrapRepository::loadLocal() {
    auto reading = loadLocalForStart();
    std::optional<StoredPosContext> stored = co_await std::move(reading);
    if (!stored) co_return std::optional<PosBootstrap>();
    if (stored->offlineRefusal)
        throw AppException(TableText{stored->offlineRefusal->textKey}, stored->offlineRefusal->type);
    co_return std::move(stored->record);
}

QCoro::Task<std::shared_ptr<const PosBootstrapRepository::StoredRead>>
PosBootstrapRepository::readStoredText(std::string text) const {
    struct Result {
        std::shared_ptr<const StoredRead> read;
        std::exception_ptr failure;
    };
    auto shared = std::make_shared<std::string>(std::move(text));
    // Decoded away from the UI thread, its product list on several threads.
    QFuture<Result> reading = QtConcurrent::run(&backgroundPool(), [shared]() {
        Result result;
        try {
            std::optional<JsonListDocument> document;
            document.emplace(std::move(*shared), "products");
            auto read = std::make_shared<StoredRead>();
            read->record = PosBootstrap::fromDocument(*document);
            read->members = std::move(document->members());
            read->text = document->releaseOriginal();
            result.read = std::move(read);
        } catch (...) {
            result.failure = std::current_exception();
        }
        return result;
    });
    Result result = co_await reading;
    if (result.failure) {
        try {
            std::rethrow_exception(result.failure);
        } catch (const JsonListDocumentError& error) {
            // As the store itself reports a record it cannot read.
            throw OfflineStoreFormatError(std::string("stored record bootstrap::active is not valid JSON: ") +
                                          error.what());
        }
    }
    co_return result.read;
}

QCoro::Task<std::optional<StoredPosContext>> PosBootstrapRepository::loadLocalForStart() {
    std::shared_ptr<const StoredRead> stored = _lastStoredRead;
    // The stored context is tens of megabytes and a start reads it several times: while it is the
    // text read last, it is compared where the store holds it rather than copied out, since a copy
    // writes that much fresh memory every time (up to 0.2 s a copy on a cold machine).
    bool unchanged = false;
    if (stored) {
        const std::string active = toStdString(activeKey);
        auto comparing = _store->visitTexts(collection, [&](std::string_view key, std::string_view text) {
            if (key == active) unchanged = text == stored->text;
        });
        co_await std::move(comparing);
    }
    if (!unchanged) {
        std::optional<std::string> text = co_await _store->getText(collection, activeKey);
        if (!text) co_return std::optional<StoredPosContext>();
        if (!stored || stored->text != *text) {
            auto reading = readStoredText(std::move(*text));
            stored = co_await std::move(reading);
            _lastStoredRead = stored;
        }
    }
    StoredPosContext context{stored->record, offlineUseRefusal(stored->members, _clock->now())};
    // Everything but the offline checks, which the caller weighs against the connection.
    validatePosBootstrap(context.record, stored->members, true, _clock->now(), false);
    co_await applyPersistedContextHeaders();
    {
        auto step = persistAndApplyContext(context.record);
        co_await std::move(step);
    }
    if (context.record.posMode == PosMode::restaurantCafe) startImagePrefetch(context.record);
    co_return context;
}

std::optional<Json> PosBootstrapRepository::membersIfLastRead(const std::string& text) const {
    const std::shared_ptr<const StoredRead> last = _lastStoredRead;
    if (!last || last->text != text) return std::nullopt;
    return last->members;
}

QCoro::Task<PosBootstrap> PosBootstrapRepository::refreshCatalog() {
    co_await applyPersistedContextHeaders();
    PosBootstrap record = co_await loadRemote();
    co_return record;
}

QCoro::Task<PosBootstrap> PosBootstrapRepository::loadRemote() {
    ApiEnvelope envelope = co_await _api->fetchPosBootstrap();
    // With a real catalogue the reply holds tens of thousands of products: it is read into rows on
    // a worker, and only small parts of it are handled on this thread.
    auto data = std::make_shared<const Json>(std::move(envelope.data));
    // (Handed back by pointer: a result is copied out of its future.)
    std::shared_ptr<PosBootstrap> read = co_await runInBackground(
        [data] { return std::make_shared<PosBootstrap>(PosBootstrap::fromJson(*data)); });
    PosBootstrap record = std::move(*read);
    read.reset();
    // A record that fails validation writes nothing at all.
    validatePosBootstrap(record, *data, false, _clock->now());
    {
        auto step = clearLocalDataWhenStoreChanges(record);
        co_await std::move(step);
    }
    {
        auto step = persistAndApplyContext(record);
        co_await std::move(step);
    }
    {
        auto step = cacheProductModifiers(data);
        co_await std::move(step);
    }
    {
        auto step = saveLocal(record);
        co_await std::move(step);
    }
    {
        auto step = saveEmployeesFromBootstrap(data);
        co_await std::move(step);
    }
    releaseInBackground(std::move(data));
    if (record.posMode == PosMode::restaurantCafe) startImagePrefetch(record);
    if (_serverLoadAwaited) {
        _serverLoadAwaited = false;
        _serverLoadOffered = record;
    } else {
        // An offer is the last answer stored: this later one makes it stale.
        _serverLoadOffered.reset();
    }
    co_return record;
}

void PosBootstrapRepository::offerNextServerLoad() {
    _serverLoadAwaited = true;
    _serverLoadOffered.reset();
}

std::optional<PosBootstrap> PosBootstrapRepository::takeServerLoadOffer() {
    // Asked for once: a load still to come hands nothing on.
    _serverLoadAwaited = false;
    std::optional<PosBootstrap> offered = std::move(_serverLoadOffered);
    _serverLoadOffered.reset();
    return offered;
}

QCoro::Task<> PosBootstrapRepository::clearLocalDataWhenStoreChanges(PosBootstrap record) {
    std::optional<Json> stored;
    {
        auto reading = storedStoreObject();
        stored = co_await std::move(reading);
    }
    if (!stored) co_return;
    const Json* storedStore = &*stored;
    if (!storedStore || !storedStore->is_object()) co_return;
    if (!StoreIdentity::of(*storedStore).differsFrom(StoreIdentity::of(record.store))) co_return;

    // Clearing would drop sales and shifts the server has never seen, and operations not queued yet
    // (a sale or adjustment stopped half-way, a customer whose entry is still owed): refuse until
    // they are through.
    int unsent = 0;
    if (_hooks.unsyncedWork) {
        auto counting = _hooks.unsyncedWork();
        unsent = co_await std::move(counting);
    }
    if (unsent > 0) {
        AppLogger::event(QStringLiteral("bootstrap.store_switch_refused"),
                         {{"unsent", QString::number(unsent)}});
        throw AppException(
            TableText{screenKey("contextStoreSwitchUnsynced"), {{"{count}", QString::number(unsent)}}},
            AppExceptionType::conflict, std::nullopt, QStringLiteral("store_switch_unsynced_queue"));
    }
    AppLogger::event(QStringLiteral("bootstrap.store_changed"));
    co_await _store->clearAll();
    co_await markClearedStoreCurrent(*_store);
    co_await _queue->reload();
    _api->clearPosContext();
}

QCoro::Task<std::optional<Json>> PosBootstrapRepository::storedStoreObject() {
    // The stored copy is tens of megabytes with a real catalogue: seen in a snapshot of the store,
    // and compared and read by a worker, so this thread neither copies nor reads it.
    auto stored = std::make_shared<OfflineStore::TextSnapshot>(co_await _store->snapshotTexts(collection));
    const std::string key = toStdString(activeKey);
    const auto found = std::find_if(stored->texts.begin(), stored->texts.end(),
                                    [&key](const auto& entry) { return entry.first == key; });
    if (found == stored->texts.end()) co_return std::nullopt;
    struct StoreRead {
        std::optional<Json> store; // null when the copy has none
        QString error;
    };
    const std::string_view text = found->second;
    const StoreRead read = co_await runInBackground([stored, text, last = _lastStoredRead] {
        // The copy a start has just read is not decoded again.
        if (last && last->text == text) {
            const Json* store = member(last->members, "store");
            return StoreRead{store ? *store : Json(), QString()};
        }
        BoundedJson::Result parsed = BoundedJson::read(text, BoundedJson::storedDepth);
        if (!parsed.ok()) return StoreRead{std::nullopt, parsed.error};
        const Json* store = member(parsed.value, "store");
        return StoreRead{store ? *store : Json(), QString()};
    });
    if (!read.store) {
        throw OfflineStoreFormatError("stored record bootstrap::active is not valid JSON: " +
                                      read.error.toStdString());
    }
    co_return read.store;
}

QCoro::Task<QString> PosBootstrapRepository::deviceCode() {
    const Json stored = co_await _store->getMetadata(metaDeviceCode);
    const QString code = stored.is_string() ? toQString(stored.get<std::string>()).trimmed() : QString();
    if (!code.isEmpty()) co_return code;
    const QString created = QStringLiteral("pos-") + _newId();
    auto write = _store->setMetadata(metaDeviceCode, Json(created));
    co_await std::move(write);
    co_return created;
}

QCoro::Task<> PosBootstrapRepository::applyPersistedContextHeaders() {
    const QString code = co_await deviceCode();
    _api->setDeviceCode(code);
    const Json deviceId = co_await _store->getMetadata(metaDeviceId);
    _api->setDeviceId(deviceId);
    const Json registerId = co_await _store->getMetadata(metaRegisterId);
    _api->setRegisterId(registerId);
    const Json registerCode = co_await _store->getMetadata(metaRegisterCode);
    _api->setRegisterCode(registerCode);
}

QCoro::Task<> PosBootstrapRepository::persistAndApplyContext(PosBootstrap record) {
    const Json* storeIdValue = member(record.store, "id");
    const Json storeId = storeIdValue ? *storeIdValue : Json(nullptr);
    _api->setPosContext(storeId, record.posRegister.id, optionalJson(record.posRegister.code),
                        record.device.id, optionalJson(record.device.code));
    // Empty values never overwrite what an earlier context stored.
    const std::pair<QString, QString> values[] = {
        {metaDeviceId, record.device.id.trimmed()},
        {metaDeviceCode, trimmedOrEmpty(record.device.code)},
        {metaRegisterId, record.posRegister.id.trimmed()},
        {metaRegisterCode, trimmedOrEmpty(record.posRegister.code)},
    };
    for (const auto& [key, value] : values) {
        if (value.isEmpty()) continue;
        auto write = _store->setMetadata(key, Json(value));
        co_await std::move(write);
    }
}

QCoro::Task<> PosBootstrapRepository::saveLocal(PosBootstrap record) {
    const QString stamp = _clock->now().toIsoString();
    auto shared = std::make_shared<const PosBootstrap>(std::move(record));
    // Tens of megabytes with a real catalogue: made into text, encoded and encrypted on workers.
    std::shared_ptr<std::string> text = co_await runInBackground([shared, stamp] {
        Json cachedAt = Json::object();
        cachedAt["_cached_at"] = stamp;
        return std::make_shared<std::string>(shared->toJsonText(cachedAt));
    });
    {
        auto write = writeContextText(activeKey, std::move(*text));
        co_await std::move(write);
    }
    if (_hooks.seedStock) {
        auto seeding = _hooks.seedStock(*shared);
        co_await std::move(seeding);
    }
    const Json phone = co_await _store->getMetadata(metaEmployeePhone);
    if (phone.is_string() && !phone.get<std::string>().empty()) {
        // The account's own copy is the active one: a note saying so, not a second copy of the
        // whole catalogue. Only that account can sign in without the server (another account's
        // sign-in empties the store), so the note never outlives the copy it points at.
        const QString key = QStringLiteral("employee_") + toQString(phone.get<std::string>());
        Json note = Json::object();
        note[kSameAsActive] = true;
        note["_cached_at"] = stamp;
        auto write = _store->put(collection, key, std::move(note));
        co_await std::move(write);
    }
}

QCoro::Task<> PosBootstrapRepository::writeContextText(QString key, std::string text) {
    // Written unconditionally (the last writer wins): the stored copy, as large as this one, is
    // neither read nor compared, and the large frame is encrypted and written by workers.
    co_await _store->writeText(collection, std::move(key), std::move(text));
}

QCoro::Task<> PosBootstrapRepository::restoreEmployeeBootstrap(QString phone) {
    auto remember = _store->setMetadata(metaEmployeePhone, Json(phone));
    co_await std::move(remember);
    const QString key = QStringLiteral("employee_") + phone;
    auto read = _store->getText(collection, key);
    std::optional<std::string> own = co_await std::move(read);
    if (!own) co_return;
    // A note: the active copy is already this account's. A whole copy (as earlier versions kept
    // one) becomes the active one.
    if (own->size() < 256) {
        const Json note = BoundedJson::parse(*own, BoundedJson::storedDepth);
        const auto mark = note.is_object() ? note.find(kSameAsActive) : note.end();
        if (mark != note.end() && mark->is_boolean() && mark->get<bool>()) co_return;
    }
    auto write = writeContextText(activeKey, std::move(*own));
    co_await std::move(write);
}

QCoro::Task<> PosBootstrapRepository::saveEmployeesFromBootstrap(std::shared_ptr<const Json> data) {
    const Json* list = RegisterJson::pick(*data, {"employees", "staff", "cashiers"});
    if (!list || !list->is_array()) co_return;
    EmployeeLocalRepository employees(_store);
    for (const Json& element : *list) {
        if (!element.is_object()) continue;
        const QString id = RegisterJson::rawTextOrEmpty(RegisterJson::pick(element, {"id", "employee_id"}));
        const QString name = RegisterJson::rawTextOrEmpty(RegisterJson::pick(element, {"name", "full_name"}));
        if (id.isEmpty() || name.isEmpty()) continue;
        Employee employee = Employee::fromJson(element);
        if (employee.id.isEmpty()) continue;
        {
            auto step = employees.save(std::move(employee));
            co_await std::move(step);
        }
    }
}

QCoro::Task<> PosBootstrapRepository::cacheProductModifiers(std::shared_ptr<const Json> data) {
    // The modifier cache has one writer, shared with the on-demand fetch of the selling screens.
    ProductModifierRepository modifiers(_store, _api);
    auto cache = modifiers.cacheBootstrap(std::move(data));
    co_await std::move(cache);
}

void PosBootstrapRepository::startImagePrefetch(const PosBootstrap& record) const {
    if (_hooks.prefetchImages) _hooks.prefetchImages(record.imageUrls());
}

} // namespace tpos
