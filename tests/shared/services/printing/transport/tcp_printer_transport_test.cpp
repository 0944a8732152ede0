#include "shared/services/printing/transport/tcp_printer_transport.h"

#include "core/errors/app_exception.h"
#include "support/async_test.h"
#include "support/esc_pos_stream_decoder.h"
#include "support/fake_thermal_printer.h"
#include "support/sample_print_payloads.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>
#include <arpa/inet.h>
#include <coroutine>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

using namespace tpos;
using namespace std::chrono_literals;
using tpos::test::DecodedEscPos;
using tpos::test::FakeThermalPrinter;

namespace {

const QString localhost = QStringLiteral("127.0.0.1");

// Limits far above what any send here needs, even on a loaded machine where the fake printer, which
// reads on this same thread, gets little time: a test about a time-out sets its own.
TcpPrinterTransport patientTransport() {
    TcpPrinterTransport::Timeouts timeouts;
    timeouts.connect = 60s;
    timeouts.flush = 60s;
    return TcpPrinterTransport(timeouts);
}

// Long enough for 16 MiB over loopback on a loaded machine; the wait ends as soon as the jobs are in.
constexpr int jobWaitMs = 60'000;

QString transportFailureOf(QCoro::Task<void>&& task) {
    try {
        await(std::move(task));
    } catch (const AppException& error) {
        return error.message();
    }
    return {};
}

EscPosDocument receiptWithDrawer() {
    Json payload = test::receiptPayload("both");
    payload["receipt_settings"]["open_cash_drawer"] = true;
    return await(ThermalReceiptRasterizer().buildEscPos("receipt", payload));
}

} // namespace

TEST(TcpPrinterTransportTest, PrinterReceivesExactlyTheStream) {
    FakeThermalPrinter printer;
    const EscPosDocument document =
        await(ThermalReceiptRasterizer().buildEscPos("test_print", test::testPagePayload()));
    await(patientTransport().send(localhost, printer.port(), document.bytes));
    ASSERT_TRUE(printer.waitForJobs(1, jobWaitMs));
    EXPECT_EQ(printer.jobs().constFirst(), document.bytes);
    EXPECT_TRUE(DecodedEscPos::decode(printer.jobs().constFirst()).ok);
}

TEST(TcpPrinterTransportTest, CopiesAreSeparateConnectionsAndOnlyTheFirstOpensTheDrawer) {
    FakeThermalPrinter printer;
    const EscPosDocument document = receiptWithDrawer();
    ASSERT_TRUE(document.drawerPulse);
    await(patientTransport().sendCopies(localhost, printer.port(), document, 3));
    ASSERT_TRUE(printer.waitForJobs(3, jobWaitMs));
    EXPECT_EQ(printer.connectionCount(), 3);
    const auto first = DecodedEscPos::decode(printer.jobs()[0]);
    ASSERT_TRUE(first.ok);
    EXPECT_TRUE(first.drawerPulse);
    for (int copy : {1, 2}) {
        const auto later = DecodedEscPos::decode(printer.jobs()[copy]);
        ASSERT_TRUE(later.ok);
        EXPECT_FALSE(later.drawerPulse) << copy;
        EXPECT_EQ(later.bitmap, first.bitmap) << copy;
        EXPECT_EQ(printer.jobs()[copy], printer.jobs()[1]) << "copies after the first are identical";
    }
}

TEST(TcpPrinterTransportTest, CopiesWithoutDrawerAreIdenticalSends) {
    FakeThermalPrinter printer;
    const EscPosDocument document =
        await(ThermalReceiptRasterizer().buildEscPos("test_print", test::testPagePayload()));
    await(patientTransport().sendCopies(localhost, printer.port(), document, 2));
    ASSERT_TRUE(printer.waitForJobs(2, jobWaitMs));
    EXPECT_EQ(printer.jobs()[0], document.bytes);
    EXPECT_EQ(printer.jobs()[1], document.bytes);

    // Zero or negative copy counts still print once.
    FakeThermalPrinter once;
    await(patientTransport().sendCopies(localhost, once.port(), document, 0));
    ASSERT_TRUE(once.waitForJobs(1, jobWaitMs));
    EXPECT_EQ(once.connectionCount(), 1);
}

