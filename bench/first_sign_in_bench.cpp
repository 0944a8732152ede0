#include "app/app_main.h"
#include "bench_event_loop.h"
#include "bench_terminal_start.h"
#include "core/errors/app_logger.h"
#include "core/storage/app_paths.h"
#include "features/register/application/pos_bootstrap_controller.h"
#include "test_backoffice.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMainWindow>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>

using namespace tpos;

namespace {

// A terminal that has never run, in an empty home folder of its own, and the test back-office on
// 127.0.0.1, on a thread of its own, serving the demo store with `products` generated products
// added (as `test_backoffice --products=N` serves it).
struct FreshSignInTerminal {
    QTemporaryDir home;
    QString previousRoot = AppPaths::root();
    std::unique_ptr<BenchOwnThread<TestBackoffice>> backoffice;

    explicit FreshSignInTerminal(int products) {
        AppPaths::setRoot(home.path());
        QString baseUrl;
        backoffice = std::make_unique<BenchOwnThread<TestBackoffice>>([] { return new TestBackoffice; });
        backoffice->run([&baseUrl, products](TestBackoffice& server) {
            if (server.listen(0) == 0) return;
            server.seedDemoStore();
            server.addGeneratedProducts(products);
            baseUrl = server.baseUrl();
        });
        if (baseUrl.isEmpty()) throw std::runtime_error("the test back-office cannot listen");
        qputenv("TARVELO_POS_API_BASE_URL", baseUrl.toUtf8());
    }
    ~FreshSignInTerminal() { AppPaths::setRoot(previousRoot); }
};

// The widget of that type and name the window shows, if any.
template <typename T> T* firstSignInShown(QWidget& window, const char* name) {
    for (T* found : window.findChildren<T*>(QString::fromLatin1(name)))
        if (found->isVisible()) return found;
    return nullptr;
}

// The main register's card on the register set-up page, once it can be tapped.
QAbstractButton* firstSignInRegisterCard(QWidget& window) {
    for (QAbstractButton* card : window.findChildren<QAbstractButton*>(QStringLiteral("RegisterCard")))
        if (card->isVisible() && card->isEnabled() && card->property("registerId").toString() == "11")
            return card;
    return nullptr;
}

} // namespace

// A fresh terminal at a big store: from the tap on "sign in" (the account's phone and password
// typed on the sign-in page) through the synchronisation, the register set-up and the tap on the
// main register, to the first frame of the staff selection page (offscreen). The back-office
// serves the demo store with N generated products (two sizes each). Beside the time, the longest
// stall of the UI thread within it ("longest_stall_ms", and "stall_busy_ms", the processor time
// the thread itself used in that stall). `TPOS_FIRST_SIGN_IN_TRACE=1` prints the log lines and
// every stall of 50 ms or more with their time.
static void BM_FirstSignInToStaffSelection(benchmark::State& state) {
    const bool trace = qEnvironmentVariableIsSet("TPOS_FIRST_SIGN_IN_TRACE");
    QElapsedTimer traceClock;
    AppLogger::setSink([trace, &traceClock](const QString& line) {
        if (trace && traceClock.isValid())
            std::fprintf(stderr, "%8.1f ms %s\n", traceClock.nsecsElapsed() / 1e6, line.toUtf8().constData());
    });
    double longestStall = 0;
    double longestBusy = 0;
    for (auto _ : state) {
        FreshSignInTerminal terminal(static_cast<int>(state.range(0)));
        ProviderContainer container; // outlives the window that shows its services
        auto window = std::make_unique<QMainWindow>();
        window->resize(1280, 720);
        if (startTerminal(container, window.get(), nullptr, benchWithoutUpdateChecks) != 0) {
            state.SkipWithError("the start failed");
            break;
        }
        window->show();
        QLineEdit* phone = nullptr;
        QLineEdit* password = nullptr;
        QAbstractButton* submit = nullptr;
        if (!benchStartWaitUntil([&] {
                phone = firstSignInShown<QLineEdit>(*window, "LoginPhoneField");
                password = firstSignInShown<QLineEdit>(*window, "LoginPasswordField");
                submit = firstSignInShown<QAbstractButton>(*window, "LoginSubmit");
                return phone && password && submit;
            })) {
            state.SkipWithError("the sign-in page never showed");
            break;
        }
        phone->setText(QStringLiteral("50001234"));
        password->setText(QString::fromLatin1(TestBackoffice::demoPassword));
        if (!benchStartWaitUntil([&] { return submit->isEnabled(); }, 10000)) {
            state.SkipWithError("the sign-in button stays off");
            break;
        }

        BenchStaffSelectionPainted painted;
        qApp->installEventFilter(&painted);
        BenchStallMeter stalls;
        if (trace)
            stalls.reportGapsOver(50, [](double endMs, double gapMs, double busyMs) {
                std::fprintf(stderr, "%8.1f ms stall of %.1f ms (%.1f ms busy)\n", endMs, gapMs, busyMs);
            });
        QElapsedTimer clock;
        clock.start();
        traceClock.start();
        stalls.start();
        submit->click();
        QAbstractButton* card = nullptr;
        const bool linked =
            benchStartWaitUntil([&] { return (card = firstSignInRegisterCard(*window)) != nullptr; });
        if (linked) card->click();
        const bool shown = linked && benchStartWaitUntil([&] { return painted.painted; });
        const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        stalls.stop();
        traceClock.invalidate();
        qApp->removeEventFilter(&painted);
        if (!shown) {
            state.SkipWithError(linked ? "the staff selection never showed"
                                       : "the register set-up never showed");
            break;
        }
        state.SetIterationTime(seconds);
        longestStall = std::max(longestStall, stalls.longest());
        longestBusy = std::max(longestBusy, stalls.longestBusy());

        // What the page starts after its first frame ends before the terminal goes, outside the time.
        const std::shared_ptr<PosBootstrapController> context =
            container.read(posBootstrapControllerProvider);
        benchStartWaitUntil([&] { return !context->state().isLoading() && !context->reloading(); });
    }
    state.counters["longest_stall_ms"] = longestStall;
    state.counters["stall_busy_ms"] = longestBusy;
    AppLogger::setSink(nullptr);
}
BENCHMARK(BM_FirstSignInToStaffSelection)
    ->Arg(50000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
