#include "core/offline/sync_status.h"

#include <array>

namespace tpos {

namespace {
constexpr std::array kNames{"pending", "syncing", "synced", "failed", "conflict", "blocked"};
} // namespace

QString syncStatusName(SyncStatus status) {
    return QString::fromLatin1(kNames[static_cast<std::size_t>(status)]);
}

SyncStatus syncStatusFromJson(const Json& value) {
    if (!value.is_string()) return SyncStatus::pending;
    const std::string& text = value.get_ref<const std::string&>();
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        if (text == kNames[i]) return static_cast<SyncStatus>(i);
    }
    return SyncStatus::pending;
}

} // namespace tpos
