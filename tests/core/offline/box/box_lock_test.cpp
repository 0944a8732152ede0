#include "box_test_support.h"

#include <QCoreApplication>
#include <QProcess>

using namespace tpos;
using namespace tpos::testing;

// The second process: this test binary run again on the child test below, told the folder by
// TPOS_BOX_LOCK_CHILD_DIR. It prints what happened to the open and exits 0 when it could try.
TEST(BoxLockChild, OpensTheBoxGivenByTheParent) {
    const QString dir = qEnvironmentVariable("TPOS_BOX_LOCK_CHILD_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "runs only as the child of BoxLock tests";
    try {
        Box::open(dir, "shared");
        std::printf("child-open: ok\n");
    } catch (const BoxIoError& error) {
        std::printf("child-open: refused: %s\n", error.what());
    }
}

namespace {
QString openFromChild(const QString& dir) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TPOS_BOX_LOCK_CHILD_DIR", dir);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=BoxLockChild.*"});
    if (!child.waitForFinished(30000)) return "child did not finish";
    return QString::fromUtf8(child.readAllStandardOutput());
}
} // namespace

class BoxLock : public BoxFolder {};

TEST_F(BoxLock, ASecondProcessCannotOpenAnOpenBox) {
    auto box = open("shared");
    box->put(BoxKey::ofText("k"), "v");
    const QByteArray before = fileBytes(path("shared.box"));
    const QString output = openFromChild(dir());
    EXPECT_TRUE(output.contains("child-open: refused: box shared is in use by another process"))
        << output.toStdString();
    EXPECT_EQ(fileBytes(path("shared.box")), before) << "the refused process touched nothing";

    box->close();
    EXPECT_TRUE(openFromChild(dir()).contains("child-open: ok")) << "free again once closed";
}
