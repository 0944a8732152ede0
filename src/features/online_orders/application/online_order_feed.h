#pragma once

#include "core/utils/json.h"
#include "core/utils/provider_container.h"

#include <qcorotask.h>

#include <functional>
#include <memory>

namespace tpos {

// The live feed of this register's new online orders: the channel that the server's assignment
// names. The controller opens a new feed for every build and disposes of the old one.
class OnlineOrderFeed {
public:
    using ConnectionCallback = std::function<void(bool subscribed)>;
    using OrderCallback = std::function<void(const Json& order)>;

    virtual ~OnlineOrderFeed() = default;
    // Connects to the assigned channel; reports the subscription state and every new order.
    virtual QCoro::Task<> connectTo(Json assignmentData, ConnectionCallback onConnection,
                                    OrderCallback onOrder) = 0;
    // Closes the feed for good.
    virtual QCoro::Task<> dispose() = 0;
};

// Opens feeds. The program's source (the realtime channel over the back-office's sign-in) lives with
// the shared services, which define `onlineOrderFeedSourceProvider`.
class OnlineOrderFeedSource {
public:
    virtual ~OnlineOrderFeedSource() = default;
    virtual std::unique_ptr<OnlineOrderFeed> open() = 0;
};

// The platform's alert sound for a new online order; the shared services define
// `onlineOrderAlertSoundProvider` with the system's beep.
class OnlineOrderAlertSound {
public:
    virtual ~OnlineOrderAlertSound() = default;
    virtual void play() = 0;
};

extern const Provider<OnlineOrderFeedSource> onlineOrderFeedSourceProvider;
extern const Provider<OnlineOrderAlertSound> onlineOrderAlertSoundProvider;

} // namespace tpos
