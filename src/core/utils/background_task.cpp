#include "core/utils/background_task.h"

#include <QCoreApplication>

namespace tpos {

QThreadPool& backgroundPool() {
    static QThreadPool* const workers = [] {
        auto* made = new QThreadPool;
        made->setObjectName(QStringLiteral("tpos.workers"));
        // As with Qt's own pool, work still under way (a record being written) is waited for when
        // the application ends.
        qAddPostRoutine([] { backgroundPool().waitForDone(); });
        return made;
    }();
    return *workers;
}

} // namespace tpos
