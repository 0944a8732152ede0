#include "loopback_guard/gtest_reporter.h"
#include "shared/services/printing/rendering/receipt_fonts.h"

#include <QApplication>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // Documents print in the typeface the program ships (build/data/fonts), as on a terminal.
    tpos::ReceiptFonts::addThemeFontFolder(QCoreApplication::applicationDirPath() +
                                           QStringLiteral("/../data/fonts"));
    ::testing::InitGoogleMock(&argc, argv);
    failTestsThatLeaveLoopback();
    return RUN_ALL_TESTS();
}
