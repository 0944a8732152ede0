#include "core/storage/app_storage.h"

namespace tpos {

// The defaults keep everything in memory; start-up installs the file-backed stores.
const Provider<SecureStore> secureStoreProvider{
    "secureStore",
    [](ProviderContainer&) -> std::shared_ptr<SecureStore> { return std::make_shared<MemorySecureStore>(); }};

const Provider<PreferencesStore> preferencesStoreProvider{
    "preferencesStore", [](ProviderContainer&) -> std::shared_ptr<PreferencesStore> {
        return std::make_shared<MemoryPreferencesStore>();
    }};

const Provider<AppStorage> appStorageProvider{"appStorage", [](ProviderContainer& container) {
                                                  return std::make_shared<AppStorage>(
                                                      container.read(secureStoreProvider),
                                                      container.read(preferencesStoreProvider));
                                              }};

} // namespace tpos
