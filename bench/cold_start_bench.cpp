#include "app/app_main.h"
#include "app/app_startup.h"
#include "app/tarvelo_pos_app.h"
#include "bench_catalogue.h"
#include "bench_event_loop.h"
#include "bench_past_sales.h"
#include "bench_terminal_start.h"
#include "core/errors/app_logger.h"
#include "core/offline/box/box.h"
#include "core/storage/app_paths.h"
#include "core/update/app_update_service.h"
#include "core/update/patch_update_service.h"
#include "core/utils/json_list_document.h"
#include "core/utils/wait_for.h"
#include "features/auth/application/login_controller.h"
#include "features/auth/presentation/staff/employee_selection_page.h"
#include "features/register/application/pos_bootstrap_controller.h"
#include "features/register/data/pos_bootstrap_repository.h"
#include "shared/ui/router/router_view.h"
#include "test_backoffice.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <stdexcept>
#include <utility>

using namespace tpos;

namespace {

constexpr int kColdStartProducts = 50000;
constexpr int kColdStartSales = 100000;

// Opens the boxes once every terminal before has let them go: work a terminal started (a sync
// run, a timer) may hold the store a little after its container is gone. Returns the store and
// how long the open that succeeded took, in ms.
std::pair<std::shared_ptr<OfflineStore>, double> coldStartOpenBoxes() {
    std::shared_ptr<OfflineStore> store;
    double took = 0;
    const bool opened = benchStartWaitUntil(
        [&] {
            QElapsedTimer clock;
            clock.start();
            try {
                store = tpos::waitFor(AppStartup::defaultStoreOpener()());
            } catch (const BoxIoError&) {
                return false; // still held
            }
            took = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            return true;
        },
        60000);
    if (!opened) throw std::runtime_error("the boxes stay in use");
    return {store, took};
}

// A terminal signed in to a store of 50,000 products (100,000 sellable rows), linked to its register
// and holding 100,000 past sales on its encrypted boxes, in a home folder of its own; the test
// back-office on 127.0.0.1 on a thread of its own, holding the same store.
struct ColdStartTerminal {
    QTemporaryDir home;
    QString previousRoot = AppPaths::root();
    std::unique_ptr<BenchOwnThread<TestBackoffice>> backoffice;

    ColdStartTerminal() {
        AppPaths::setRoot(home.path());
        QString baseUrl;
        backoffice = std::make_unique<BenchOwnThread<TestBackoffice>>([] { return new TestBackoffice; });
        backoffice->run([&baseUrl](TestBackoffice& server) {
            if (server.listen(0) == 0) return;
            server.seedDemoStore();
            const Json reply = benchCatalogueReply(kColdStartProducts);
            for (const Json& product : reply["products"])
                server.state().products.push_back(BackofficeJson::parse(product.dump()));
            baseUrl = server.baseUrl();
        });
        if (baseUrl.isEmpty()) throw std::runtime_error("the test back-office cannot listen");
        qputenv("TARVELO_POS_API_BASE_URL", baseUrl.toUtf8());

        // An earlier run: signed in, the register linked, a few months of sales.
        ProviderContainer earlier;
        std::shared_ptr<OfflineStore> store = tpos::waitFor(
            AppStartup::prepareStore(AppStartup::defaultStoreOpener(), AppStartup::defaultSteps()));
        AppStartup::installFileStorage(earlier);
        AppStartup::installOverrides(earlier, store);
        benchWithoutUpdateChecks(earlier);
        tpos::waitFor(earlier.read(loginControllerProvider)
                          ->signIn(QString::fromLatin1(TestBackoffice::demoPassword),
                                   QStringLiteral("50001234"), [](LoginProgress) {}));
        const std::shared_ptr<PosBootstrapController> controller =
            earlier.read(posBootstrapControllerProvider);
        benchStartWaitUntil([&] { return !controller->state().isLoading() && !controller->reloading(); });
        const std::shared_ptr<PosBootstrapRepository> repository =
            earlier.read(posBootstrapRepositoryProvider);
        const QString code = tpos::waitFor(repository->deviceCode());
        backoffice->run([&code](TestBackoffice& server) {
            BackofficeJson device = BackofficeJson::object();
            device["id"] = 71;
            device["device_code"] = toStdString(code);
            device["register_id"] = 11;
            server.state().devices = BackofficeJson::array({device});
        });
        tpos::waitFor(repository->load());
        benchStorePastSales(*store, kColdStartSales);
        tpos::waitFor(store->flush());
    }
    ~ColdStartTerminal() { AppPaths::setRoot(previousRoot); }
};

} // namespace

