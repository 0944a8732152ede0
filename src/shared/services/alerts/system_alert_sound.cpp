#include "features/online_orders/application/online_order_feed.h"

#include <QApplication>

namespace tpos {

namespace {

// The system's beep.
class BeepAlertSound final : public OnlineOrderAlertSound {
public:
    void play() override { QApplication::beep(); }
};

} // namespace

const Provider<OnlineOrderAlertSound> onlineOrderAlertSoundProvider{
    "onlineOrderAlertSound", [](ProviderContainer&) -> std::shared_ptr<OnlineOrderAlertSound> {
        return std::make_shared<BeepAlertSound>();
    }};

} // namespace tpos
