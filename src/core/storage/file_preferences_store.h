#pragma once

#include "core/storage/preferences_store.h"

namespace tpos {

// Preferences on Linux: one JSON object in "preferences.json" in the application-support folder,
// loaded on first access and kept in memory; every write rewrites the file atomically. A file that
// is not a JSON object is moved aside (so nothing is lost) and the store starts empty.
class FilePreferencesStore final : public PreferencesStore {
public:
    explicit FilePreferencesStore(QString directory);

    QCoro::Task<std::optional<QString>> getString(QString key) override;
    QCoro::Task<> setString(QString key, QString value) override;

    QString filePath() const { return _path; }

private:
    void ensureLoaded();

    QString _path;
    bool _loaded = false;
    Json _values = Json::object();
};

} // namespace tpos
