#pragma once

#include "core/offline/offline_image_cache.h"
#include "core/offline/offline_store.h"

#include <QUrl>
#include <memory>

// A product image cache over `store` whose downloads may only go to 127.0.0.1, where nothing
// listens on port 1: a test puts the bytes it wants into the cache itself.
inline std::shared_ptr<tpos::OfflineImageCache>
loopbackImageCache(std::shared_ptr<tpos::OfflineStore> store) {
    tpos::OfflineImageCacheOptions options;
    options.baseUrl = QUrl("http://127.0.0.1:1");
    options.policy.schemes = {QStringLiteral("http")};
    options.policy.allowLocalAddresses = true;
    return std::make_shared<tpos::OfflineImageCache>(std::move(store), options);
}
