#pragma once

class QThreadPool;

namespace tpos {

// The threads that read the stored queue for the outbound queue's index (OfflineQueue::preload).
// They are a pool of their own, apart from the global one.
class OfflineQueueReaders {
public:
    static QThreadPool& pool();
};

} // namespace tpos
