#include "app/host_raw_printer_channel.h"
#include "core/host/method_call_codec.h"
#include "host_messenger.h"
#include "printer_method_channel.h"
#include "support/async_test.h"
#include "support/host_channel_call.h"
#include "support/qt_print.h"

#include <QSemaphore>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>

using namespace tpos;
using tpos::method_codec::MethodReply;
using tpos::test::hostCall;
using tpos::test::printerArguments;
using tpos::test::startHostCall;

namespace {

// An in-memory spooler: one installed printer, "Bar"; it keeps what it printed and the thread it
// ran on, and can be held inside a call until the test lets it go.
class FakeSpooler : public RawPrinterSpooler {
public:
    struct Shared {
        std::atomic<Qt::HANDLE> thread{nullptr};
        QSemaphore entered;
        QSemaphore release;
        std::atomic<bool> hold{false};
        QList<QByteArray> printed; // read after the calls are answered
        QStringList names;
    };
    explicit FakeSpooler(std::shared_ptr<Shared> shared) : _shared(std::move(shared)) {}

    QString source() const override { return QStringLiteral("fake"); }
    std::vector<InstalledPrinter> listPrinters() override {
        enter();
        return {{QStringLiteral("Bar"), QStringLiteral("USB001"), true}};
    }
    void probePrinter(const QString& name) override {
        enter();
        known(name);
    }
    void sendRawJob(const QString& name, const QByteArray& bytes) override {
        enter();
        known(name);
        _shared->names.append(name);
        _shared->printed.append(bytes);
    }

private:
    void enter() {
        _shared->thread = QThread::currentThreadId();
        if (_shared->hold) {
            _shared->entered.release();
            _shared->release.acquire();
        }
    }
    static void known(const QString& name) {
        if (name != QLatin1String("Bar"))
            throw SpoolerError(QStringLiteral("Unable to open printer: ") + name);
    }
    std::shared_ptr<Shared> _shared;
};

class SpoolerChannel : public ::testing::Test {
public:
    std::shared_ptr<FakeSpooler::Shared> shared = std::make_shared<FakeSpooler::Shared>();
    HostMessenger messenger;
    std::unique_ptr<PrinterMethodChannel> channel =
        std::make_unique<PrinterMethodChannel>(messenger, std::make_unique<FakeSpooler>(shared));

    // Two sends, "one" and "two", while the spooler holds inside the first; returns once it does.
    std::pair<std::shared_ptr<test::HostCallState>, std::shared_ptr<test::HostCallState>>
    startTwoHeldSends() {
        shared->hold = true;
        auto first = startHostCall(messenger, QStringLiteral("sendEscPos"),
                                   printerArguments(QStringLiteral("usb://windows?name=Bar"), "one"));
        auto second = startHostCall(messenger, QStringLiteral("sendEscPos"),
                                    printerArguments(QStringLiteral("usb://windows?name=Bar"), "two"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return shared->entered.tryAcquire(); }, 60000));
        return {first, second};
    }
    // Lets the held call finish; later calls run without holding.
    void releaseSpooler() {
        shared->hold = false;
        shared->release.release();
    }

    static QString errorOf(const MethodReply& reply) {
        if (reply.kind != MethodReply::Kind::error) return QStringLiteral("<no error>");
        EXPECT_EQ(reply.code, PrinterMethodChannel::errorCode);
        EXPECT_FALSE(reply.details.isValid()) << "failures carry no details";
        return reply.message;
    }
};

} // namespace

