#pragma once

#include "core/storage/preferences_store.h"
#include "core/storage/secure_store.h"

#include <memory>

namespace tpos {

// The module's access object for the secure store and the preferences store.
class AppStorage {
public:
    AppStorage(std::shared_ptr<SecureStore> secure, std::shared_ptr<PreferencesStore> preferences)
        : _secure(std::move(secure)), _preferences(std::move(preferences)) {}

    QCoro::Task<std::optional<QString>> getSecureString(QString key) { return _secure->read(std::move(key)); }
    QCoro::Task<> setSecureString(QString key, QString value) {
        return _secure->write(std::move(key), std::move(value));
    }
    QCoro::Task<> deleteSecureString(QString key) { return _secure->remove(std::move(key)); }

    QCoro::Task<std::optional<QString>> getString(QString key) {
        return _preferences->getString(std::move(key));
    }
    QCoro::Task<> setString(QString key, QString value) {
        return _preferences->setString(std::move(key), std::move(value));
    }

    SecureStore& secureStore() { return *_secure; }
    PreferencesStore& preferences() { return *_preferences; }

private:
    std::shared_ptr<SecureStore> _secure;
    std::shared_ptr<PreferencesStore> _preferences;
};

extern const Provider<AppStorage> appStorageProvider;

} // namespace tpos
