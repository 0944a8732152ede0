#include "features/sync/data/sync_conflict_api.h"

#include "core/api/api_client.h"
#include "core/api/api_path.h"
#include "core/errors/app_exception.h"

namespace tpos {

namespace {

// The first of the keys that is present (not null), else none.
const Json* firstPresent(const Json& object, std::initializer_list<const char*> keys) {
    if (!object.is_object()) return nullptr;
    for (const char* key : keys) {
        const auto it = object.find(key);
        if (it != object.end() && !it->is_null()) return &*it;
    }
    return nullptr;
}

} // namespace

SyncConflictApi::SyncConflictApi(std::shared_ptr<ApiClient> api) : _api(std::move(api)) {}

QCoro::Task<std::vector<SyncConflictRecord>> SyncConflictApi::listOpen() {
    auto request = _api->getEnvelope(QStringLiteral("/api/pos/sync/conflicts"));
    const ApiEnvelope reply = co_await std::move(request);
    Json list = Json::array();
    if (const Json* value = firstPresent(reply.data, {"data", "items", "conflicts"})) {
        list = *value;
        if (list.is_object()) {
            const Json* inner = firstPresent(list, {"data", "items"});
            list = inner ? *inner : Json::array();
        }
    }
    if (!list.is_array())
        throw AppException(QStringLiteral("The conflict list is not a list"),
                           AppExceptionType::invalidResponse);
    std::vector<SyncConflictRecord> open;
    for (const Json& element : list) {
        if (!element.is_object()) continue;
        SyncConflictRecord record = SyncConflictRecord::fromJson(element);
        if (!record.id.isEmpty() && record.status == QLatin1String("open")) open.push_back(std::move(record));
    }
    co_return open;
}

QCoro::Task<SyncConflictRecord> SyncConflictApi::resolve(SyncConflictRecord record, QString strategy,
                                                         std::optional<Json> payload) {
    Json body = Json::object();
    body["strategy"] = strategy;
    if (payload) body["payload"] = *payload;
    const QString path =
        QStringLiteral("/api/pos/sync/conflicts/") + ApiPath::segment(record.id) + QStringLiteral("/resolve");
    auto request = _api->postEnvelope(path, std::move(body));
    const ApiEnvelope reply = co_await std::move(request);
    const Json* updated = firstPresent(reply.data, {"data"});
    Json chosen = updated ? *updated : reply.data;
    if (const Json* conflict = firstPresent(reply.data, {"conflict"}); conflict && conflict->is_object())
        chosen = *conflict;
    co_return SyncConflictRecord::fromJson(chosen.is_object() ? chosen : Json::object());
}

} // namespace tpos
