#pragma once

#include "core/utils/json.h"
#include "core/utils/provider_container.h"

#include <qcorotask.h>

#include <QString>
#include <optional>

namespace tpos {

// Non-secret per-user settings (device identifiers, the chosen language). Read once, answered from
// memory afterwards; every write rewrites the whole store.
class PreferencesStore {
public:
    virtual ~PreferencesStore() = default;
    virtual QCoro::Task<std::optional<QString>> getString(QString key) = 0;
    virtual QCoro::Task<> setString(QString key, QString value) = 0;
};

class MemoryPreferencesStore final : public PreferencesStore {
public:
    QCoro::Task<std::optional<QString>> getString(QString key) override {
        const auto it = _values.find(toStdString(key));
        if (it == _values.end() || !it->is_string()) co_return std::nullopt;
        co_return it->get<QString>();
    }
    QCoro::Task<> setString(QString key, QString value) override {
        _values[toStdString(key)] = value;
        co_return;
    }

private:
    Json _values = Json::object();
};

extern const Provider<PreferencesStore> preferencesStoreProvider;

} // namespace tpos