TEST(TcpPrinterTransportTest, AddressIsCheckedBeforeConnecting) {
    const struct {
        const char* why;
        QString host;
        std::optional<int> port;
        const char* error;
    } cases[] = {
        {"empty host", "", 9100, "TCP printer host is missing."},
        {"blank host", "   ", std::nullopt, "TCP printer host is missing."},
        {"port 0", localhost, 0, "TCP printer port is invalid."},
        {"port above 65535", localhost, 65536, "TCP printer port is invalid."},
        {"negative port", localhost, -1, "TCP printer port is invalid."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(transportFailureOf(patientTransport().send(c.host, c.port, "x")),
                  QString::fromUtf8(c.error))
            << c.why;
    }
}

namespace {

// The transport asked to reach one host and port; the connection goes to the fake printer, so the
// test owns no well-known port (a printer listener beside the suite, say on 9100, changes nothing).
struct RedirectedPrinterConnection {
    QString host;
    int port = 0;
};

TcpPrinterTransport transportOnto(quint16 printerPort, RedirectedPrinterConnection& asked) {
    TcpPrinterTransport::Timeouts timeouts;
    timeouts.connect = 60s;
    timeouts.flush = 60s;
    return TcpPrinterTransport(
        timeouts, [printerPort, &asked](QTcpSocket& socket, const QString& host, quint16 port) {
            asked = {host, port};
            socket.connectToHost(QHostAddress::LocalHost, printerPort, QIODevice::WriteOnly);
        });
}

} // namespace

TEST(TcpPrinterTransportTest, MissingPortMeans9100) {
    FakeThermalPrinter printer;
    RedirectedPrinterConnection asked;
    await(transportOnto(printer.port(), asked).send(localhost, std::nullopt, "hello"));
    EXPECT_EQ(asked.host, localhost);
    EXPECT_EQ(asked.port, TcpPrinterTransport::defaultPort);
    ASSERT_TRUE(printer.waitForJobs(1, jobWaitMs));
    EXPECT_EQ(printer.jobs().constFirst(), QByteArray("hello"));
}

// A zero-padded address is the machine it names: 127.0.0.010 is 127.0.0.10, never 127.0.0.8 (the
// octal reading). Both are this machine's, so a printer listens at the one and the other is free.
TEST(TcpPrinterTransportTest, ZeroPaddedAddressReachesTheMachineItNames) {
    FakeThermalPrinter printer(QHostAddress(QStringLiteral("127.0.0.10")));
    await(patientTransport().send(QStringLiteral("127.0.0.010"), printer.port(), "padded"));
    ASSERT_TRUE(printer.waitForJobs(1, jobWaitMs));
    EXPECT_EQ(printer.jobs().constFirst(), QByteArray("padded"));

    RedirectedPrinterConnection asked;
    EXPECT_EQ(transportFailureOf(
                  transportOnto(printer.port(), asked).send(QStringLiteral("10.0.0.256"), 9100, "x")),
              QStringLiteral("كل رقم في عنوان IP يكون من 0 إلى 255"));
    EXPECT_TRUE(asked.host.isEmpty()) << "nothing is tried for an address that names no machine";
}

// A printer at an IPv6 address is connected to by the address itself: the system looks a bracketed
// literal ("[fe80::1]", as the printer's address is written and stored) up as a name and finds none.
TEST(TcpPrinterTransportTest, AnIpv6PrinterIsConnectedToWithoutItsBrackets) {
    FakeThermalPrinter printer;
    RedirectedPrinterConnection asked;
    await(transportOnto(printer.port(), asked).send(QStringLiteral("[fe80::1]"), 9100, "six"));
    EXPECT_EQ(asked.host, QStringLiteral("fe80::1"));
    ASSERT_TRUE(printer.waitForJobs(1, jobWaitMs));
    EXPECT_EQ(printer.jobs().constFirst(), QByteArray("six"));
}

TEST(TcpPrinterTransportTest, RefusedConnectionFailsWithThePlatformText) {
    FakeThermalPrinter printer;
    const quint16 port = printer.port();
    printer.refuse();
    EXPECT_EQ(transportFailureOf(patientTransport().send(localhost, port, "x")),
              QStringLiteral("Connection refused"));
}

TEST(TcpPrinterTransportTest, PrinterHangingUpMidJobFailsTheSend) {
    FakeThermalPrinter printer;
    printer.setMode(FakeThermalPrinter::Mode::closeEarly);
    // Large enough that the hang-up is seen before the last byte leaves.
    const QByteArray big(16 * 1024 * 1024, '\x55');
    const QString error = transportFailureOf(patientTransport().send(localhost, printer.port(), big));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(printer.jobs().isEmpty());
}

TEST(TcpPrinterTransportTest, StalledPrinterTimesOutInsteadOfHoldingTheChain) {
    FakeThermalPrinter printer;
    printer.setMode(FakeThermalPrinter::Mode::stall);
    const QByteArray big(64 * 1024 * 1024, '\x55');
    TcpPrinterTransport::Timeouts timeouts;
    timeouts.flush = 400ms;
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(transportFailureOf(TcpPrinterTransport(timeouts).send(localhost, printer.port(), big)),
              TcpPrinterTransport::stoppedTakingText());
    // The limit holds from below; the upper bound only tells a time-out from a send that hangs.
    EXPECT_GE(timer.elapsed(), 400);
    EXPECT_LT(timer.elapsed(), 30'000);
}

namespace {

// A receipt as a printer gets it: at least 64 KB, more than a printer that stopped reading takes
// into its small buffer, and less than the system's send buffer, which takes it all at once.
EscPosDocument largeReceipt() {
    const EscPosDocument document =
        await(ThermalReceiptRasterizer().buildEscPos("receipt", test::receiptPayload("both", 12)));
    EXPECT_GE(document.bytes.size(), 64 * 1024);
    return document;
}

// A printer that takes connections with a receive buffer of 2 KB (the listener's own, so the
// connection starts with it).
constexpr int smallPrinterBuffer = 2048;

} // namespace

// A printer that takes the connection and stops reading (out of paper, cover open) has not printed a
// job the system still holds for it: the send fails when it has taken nothing more for the time
// limit, and as never sent when it took none of it. The connection is reset, so the printer, once
// it reads again, gets only what it had taken, never the whole job behind the cashier's back.
TEST(TcpPrinterTransportTest, AJobThePrinterDidNotTakeWholeIsNotSent) {
    const EscPosDocument receipt = largeReceipt();
    // As the system tells it, and as it would for a printer switched off once connected: every
    // byte the program handed over is still unacknowledged.
    const qint64 size = receipt.bytes.size();
    const TcpPrinterTransport::Unacknowledged nothingTaken = [size](const QTcpSocket& socket) {
        return std::optional<qint64>(size - socket.bytesToWrite());
    };
    struct Case {
        const char* why;
        TcpPrinterTransport::Unacknowledged unacknowledged;
        QString error;
        bool notSent;
    };
    const Case cases[] = {
        {"it took the first bytes into its buffer", {}, TcpPrinterTransport::stoppedTakingText(), false},
        {"it acknowledged nothing", nothingTaken, TcpPrinterTransport::tookNothingText(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        FakeThermalPrinter printer(QHostAddress(QHostAddress::LocalHost), smallPrinterBuffer);
        printer.setMode(FakeThermalPrinter::Mode::stall);
        TcpPrinterTransport::Timeouts timeouts;
        timeouts.connect = 60s;
        timeouts.flush = 500ms;
        const TcpPrinterTransport transport(timeouts, {}, c.unacknowledged);
        std::optional<AppException> failure;
        try {
            await(transport.send(localhost, printer.port(), receipt.bytes));
        } catch (const AppException& error) {
            failure = error;
        }
        ASSERT_TRUE(failure) << "a job the printer holds no byte of past its buffer is no print";
        EXPECT_EQ(failure->message(), c.error);
        EXPECT_EQ(failure->code() == TcpPrinterTransport::notSentCode(), c.notSent);

        printer.resume();
        ASSERT_TRUE(printer.waitForJobs(1, jobWaitMs));
        EXPECT_LE(printer.jobs().constFirst().size(), 4 * smallPrinterBuffer)
            << "the rest was dropped with the connection";
        EXPECT_FALSE(DecodedEscPos::decode(printer.jobs().constFirst()).ok);
        EXPECT_EQ(printer.connectionCount(), 1);
    }
}

// A printer that reads slowly but keeps reading gets the whole job, once, and the send succeeds.
TEST(TcpPrinterTransportTest, ASlowPrinterThatKeepsReadingGetsTheWholeJob) {
    const EscPosDocument receipt = largeReceipt();
    FakeThermalPrinter printer(QHostAddress(QHostAddress::LocalHost), smallPrinterBuffer);
    printer.setMode(FakeThermalPrinter::Mode::slowRead);
    await(patientTransport().send(localhost, printer.port(), receipt.bytes));
    ASSERT_TRUE(printer.waitForJobs(1, jobWaitMs));
    EXPECT_EQ(printer.jobs().constFirst(), receipt.bytes);
    EXPECT_EQ(printer.connectionCount(), 1);
}

TEST(TcpPrinterTransportTest, FailedCopyStopsTheRunAfterEarlierCopiesPrinted) {
    FakeThermalPrinter printer;
    printer.failConnection(2);
    EscPosDocument document;
    document.bytes = QByteArray(16 * 1024 * 1024, '\x55');
    const QString error =
        transportFailureOf(patientTransport().sendCopies(localhost, printer.port(), document, 3));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(printer.connectionCount(), 2) << "the third copy is never tried";
    ASSERT_TRUE(printer.waitForJobs(1, jobWaitMs));
    EXPECT_EQ(printer.jobs().size(), 1);
    EXPECT_EQ(printer.jobs().constFirst().size(), document.bytes.size());
}

// Some print servers end the connection themselves once they have the job. A printer that took every
// byte and then hung up has printed it; one that hung up part-way has not, and may have printed what
// it took.
TEST(TcpPrinterTransportTest, APrinterThatHangsUpItselfHasPrintedTheJobOnlyWhenItTookEveryByte) {
    const EscPosDocument receipt = largeReceipt();
    const qsizetype size = receipt.bytes.size();
    const struct {
        const char* why;
        qsizetype hangUpAfter;
        bool printed;
    } cases[] = {
        {"it read the whole job", size, true},
        {"it read half of the job", size / 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // A small buffer: what the printer has not read is not acknowledged either.
        FakeThermalPrinter printer(QHostAddress(QHostAddress::LocalHost), smallPrinterBuffer);
        printer.hangUpAfter(c.hangUpAfter);
        std::optional<AppException> failure;
        try {
            await(patientTransport().send(localhost, printer.port(), receipt.bytes));
        } catch (const AppException& error) {
            failure = error;
        }
        ASSERT_TRUE(printer.waitForJobs(1, jobWaitMs));
        EXPECT_EQ(printer.jobs().constFirst(), receipt.bytes.first(c.hangUpAfter));
        if (c.printed) {
            EXPECT_FALSE(failure) << "a printer that has the whole job failed it: "
                                  << failure->message().toStdString();
        } else {
            ASSERT_TRUE(failure) << "a job the printer hung up on part-way counted as printed";
            EXPECT_NE(failure->code(), TcpPrinterTransport::notSentCode()) << "the printer took part of it";
        }
    }
}

namespace {

// A gate the test opens from its own frame: the coroutine waiting at it goes on inside `open()`, not
// on a later turn of the event loop, so what it does up to its next wait is done when `open()`
// returns and before the event loop has run again.
class DirectGate {
public:
    bool await_ready() const noexcept { return _open; }
    void await_suspend(std::coroutine_handle<> handle) { _waiting = handle; }
    void await_resume() const noexcept {}
    bool waitedAt() const { return bool(_waiting); }
    void open() {
        _open = true;
        if (const std::coroutine_handle<> waiting = std::exchange(_waiting, {})) waiting.resume();
    }

private:
    bool _open = false;
    std::coroutine_handle<> _waiting;
};

QCoro::Task<> passThrough(DirectGate* gate) {
    co_await *gate;
}

// A printer's port served by the system alone: a connection is taken (and its bytes received) by the
// system while this thread is busy, and read here with plain blocking calls that run no event loop.
class SystemListener {
public:
    SystemListener() {
        _fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(_fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(_fd, 4) != 0 ||
            ::getsockname(_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            ADD_FAILURE() << "no listener on loopback";
        _port = ntohs(address.sin_port);
    }
    ~SystemListener() {
        if (_connection >= 0) ::close(_connection);
        ::close(_fd);
    }
    quint16 port() const { return _port; }
    // The bytes of the connection the system has received so far, waiting up to `waitMs` for the
    // first of them; the connection must be there already.
    QByteArray receivedBy(int waitMs) {
        if (_connection < 0) _connection = ::accept4(_fd, nullptr, nullptr, SOCK_NONBLOCK);
        if (_connection < 0) return {};
        pollfd readable{_connection, POLLIN, 0};
        if (::poll(&readable, 1, waitMs) <= 0) return {};
        QByteArray received;
        char buffer[65536];
        for (ssize_t count; (count = ::recv(_connection, buffer, sizeof buffer, 0)) > 0;)
            received.append(buffer, count);
        return received;
    }

private:
    int _fd = -1;
    int _connection = -1;
    quint16 _port = 0;
};

} // namespace

// The caller records that the job may have left (and syncs that to disk) just before its first byte
// is written. The bytes are handed to the system as that record is done, before the event loop runs
// again: a terminal stopped after the record has left the job with the system, which delivers it,
// rather than in its own buffer, where the stop would lose a job that the record says may have
// printed. Here the record ends inside the test's own call, and the printer's side already holds the
// job when that call returns, with no turn of the event loop in between.
TEST(TcpPrinterTransportTest, TheJobIsHandedToTheSystemAsSoonAsItsRecordIsDone) {
    SystemListener printer;
    DirectGate recorded;
    bool firstByteTold = false;
    TcpPrinterTransport::Handover handover;
    handover.beforeFirstByte = [&recorded] { return passThrough(&recorded); };
    handover.firstByteOut = [&firstByteTold] { firstByteTold = true; };
    const QByteArray job("\x1b@a receipt\n\x1dV\x42\x00", 16);
    const TcpPrinterTransport transport = patientTransport(); // outlives the send
    QCoro::Task<void> sending = transport.send(localhost, printer.port(), job, handover);
    ASSERT_TRUE(waitUntil([&] { return recorded.waitedAt(); })) << "connected, waiting for the record";
    EXPECT_FALSE(firstByteTold);

    recorded.open(); // the record is on disk: from here on the send runs up to its next wait
    EXPECT_TRUE(firstByteTold) << "the system took the first bytes before the event loop ran again";
    EXPECT_EQ(printer.receivedBy(10'000), job) << "what the printer's side holds with no turn of the loop";
    await(std::move(sending));
}
