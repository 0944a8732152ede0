#pragma once

#include "core/update/app_update_info.h"
#include "core/utils/json.h"

namespace tpos {

// Reads the update server's reply. The server has answered in several shapes over time (flat,
// under "release", under "stable"/"packages"/<package>, "platforms"/"windows" or "default"), all
// accepted here.
class AppUpdateReply {
public:
    // The key of the patch object in the reply.
    static constexpr const char* patchKey = "code_push";

    // `base` carries the running version and build; the result keeps them.
    static AppUpdateInfo parse(const Json& reply, const AppUpdateInfo& base, const QString& packageName);

    // Compares dotted versions part by part ("2.0.10" > "2.0.9", "2.0" == "2.0.0"); parts that are
    // not numbers count as 0. None for `a` compares equal.
    static int compareVersions(const std::optional<QString>& a, const QString& b);
    // Whether the latest version/build is newer than the running one: build numbers decide when both
    // are integers and differ, else the versions.
    static bool isNewer(const std::optional<QString>& latestVersion,
                        const std::optional<QString>& latestBuild, const QString& currentVersion,
                        const QString& currentBuild);
};

} // namespace tpos
