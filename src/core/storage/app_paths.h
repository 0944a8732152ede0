#pragma once

#include <QString>

namespace tpos {

// The user's folders that the stores live in. By default they come from QStandardPaths; tests and
// the local run point them at one folder of their own (setRoot, or the TARVELO_POS_HOME variable),
// which then holds "Documents" and "ApplicationSupport".
class AppPaths {
public:
    static QString documentsDir();
    static QString appSupportDir();

    static void setRoot(const QString& root); // empty restores the defaults
    static QString root();
};

} // namespace tpos
