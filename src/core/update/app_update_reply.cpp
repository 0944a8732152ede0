#include "core/update/app_update_reply.h"

#include "core/utils/json_read.h"

#include <QRegularExpression>
#include <utility>
#include <vector>

namespace tpos {

QString appUpdateStatusName(AppUpdateStatus status) {
    switch (status) {
    case AppUpdateStatus::disabled: return QStringLiteral("disabled");
    case AppUpdateStatus::offline: return QStringLiteral("offline");
    case AppUpdateStatus::upToDate: return QStringLiteral("upToDate");
    case AppUpdateStatus::available: return QStringLiteral("available");
    case AppUpdateStatus::failed: return QStringLiteral("failed");
    }
    return {};
}

namespace {
using Link = std::pair<const Json*, const char*>;

const Json* member(const Json* object, const char* key) {
    if (!object || !object->is_object()) return nullptr;
    const auto it = object->find(key);
    return it == object->end() ? nullptr : &*it;
}

const Json* objectOf(const Json* value) {
    return value && value->is_object() ? value : nullptr;
}

std::optional<QString> textOf(const Json* value) {
    if (!value || value->is_null()) return std::nullopt;
    return JsonRead::asText(*value);
}

// The update reply's own truth rule: numbers are true when not 0, texts only for true/1/yes.
bool booleanOf(const Json* value) {
    if (!value || value->is_null()) return false;
    if (value->is_boolean()) return value->get<bool>();
    if (value->is_number()) return value->get<double>() != 0.0;
    const auto text = JsonRead::asText(*value);
    if (!text) return false;
    const QString word = text->toLower();
    return word == QLatin1String("true") || word == QLatin1String("1") || word == QLatin1String("yes");
}

// The first link whose value is present and not null; a blank value there ends the chain.
const Json* chain(const std::vector<Link>& links) {
    for (const auto& [object, key] : links) {
        const Json* value = member(object, key);
        if (value && !value->is_null()) return value;
    }
    return nullptr;
}

std::optional<QString> textChain(const std::vector<Link>& links) {
    return textOf(chain(links));
}

bool looksLikeRelease(const Json* object) {
    for (const char* key : {"latest_version", "latest", "version", "download_url", "appinstaller_url"}) {
        if (member(object, key)) return true;
    }
    return false;
}

const Json* releaseFor(const Json* d, const QString& packageName) {
    if (looksLikeRelease(d)) return d;
    const Json* stable = objectOf(member(d, "stable"));
    const Json* s = stable ? stable : d;
    if (looksLikeRelease(s)) return s;
    if (const Json* packages = objectOf(member(s, "packages"))) {
        if (const Json* entry = objectOf(member(packages, toStdString(packageName).c_str()))) return entry;
    }
    if (const Json* platforms = objectOf(member(s, "platforms"))) {
        if (const Json* windows = objectOf(member(platforms, "windows"))) return windows;
    }
    return objectOf(member(s, "default"));
}

std::optional<std::int64_t> integerOf(const Json* value) {
    if (!value || value->is_null()) return std::nullopt;
    return JsonRead::asInteger(*value);
}

std::optional<std::int64_t> parseInteger(const QString& text) {
    bool ok = false;
    const qlonglong number = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<std::int64_t>(number) : std::nullopt;
}
} // namespace

int AppUpdateReply::compareVersions(const std::optional<QString>& a, const QString& b) {
    if (!a) return 0;
    static const QRegularExpression separators(QStringLiteral("[.+-]"));
    const QStringList left = a->split(separators);
    const QStringList right = b.split(separators);
    const qsizetype length = std::max(left.size(), right.size());
    for (qsizetype i = 0; i < length; ++i) {
        const std::int64_t x = i < left.size() ? parseInteger(left[i]).value_or(0) : 0;
        const std::int64_t y = i < right.size() ? parseInteger(right[i]).value_or(0) : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

bool AppUpdateReply::isNewer(const std::optional<QString>& latestVersion,
                             const std::optional<QString>& latestBuild, const QString& currentVersion,
                             const QString& currentBuild) {
    const auto latest = latestBuild ? parseInteger(*latestBuild) : std::nullopt;
    const auto current = parseInteger(currentBuild);
    if (latest && current && *latest != *current) return *latest > *current;
    return compareVersions(latestVersion, currentVersion) > 0;
}

AppUpdateInfo AppUpdateReply::parse(const Json& reply, const AppUpdateInfo& base,
                                    const QString& packageName) {
    AppUpdateInfo info = base;
    const Json* d = objectOf(member(&reply, "data"));
    if (!d) d = &reply;

    if (const Json* patch = objectOf(member(d, patchKey))) {
        info.patchEnabled = booleanOf(member(patch, "enabled"));
        info.patchMandatory = booleanOf(member(patch, "mandatory"));
        info.patchTrack = textOf(member(patch, "track")).value_or(QStringLiteral("stable"));
    }

    const Json* r = objectOf(member(d, "release"));
    if (!r) r = releaseFor(d, packageName);
    if (!r && !booleanOf(member(d, "update_available"))) {
        info.status = AppUpdateStatus::upToDate;
        return info;
    }
    if (!r) r = d;

    info.latestVersion =
        textChain({{d, "latest_version"}, {r, "latest_version"}, {r, "latest"}, {r, "version"}});
    info.latestBuildNumber = textChain({{d, "latest_build_number"},
                                        {r, "latest_build_number"},
                                        {r, "build_number"},
                                        {r, "buildNumber"},
                                        {r, "build"}});
    const auto minimumVersion =
        textChain({{d, "minimum_supported_version"}, {r, "min_supported_version"}, {r, "min_supported"}});
    const auto minimumBuild = integerOf(chain({{d, "minimum_build_number"}, {r, "min_build_number"}}));

    const bool updateFlag = member(d, "update_available")
                                ? booleanOf(member(d, "update_available"))
                                : isNewer(info.latestVersion, info.latestBuildNumber, base.currentVersion,
                                          base.currentBuildNumber);

    if (booleanOf(chain({{d, "force_update"}, {r, "mandatory"}, {r, "force_update"}, {r, "is_mandatory"}}))) {
        info.mandatory = true;
    } else if (minimumBuild) {
        info.mandatory = parseInteger(base.currentBuildNumber).value_or(0) < *minimumBuild;
    }
    if (!info.mandatory && compareVersions(minimumVersion, base.currentVersion) > 0) info.mandatory = true;

    const Json* action = objectOf(member(d, "action"));
    if (!action) action = objectOf(member(r, "action"));
    info.downloadUrl = textChain({{action, "url"},
                                  {r, "appinstaller_url"},
                                  {r, "store_url"},
                                  {r, "download_url"},
                                  {r, "downloadUrl"},
                                  {r, "url"}});
    info.status = updateFlag || info.mandatory ? AppUpdateStatus::available : AppUpdateStatus::upToDate;
    info.actionType = textOf(member(action, "type"));
    info.releaseNotesAr = textChain({{r, "release_notes_ar"}, {r, "releaseNotesAr"}});
    info.releaseNotesEn = textChain({{r, "release_notes_en"},
                                     {r, "releaseNotesEn"},
                                     {d, "release_notes"},
                                     {r, "release_notes"},
                                     {r, "releaseNotes"}});
    return info;
}

} // namespace tpos
