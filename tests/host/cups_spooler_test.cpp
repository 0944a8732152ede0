#include "app/host_raw_printer_channel.h"
#include "core/offline/memory_offline_store.h"
#include "cups_spooler.h"
#include "host_window.h"
#include "printer_address.h"
#include "shared/services/printing/runs/local_print_job.h"
#include "shared/services/printing/runs/print_run.h"
#include "support/async_test.h"
#include "support/esc_pos_stream_decoder.h"
#include "support/fake_thermal_printer.h"
#include "support/host_channel_call.h"
#include "support/private_cupsd.h"
#include "support/qt_print.h"
#include "support/sample_print_payloads.h"

#include <cups/cups.h>
#include <gtest/gtest.h>

using namespace tpos;
using tpos::method_codec::MethodReply;
using tpos::test::FakeThermalPrinter;
using tpos::test::hostCall;
using tpos::test::printerArguments;
using tpos::test::PrivateCupsd;

namespace {

// A receipt-like stream with every byte value in it: nothing may be translated on the way.
QByteArray receiptBytes() {
    QByteArray bytes("\x1b\x40\x1b\x61\x01", 5);
    for (int round = 0; round < 40; ++round)
        for (int value = 0; value < 256; ++value)
            bytes.append(static_cast<char>(value));
    bytes.append("\n\n\n\x1d\x56\x42\x00", 7);
    return bytes;
}

// The spooler's write stops half-way, as when the connection to the spooler breaks mid-document.
class HalfWritingCupsSpooler : public CupsSpooler {
protected:
    qint64 writeDocument(http_t* http, const QByteArray& bytes) override {
        const QByteArray half = bytes.left(bytes.size() / 2);
        cupsWriteRequestData(http, half.constData(), static_cast<size_t>(half.size()));
        return half.size();
    }
};

QString errorOf(const MethodReply& reply) {
    if (reply.kind != MethodReply::Kind::error) return QStringLiteral("<no error>");
    EXPECT_EQ(reply.code, PrinterMethodChannel::errorCode);
    return reply.message;
}

class SpoolerCups : public ::testing::Test {
public:
    FakeThermalPrinter sink;
    QString device = QStringLiteral("socket://127.0.0.1:%1").arg(sink.port());
    std::unique_ptr<PrivateCupsd> cupsd;
    HostMessenger messenger;
    std::unique_ptr<PrinterMethodChannel> channel;

    void SetUp() override {
        cupsd = std::make_unique<PrivateCupsd>(std::vector<PrivateCupsd::Queue>{
            {QStringLiteral("Receipt"), device, true},
            {QStringLiteral("طابعة_المطبخ"), device, true},
            {QStringLiteral("Closed"), device, false},
        });
        ASSERT_TRUE(cupsd->startError().isEmpty()) << cupsd->startError().toStdString();
        openChannel(std::make_unique<CupsSpooler>());
    }
    void TearDown() override {
        channel.reset();
        cupsd.reset();
    }
    void openChannel(std::unique_ptr<RawPrinterSpooler> spooler) {
        channel.reset();
        channel = std::make_unique<PrinterMethodChannel>(messenger, std::move(spooler));
    }
    // Every job the server was given has ended (printed, cancelled or aborted).
    bool allJobsEnded() const {
        const auto jobs = cupsd->jobs();
        return std::all_of(jobs.begin(), jobs.end(),
                           [](const PrivateCupsd::Job& job) { return job.state >= IPP_JSTATE_CANCELED; });
    }
};

} // namespace

TEST_F(SpoolerCups, AReceiptArrivesByteForByte) {
    const QByteArray receipt = receiptBytes();
    const MethodReply reply = hostCall(messenger, QStringLiteral("sendEscPos"),
                                       printerArguments("usb://windows?name=Receipt", receipt));
    ASSERT_EQ(reply.kind, MethodReply::Kind::success) << reply.message.toStdString();
    ASSERT_TRUE(sink.waitForJobs(1, 60000)) << cupsd->errorLogTail().toStdString();
    EXPECT_EQ(sink.jobs()[0], receipt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return allJobsEnded(); }, 60000));
    ASSERT_EQ(cupsd->jobs().size(), 1u);
    EXPECT_EQ(cupsd->jobs()[0].state, IPP_JSTATE_COMPLETED);

    // An Arabic queue name reaches the spooler through its encoded address.
    const MethodReply arabic = hostCall(messenger, QStringLiteral("sendEscPos"),
                                        printerArguments(QStringLiteral("usb://windows?name=") +
                                                             printer_address::percentEncode("طابعة_المطبخ"),
                                                         "\x1b@kitchen"));
    ASSERT_EQ(arabic.kind, MethodReply::Kind::success) << arabic.message.toStdString();
    ASSERT_TRUE(sink.waitForJobs(2, 60000));
    EXPECT_EQ(sink.jobs()[1], QByteArray("\x1b@kitchen"));
}

