#include "core/utils/provider_container.h"

namespace tpos {

ProviderContainer::~ProviderContainer() {
    // A service may hold others it read at construction; release the newest first.
    for (auto it = _order.rbegin(); it != _order.rend(); ++it)
        _values.erase(*it);
}

} // namespace tpos
