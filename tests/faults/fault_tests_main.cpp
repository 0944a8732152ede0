#include "faults/compaction_driver.h"
#include "faults/stream_driver.h"
#include "loopback_guard/gtest_reporter.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstring>

// One binary, three roles: the tests, and (with --driver or --compaction-driver) the driver
// processes they start and kill.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc > 1 && std::strcmp(argv[1], "--driver") == 0) {
        // Nothing the driver runs shows a window; a core application starts several times faster.
        QCoreApplication application(argc, argv);
        return tpos::faults::StreamDriver(tpos::faults::DriverOptions::fromArguments(application.arguments()))
            .run();
    }
    if (argc > 1 && std::strcmp(argv[1], "--compaction-driver") == 0) {
        QCoreApplication application(argc, argv);
        return tpos::faults::runCompactionDriver(application.arguments().mid(2));
    }
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    failTestsThatLeaveLoopback();
    return RUN_ALL_TESTS();
}
