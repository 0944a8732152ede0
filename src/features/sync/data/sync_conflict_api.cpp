#include "features/sync/data/sync_conflict_api.h"

#include "core/api/api_client.h"
#include "core/api/api_path.h"
#include "core/errors/app_exception.h"
#include "core/utils/json_read.h"

namespace tpos {

SyncConflictApi::SyncConflictApi(std::shared_ptr<ApiClient> api) : _api(std::move(api)) {}

QCoro::Task<std::vector<SyncConflictRecord>> SyncConflictApi::listOpen() {
    auto request = _api->getEnvelope(QStringLiteral("/api/pos/sync/conflicts"));
    const ApiEnvelope reply = co_await std::move(request);
    Json list = Json::array();
    if (const Json* value = JsonRead::firstNonNull(reply.data, {"data", "items", "conflicts"})) {
        list = *value;
        if (list.is_object()) {
            const Json* inner = JsonRead::firstNonNull(list, {"data", "items"});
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
    const Json* updated = JsonRead::firstNonNull(reply.data, {"data"});
    Json chosen = updated ? *updated : reply.data;
    if (const Json* conflict = JsonRead::firstNonNull(reply.data, {"conflict"});
        conflict && conflict->is_object())
        chosen = *conflict;
    co_return SyncConflictRecord::fromJson(chosen.is_object() ? chosen : Json::object());
}

} // namespace tpos