// From the program's start to the first frame of the staff selection page (offscreen), on the
// terminal above: the boxes opened and made ready, the work stopped half-way looked for, the root
// view built, the stored context and its catalogue read, the context confirmed with the back-office
// and one synchronisation, the page shown. Beside it, measured apart in every iteration, what that
// start cannot do without: opening the boxes ("box_open_ms") and reading the stored catalogue
// ("catalogue_load_ms"); "floor_ratio" is the start over their sum.
static QElapsedTimer coldStartTraceClock;
static void BM_ColdStartToStaffSelection(benchmark::State& state) {
    if (qEnvironmentVariableIsSet("TPOS_COLD_START_TRACE"))
        AppLogger::setSink([](const QString& line) {
            if (coldStartTraceClock.isValid())
                std::fprintf(stderr, "%8.1f ms %s\n", coldStartTraceClock.nsecsElapsed() / 1e6,
                             line.toUtf8().constData());
        });
    else
        AppLogger::setSink([](const QString&) {});
    ColdStartTerminal terminal;
    double boxOpen = 0;
    double catalogueLoad = 0;
    double started = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        double seconds = 0;
        coldStartOpenBoxes(); // free again before the start, then let go
        {
            BenchStaffSelectionPainted painted;
            qApp->installEventFilter(&painted);
            ProviderContainer container; // outlives the window that shows its services
            auto window = std::make_unique<QMainWindow>();
            window->resize(1280, 720);
            clock.start();
            coldStartTraceClock.start();
            if (startTerminal(container, window.get(), nullptr, benchWithoutUpdateChecks) != 0) {
                qApp->removeEventFilter(&painted);
                state.SkipWithError("the start failed");
                break;
            }
            window->show();
            if (!benchStartWaitUntil([&] { return painted.painted; })) {
                qApp->removeEventFilter(&painted);
                state.SkipWithError("the staff selection never showed");
                break;
            }
            seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
            AppLogger::event(QStringLiteral("bench.first_frame"));
            coldStartTraceClock.invalidate();
            qApp->removeEventFilter(&painted);
            // What the page starts after its first frame (the server's copy of the context behind the
            // stored one) ends before the terminal goes, outside the time measured.
            const std::shared_ptr<PosBootstrapController> controller =
                container.read(posBootstrapControllerProvider);
            benchStartWaitUntil([&] { return !controller->state().isLoading() && !controller->reloading(); });
        }
        state.SetIterationTime(seconds);
        started += seconds;

        // The floor, measured apart: the boxes opened, the stored catalogue read. The opens are
        // measured as the start's were: after one untimed open that waits until the terminal before
        // has let the boxes go, not while that terminal's memory is still being given back.
        coldStartOpenBoxes();
        auto [store, opening] = coldStartOpenBoxes();
        boxOpen += opening;
        clock.start();
        std::optional<std::string> text = tpos::waitFor(
            store->getText(PosBootstrapRepository::collection, PosBootstrapRepository::activeKey));
        const PosBootstrap record =
            PosBootstrap::fromDocument(JsonListDocument(std::move(*text), "products"));
        catalogueLoad += static_cast<double>(clock.nsecsElapsed()) / 1e6;
        if (record.products.size() < kColdStartProducts) {
            state.SkipWithError("the stored catalogue is not the one seeded");
            break;
        }
    }
    const double iterations = static_cast<double>(state.iterations());
    if (iterations > 0) {
        state.counters["box_open_ms"] = boxOpen / iterations;
        state.counters["catalogue_load_ms"] = catalogueLoad / iterations;
        state.counters["floor_ratio"] = started * 1000 / (boxOpen + catalogueLoad);
    }
    AppLogger::setSink(nullptr);
}
BENCHMARK(BM_ColdStartToStaffSelection)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
