#include "box_test_support.h"

#include <QCoreApplication>
#include <QProcess>

#include <csignal>

using namespace tpos;
using namespace tpos::testing;

// The second process: this test binary run again on the child test below, told the folder and
// what to do by TPOS_BOX_CHILD_DIR and TPOS_BOX_CHILD_ACTION ("open", or "write-and-die": append
// records, then be killed without closing anything).
TEST(BoxChildProcess, ActsOnTheBoxGivenByTheParent) {
    const QString dir = qEnvironmentVariable("TPOS_BOX_CHILD_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "runs only as the child of BoxLock tests";
    try {
        auto box = Box::open(dir, "shared", std::make_shared<BoxCipher>(fixedKey()));
        std::printf("child-open: ok\n");
        if (qEnvironmentVariable("TPOS_BOX_CHILD_ACTION") == QLatin1String("write-and-die")) {
            for (int i = 0; i < 100; ++i)
                box->put(BoxKey::ofText("sale::" + std::to_string(i)), i);
            std::fflush(stdout);
            std::raise(SIGKILL);
        }
    } catch (const BoxIoError& error) {
        std::printf("child-open: refused: %s\n", error.what());
    }
}

namespace {
QString runChild(const QString& dir, const QString& action = QStringLiteral("open")) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TPOS_BOX_CHILD_DIR", dir);
    environment.insert("TPOS_BOX_CHILD_ACTION", action);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=BoxChildProcess.*"});
    if (!child.waitForFinished(30000)) return "child did not finish";
    return QString::fromUtf8(child.readAllStandardOutput());
}
} // namespace

class BoxLock : public BoxFolder {};

TEST_F(BoxLock, ASecondProcessCannotOpenAnOpenBox) {
    auto box = open("shared", std::make_shared<BoxCipher>(fixedKey()));
    box->put(BoxKey::ofText("k"), "v");
    const QByteArray before = fileBytes(path("shared.box"));
    const QString output = runChild(dir());
    EXPECT_TRUE(output.contains("child-open: refused: box shared is in use by another process"))
        << output.toStdString();
    EXPECT_EQ(fileBytes(path("shared.box")), before) << "the refused process touched nothing";

    box->close();
    EXPECT_TRUE(runChild(dir()).contains("child-open: ok")) << "free again once closed";
}

TEST_F(BoxLock, AppendsSurviveAKilledProcess) {
    const QString output = runChild(dir(), QStringLiteral("write-and-die"));
    ASSERT_TRUE(output.contains("child-open: ok")) << output.toStdString();
    EXPECT_TRUE(QFile::exists(path("shared.lock"))) << "the killed process left its lock file";
    auto box = open("shared", std::make_shared<BoxCipher>(fixedKey()));
    EXPECT_EQ(box->size(), 100u) << "every acknowledged put was in the file";
    EXPECT_EQ(box->get(BoxKey::ofText("sale::99")), Json(99));
}