TEST_F(SpoolerCups, DiscoveryListsTheQueuesInTheAddressForm) {
    const MethodReply reply = hostCall(messenger, QStringLiteral("discoverPrinters"));
    ASSERT_EQ(reply.kind, MethodReply::Kind::success) << reply.message.toStdString();
    QMap<QString, QVariantMap> byName;
    for (const QVariant& entry : reply.value.toList())
        byName.insert(entry.toMap().value("name").toString(), entry.toMap());
    ASSERT_EQ(byName.size(), 3);
    const QVariantMap receipt = byName.value(QStringLiteral("Receipt"));
    EXPECT_EQ(receipt.value("type").toString(), QStringLiteral("usb"));
    EXPECT_EQ(receipt.value("connectionUri").toString(), QStringLiteral("usb://windows?name=Receipt"));
    EXPECT_EQ(receipt.value("details").toMap().value("source").toString(), QStringLiteral("cups"));
    EXPECT_EQ(receipt.value("details").toMap().value("port").toString(), device);
    EXPECT_EQ(receipt.value("details").toMap().value("default"), QVariant(false));
    EXPECT_EQ(byName.value(QStringLiteral("طابعة_المطبخ")).value("connectionUri").toString(),
              QStringLiteral(
                  "usb://windows?name=%D8%B7%D8%A7%D8%A8%D8%B9%D8%A9_%D8%A7%D9%84%D9%85%D8%B7%D8%A8%D8%AE"));

    // Each listed address works as it stands.
    EXPECT_EQ(hostCall(messenger, QStringLiteral("probePrinter"),
                       printerArguments(receipt.value("connectionUri").toString()))
                  .kind,
              MethodReply::Kind::success);
}

TEST_F(SpoolerCups, NamesNotOnTheSpoolersListAreRefused) {
    const char* unknown[] = {
        "usb://windows?name=Nope",
        "usb://windows?name=receipt",                // another spelling is another name
        "usb://windows?name=Receipt%3B%20touch%20x", // "Receipt; touch x": never reaches a command line
        "usb://windows?name=Receipt%00",             // a NUL does not cut the name short
        "usb://windows?name=Receipt%2Fjobs",
    };
    for (const char* uri : unknown) {
        EXPECT_TRUE(errorOf(hostCall(messenger, QStringLiteral("sendEscPos"), printerArguments(uri, "x")))
                        .startsWith(QStringLiteral("Unable to open printer: ")))
            << uri;
        EXPECT_TRUE(errorOf(hostCall(messenger, QStringLiteral("probePrinter"), printerArguments(uri)))
                        .startsWith(QStringLiteral("Unable to open printer: ")))
            << uri;
    }
    EXPECT_TRUE(cupsd->jobs().empty()) << "no job was made";
    EXPECT_EQ(sink.connectionCount(), 0);
}

TEST_F(SpoolerCups, ARejectingQueueFails) {
    EXPECT_EQ(errorOf(hostCall(messenger, QStringLiteral("probePrinter"),
                               printerArguments("usb://windows?name=Closed"))),
              QStringLiteral("Printer \"Closed\" is not accepting jobs."));
    const QString sent = errorOf(hostCall(messenger, QStringLiteral("sendEscPos"),
                                          printerArguments("usb://windows?name=Closed", "x")));
    EXPECT_TRUE(sent.startsWith(QStringLiteral("Unable to start print job: "))) << sent.toStdString();
    EXPECT_TRUE(cupsd->jobs().empty());
}

