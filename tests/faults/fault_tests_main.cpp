#include "faults/compaction_driver.h"
#include "faults/stream_driver.h"
#include "loopback_guard/gtest_reporter.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

// One binary, three roles: the tests, and (with --driver or --compaction-driver) the driver
// processes they start and kill.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc > 1 && std::strcmp(argv[1], "--driver") == 0) {
        bool printing = false;
        for (int i = 2; i < argc; ++i)
            printing = printing || std::strcmp(argv[i], "--receipt-printer") == 0 ||
                       std::strcmp(argv[i], "--kitchen-printer") == 0;
        // Nothing the driver runs shows a window; a core application starts several times faster.
        // Printing a receipt draws text, which needs the application of the screens.
        std::unique_ptr<QCoreApplication> application;
        if (printing)
            application = std::make_unique<QApplication>(argc, argv);
        else
            application = std::make_unique<QCoreApplication>(argc, argv);
        return tpos::faults::StreamDriver(
                   tpos::faults::DriverOptions::fromArguments(application->arguments()))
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
