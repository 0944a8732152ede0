#include "features/sync/application/conflict_comparison.h"

#include "core/errors/app_exception.h"
#include "core/utils/bounded_json.h"

namespace tpos::ConflictComparison {

namespace {

const Json& objectOr(const Json& value) {
    static const Json empty = Json::object();
    return value.is_object() ? value : empty;
}

std::string jsonText(const Json& object, const std::string& key) {
    const auto it = object.find(key);
    return it == object.end() ? std::string("null") : it->dump();
}

} // namespace

QStringList changedFields(const SyncConflictRecord& record) {
    const Json& client = objectOr(record.clientPayload);
    const Json& server = objectOr(record.serverPayload);
    QStringList keys;
    for (const auto& item : client.items())
        keys << QString::fromStdString(item.key());
    for (const auto& item : server.items()) {
        if (!client.contains(item.key())) keys << QString::fromStdString(item.key());
    }
    QStringList changed;
    for (const QString& key : keys) {
        const std::string name = key.toStdString();
        if (jsonText(client, name) != jsonText(server, name)) changed << key;
    }
    return changed;
}

Json manualStartingPoint(const SyncConflictRecord& record) {
    const Json& client = objectOr(record.clientPayload);
    Json merged = objectOr(record.serverPayload);
    for (const auto& item : client.items())
        merged[item.key()] = item.value();
    return merged;
}

Json parseManualPayload(const QString& text) {
    BoundedJson::Result read = BoundedJson::read(text.toUtf8());
    if (!read.ok()) throw AppException(read.error, AppExceptionType::validation);
    Json parsed = std::move(read.value);
    if (!parsed.is_object())
        throw AppException(TableText{screenKey("syncManualNotAnObject")}, AppExceptionType::validation);
    return parsed;
}

} // namespace tpos::ConflictComparison
