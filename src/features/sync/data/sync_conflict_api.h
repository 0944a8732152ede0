#pragma once

#include "core/utils/json.h"
#include "features/sync/models/sync_conflict_record.h"

#include <qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace tpos {

class ApiClient;

// The server's list of open synchronisation conflicts and its resolution endpoint.
class SyncConflictApi {
public:
    explicit SyncConflictApi(std::shared_ptr<ApiClient> api);

    // Open conflicts with an id. A list value that is not a list is an error.
    QCoro::Task<std::vector<SyncConflictRecord>> listOpen();
    // strategy: "server_wins", "client_wins" or "manual"; the payload is sent only when given.
    QCoro::Task<SyncConflictRecord> resolve(SyncConflictRecord record, QString strategy,
                                            std::optional<Json> payload);

private:
    std::shared_ptr<ApiClient> _api;
};

} // namespace tpos