TEST_F(SpoolerCups, AFailedWriteCancelsTheJobAndPrintsNothing) {
    openChannel(std::make_unique<HalfWritingCupsSpooler>());
    const QByteArray receipt = receiptBytes();
    const QString failure = errorOf(hostCall(messenger, QStringLiteral("sendEscPos"),
                                             printerArguments("usb://windows?name=Receipt", receipt)));
    EXPECT_EQ(failure, QStringLiteral("Printer did not accept the full job: %1 of %2 bytes were written.")
                           .arg(receipt.size() / 2)
                           .arg(receipt.size()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return allJobsEnded(); }, 60000))
        << cupsd->errorLogTail().toStdString();
    ASSERT_EQ(cupsd->jobs().size(), 1u);
    EXPECT_EQ(cupsd->jobs()[0].state, IPP_JSTATE_CANCELED);

    // The next receipt prints alone: nothing of the half document came before it.
    openChannel(std::make_unique<CupsSpooler>());
    const MethodReply good = hostCall(messenger, QStringLiteral("sendEscPos"),
                                      printerArguments("usb://windows?name=Receipt", "\x1b@next"));
    ASSERT_EQ(good.kind, MethodReply::Kind::success) << good.message.toStdString();
    ASSERT_TRUE(sink.waitForJobs(1, 60000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return allJobsEnded(); }, 60000));
    EXPECT_EQ(sink.jobs(), QList<QByteArray>{QByteArray("\x1b@next")});
    EXPECT_EQ(sink.connectionCount(), 1);
}

TEST(SpoolerCupsEmpty, ASpoolerWithoutQueuesListsNone) {
    PrivateCupsd cupsd({});
    ASSERT_TRUE(cupsd.startError().isEmpty()) << cupsd.startError().toStdString();
    HostMessenger messenger;
    PrinterMethodChannel channel(messenger, std::make_unique<CupsSpooler>());
    const MethodReply reply = hostCall(messenger, QStringLiteral("discoverPrinters"));
    ASSERT_EQ(reply.kind, MethodReply::Kind::success) << reply.message.toStdString();
    EXPECT_TRUE(reply.value.toList().isEmpty());
}

namespace {
// The module's channel, keeping each document it hands to the host.
class RecordingChannel : public RawPrinterChannel {
public:
    explicit RecordingChannel(std::shared_ptr<RawPrinterChannel> inner) : _inner(std::move(inner)) {}
    QList<QByteArray> sent;
    QCoro::Task<QVariant> invokeMethod(QString method, QVariant arguments) override {
        if (method == QLatin1String("sendEscPos"))
            sent.append(arguments.toMap().value("bytes").toByteArray());
        co_return co_await _inner->invokeMethod(method, arguments);
    }

private:
    std::shared_ptr<RawPrinterChannel> _inner;
};
} // namespace

// The program's print path end to end: a stored receipt job, the module's print run, the host
// window's printer channel, the spooler, the queue's device.
TEST_F(SpoolerCups, AReceiptPrintedByTheProgramArrivesOnTheQueue) {
    channel.reset(); // the window opens its own, on the system spooler
    HostWindow window;
    auto recording =
        std::make_shared<RecordingChannel>(std::make_shared<HostRawPrinterChannel>(&window.messenger()));
    auto store = std::make_shared<MemoryOfflineStore>();

    Json printer = Json::object();
    printer["id"] = "usb-1";
    printer["name"] = "Receipt";
    printer["printer_type"] = "usb";
    printer["connection_uri"] = "usb://windows?name=Receipt";
    printer["settings_json"] = Json::object();
    printer["is_active"] = true;
    Json payload = test::receiptPayload("en");
    payload["printer"] = printer;
    LocalPrintJob job;
    job.id = QStringLiteral("receipt:inv-1:usb-1");
    job.type = QStringLiteral("receipt");
    job.payload = payload;
    job.createdAt = UtcTime::fromMillis(1'700'000'000'000);
    await(store->put(LocalPrintJob::collection, job.id, job.toJson()));

    auto run = std::make_shared<PrintRun>(store, recording);
    EXPECT_EQ(await(run->printPendingJobs()), 1);
    const LocalPrintJob done = LocalPrintJob::fromJson(*await(store->get(LocalPrintJob::collection, job.id)));
    EXPECT_EQ(done.status, LocalPrintJobStatus::completed)
        << done.lastError.value_or(QString()).toStdString();

    ASSERT_EQ(recording->sent.size(), 1);
    ASSERT_TRUE(sink.waitForJobs(1, 60000)) << cupsd->errorLogTail().toStdString();
    EXPECT_EQ(sink.jobs()[0], recording->sent[0]) << "the spooler passes the module's bytes unchanged";
    EXPECT_TRUE(test::DecodedEscPos::decode(sink.jobs()[0]).ok);
}