TEST_F(SpoolerChannel, ArgumentsAreCheckedBeforeTheSpoolerIsAsked) {
    QVariantMap wrongKinds;
    wrongKinds.insert(QStringLiteral("bytes"), QStringLiteral("text, not bytes"));
    wrongKinds.insert(QStringLiteral("connectionUri"), QStringLiteral("usb://windows?name=Bar"));
    QVariantMap numberUri;
    numberUri.insert(QStringLiteral("bytes"), QByteArray("x"));
    numberUri.insert(QStringLiteral("connectionUri"), 7);
    const struct {
        const char* method;
        QVariant arguments;
        QString error;
    } cases[] = {
        {"probePrinter", QVariant(), QStringLiteral("Printer arguments are missing.")},
        {"probePrinter", QVariantList{QStringLiteral("usb://windows?name=Bar")},
         QStringLiteral("Printer arguments are missing.")},
        {"probePrinter", QVariantMap(), QStringLiteral("connectionUri is required.")},
        {"probePrinter", printerArguments(QString()), QStringLiteral("connectionUri is required.")},
        {"probePrinter", printerArguments(QStringLiteral("usb://windows?rename=Bar")),
         QStringLiteral("Windows printer URI must contain the installed printer name.")},
        {"probePrinter", printerArguments(QStringLiteral("usb://windows?name=")),
         QStringLiteral("Installed Windows printer name is empty.")},
        {"sendEscPos", QVariantMap(), QStringLiteral("bytes is required.")}, // bytes are read first
        {"sendEscPos", printerArguments(QStringLiteral("usb://windows?name=Bar"), QByteArray("")),
         QStringLiteral("bytes is required.")},
        {"sendEscPos", wrongKinds, QStringLiteral("bytes is required.")},
        {"sendEscPos", numberUri, QStringLiteral("connectionUri is required.")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(errorOf(hostCall(messenger, QString::fromLatin1(c.method), c.arguments)), c.error)
            << c.method;
    }
    EXPECT_EQ(shared->thread.load(), nullptr) << "no call reached the spooler";
}

TEST_F(SpoolerChannel, TheThreeMethodsAnswerAndOthersAreNotImplemented) {
    const MethodReply listed =
        hostCall(messenger, QStringLiteral("discoverPrinters"), QStringLiteral("ignored"));
    ASSERT_EQ(listed.kind, MethodReply::Kind::success);
    const QVariantList printers = listed.value.toList();
    ASSERT_EQ(printers.size(), 1);
    const QVariantMap bar = printers[0].toMap();
    EXPECT_EQ(bar.value("name").toString(), QStringLiteral("Bar"));
    EXPECT_EQ(bar.value("type").toString(), QStringLiteral("usb"));
    EXPECT_EQ(bar.value("connectionUri").toString(), QStringLiteral("usb://windows?name=Bar"));
    const QVariantMap details = bar.value("details").toMap();
    EXPECT_EQ(details.value("source").toString(), QStringLiteral("fake"));
    EXPECT_EQ(details.value("port").toString(), QStringLiteral("USB001"));
    EXPECT_EQ(details.value("default"), QVariant(true));

    const QByteArray receipt("\x1b@\x00\xff receipt", 12);
    const MethodReply sent = hostCall(messenger, QStringLiteral("sendEscPos"),
                                      printerArguments(bar.value("connectionUri").toString(), receipt));
    EXPECT_EQ(sent.kind, MethodReply::Kind::success);
    EXPECT_FALSE(sent.value.isValid()) << "success without a value";
    EXPECT_EQ(
        hostCall(messenger, QStringLiteral("probePrinter"), printerArguments("usb://windows?name=Bar")).kind,
        MethodReply::Kind::success);
    EXPECT_EQ(errorOf(hostCall(messenger, QStringLiteral("probePrinter"),
                               printerArguments("usb://windows?name=Gone"))),
              QStringLiteral("Unable to open printer: Gone"))
        << "the spooler's failure text is the message";

    for (const char* other : {"SendEscPos", "printerDevicesChanged", ""}) {
        EXPECT_EQ(hostCall(messenger, QString::fromLatin1(other)).kind, MethodReply::Kind::notImplemented)
            << other;
    }
    ASSERT_EQ(shared->printed.size(), 1);
    EXPECT_EQ(shared->printed[0], receipt) << "bytes pass unchanged";
}

TEST_F(SpoolerChannel, TheModuleSeesTheHostsAnswersAsChannelResults) {
    HostRawPrinterChannel module(&messenger);
    const QVariantList printers = await(module.discoverPrinters());
    ASSERT_EQ(printers.size(), 1);
    await(module.sendEscPos(QByteArray("\x1b@", 2), QStringLiteral("usb://windows?name=Bar")));
    try {
        await(module.probePrinter(QStringLiteral("usb://windows?name=Gone")));
        ADD_FAILURE() << "an unknown printer is refused";
    } catch (const RawPrinterChannelError& error) {
        EXPECT_EQ(error.code(), QStringLiteral("PRINTER_OPERATION_FAILED"));
        EXPECT_EQ(error.message(), QStringLiteral("Unable to open printer: Gone"));
    }
    EXPECT_THROW(await(module.invokeMethod(QStringLiteral("other"), QVariant())),
                 RawPrinterChannelMissingError)
        << "not implemented";

    channel.reset(); // released: nothing serves the channel any more
    EXPECT_THROW(await(module.discoverPrinters()), RawPrinterChannelMissingError);
}

TEST_F(SpoolerChannel, TheSpoolerWorksOnItsOwnThreadWhileTheWindowThreadRuns) {
    const auto calls = startTwoHeldSends();
    const auto first = calls.first;
    const auto second = calls.second;
    EXPECT_NE(shared->thread.load(), QThread::currentThreadId());

    // The spooler is held inside the first call; the window thread still serves its timers.
    bool timerFired = false;
    QTimer::singleShot(0, [&] { timerFired = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return timerFired; }, 60000));
    EXPECT_EQ(first->replies, 0);

    releaseSpooler();
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->replies > 0 && second->replies > 0; }, 60000));
    EXPECT_EQ(shared->printed, (QList<QByteArray>{"one", "two"})) << "one call after the other, in order";
    EXPECT_EQ(first->replies, 1);
    EXPECT_EQ(second->replies, 1);
}

TEST_F(SpoolerChannel, ReleasingAnswersEveryCallOnceAndTruthfully) {
    const auto calls = startTwoHeldSends();
    const auto running = calls.first;
    const auto waiting = calls.second;
    releaseSpooler();
    channel.reset(); // waits for the call in progress; a call not yet started may or may not run

    EXPECT_EQ(running->replies, 1);
    EXPECT_EQ(method_codec::decodeReply(running->lastReply).kind, MethodReply::Kind::success)
        << "it printed, so it says so";
    EXPECT_EQ(waiting->replies, 1);
    const MethodReply second = method_codec::decodeReply(waiting->lastReply);
    if (second.kind == MethodReply::Kind::success) {
        EXPECT_EQ(shared->printed, (QList<QByteArray>{"one", "two"}));
    } else {
        EXPECT_EQ(errorOf(second), QStringLiteral("The printer channel was closed."));
        EXPECT_EQ(shared->printed, QList<QByteArray>{"one"});
    }
    EXPECT_EQ(hostCall(messenger, QStringLiteral("discoverPrinters")).kind, MethodReply::Kind::notImplemented)
        << "after the release nothing serves the channel";
}
