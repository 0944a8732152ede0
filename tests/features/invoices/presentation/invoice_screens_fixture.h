#pragma once

#include "core/api/api_client.h"
#include "core/localization/ui_language.h"
#include "core/offline/memory_offline_store.h"
#include "core/offline/offline_queue.h"
#include "core/storage/preferences_store.h"
#include "core/storage/secure_store.h"
#include "features/invoices/application/invoice_adjustment_service.h"
#include "features/invoices/application/pos_invoice_controller.h"
#include "features/invoices/data/pos_invoice_local_repository.h"
#include "features/invoices/presentation/invoices_list_page.h"
#include "features/invoices/presentation/receipt_page.h"
#include "features/register/application/pos_bootstrap_controller.h"
#include "features/register/data/pos_bootstrap_repository.h"
#include "features/staff/data/employee_local_repository.h"
#include "shared/services/printing/printers/printer_service.h"
#include "shared/services/printing/runs/print_run.h"
#include "shared/services/printing/transport/raw_printer_channel.h"
#include "shared/ui/router/route_paths.h"
#include "shared/ui/router/route_table.h"
#include "shared/ui/router/router_view.h"
#include "shared/ui/widgets/app_toast.h"
#include "shared/ui/widgets/overlay_host.h"
#include "shared/ui/widgets/pos_shell.h"
#include "shared/ui/widgets/widget_language.h"
#include "support/app_route_records.h"
#include "support/async_test.h"
#include "support/root_view_support.h"

#include <QLabel>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace invoice_screens {

using namespace tpos;

const UtcTime kSoldAt = UtcTime::fromMillis(1'767'600'000'000); // 2026-01-05 08:00 UTC

// The invoice controller's state, set by hand.
class PublishedInvoice : public StateNotifier<PosInvoiceState> {
public:
    PublishedInvoice() : StateNotifier<PosInvoiceState>(PosInvoiceState::data(std::nullopt)) {}
    void publish(std::optional<PosInvoice> invoice) { setState(PosInvoiceState::data(std::move(invoice))); }
};

inline Employee invoiceEmployee(std::initializer_list<EmployeeFlag> flags) {
    Employee employee;
    employee.id = QStringLiteral("52");
    employee.name = QStringLiteral("Huda");
    for (EmployeeFlag flag : flags)
        employee.permissions[static_cast<std::size_t>(flag)] = true;
    return employee;
}

inline CartItem soldLine(QString id, QString nameAr, QString nameEn, std::int64_t quantity, Fils unit) {
    CartItem line;
    line.productId = id;
    line.name = nameEn;
    line.nameAr = std::move(nameAr);
    line.nameEn = std::move(nameEn);
    line.quantity = quantity;
    line.unitPriceFils = unit;
    return line;
}

// A paid sale of this device; `minutes` after kSoldAt.
inline PosInvoice storedSale(int number, PosInvoiceStatus status = PosInvoiceStatus::paid, int minutes = 0) {
    PosInvoice invoice;
    invoice.localOfflineUuid =
        QStringLiteral("0000%1-aaaa-4bbb-8ccc-000000000000").arg(number, 4, 10, QLatin1Char('0'));
    invoice.invoiceNumber = QStringLiteral("INV-2026-%1").arg(number, 4, 10, QLatin1Char('0'));
    invoice.queueNumber = QStringLiteral("26005-T001-%1").arg(number, 5, 10, QLatin1Char('0'));
    invoice.storeName = QStringLiteral("Dar Coffee");
    invoice.cashierName = QStringLiteral("Huda");
    invoice.cashierId = QStringLiteral("52");
    invoice.posMode = PosMode::retailScanner;
    invoice.items = {soldLine(QStringLiteral("11"), QStringLiteral("قهوة عربية"),
                              QStringLiteral("Arabic coffee"), 2, 1'000),
                     soldLine(QStringLiteral("12"), QStringLiteral("كيك"), QStringLiteral("Cake"), 1, 750)};
    invoice.subtotalFils = 2'750;
    invoice.totalFils = 2'750;
    invoice.paidAmountFils = 3'000;
    invoice.changeDueFils = 250;
    invoice.paymentMethod = QStringLiteral("cash");
    PosPayment cash;
    cash.amountFils = 2'750;
    cash.cashReceivedFils = 3'000;
    cash.changeFils = 250;
    invoice.payments = {cash};
    invoice.status = status;
    if (status == PosInvoiceStatus::refunded) invoice.refundedAmountFils = 2'750;
    if (status == PosInvoiceStatus::partiallyRefunded) invoice.refundedAmountFils = 750;
    invoice.createdAt = kSoldAt.addSeconds(60LL * (minutes ? minutes : number));
    return invoice;
}

// The invoice screens on a window of their own, over an in-memory store: the register context
// (store, register, printers), the invoice controller, the printer service with its print run and a
// router with "/receipt", "/invoices" and "/dashboard".
class InvoiceScreensFixture : public ::testing::Test {
protected:
    void SetUp() override {
        container.overrideWith<OfflineStore>(offlineStoreProvider, store);
        container.overrideWith<SecureStore>(secureStoreProvider, std::make_shared<MemorySecureStore>());
        container.overrideWith<PreferencesStore>(preferencesStoreProvider,
                                                 std::make_shared<MemoryPreferencesStore>());
        ApiClient::Options options;
        options.baseUrl = QStringLiteral("http://127.0.0.1:9");
        api = std::make_shared<ApiClient>(options);
        container.overrideWith(apiClientProvider, api);
        container.overrideWith(invoiceAdjustmentServiceProvider, std::make_shared<InvoiceAdjustmentService>(
                                                                     store, [this] { return employee; }));
        controller = container.read(posInvoiceControllerProvider);
        context = std::make_shared<PosBootstrapController>(
            std::make_shared<PosBootstrapRepository>(api, store, std::make_shared<OfflineQueue>(store)));
        printers = std::make_shared<PrinterService>(store);
        printRun = std::make_shared<PrintRun>(store, std::make_shared<UnavailableRawPrinterChannel>());
        std::weak_ptr<PrintRun> run = printRun;
        printers->setPrintRunner([run](QStringList asked) -> QCoro::Task<int> {
            if (auto alive = run.lock()) co_return co_await alive->printPendingJobs(std::move(asked));
            co_return 0;
        });
        setContext(Json::array());
    }
    void TearDown() override {
        window.reset();
        AppToast::dismissCurrent();
        settleUi();
    }

    void setContext(Json printerList, Json receiptSettings = Json::object()) {
        PosBootstrap record;
        record.store =
            Json{{"id", 2}, {"name", "Dar Coffee"}, {"settings_json", Json{{"receipt", receiptSettings}}}};
        record.posRegister.id = QStringLiteral("11");
        record.posRegister.name = QStringLiteral("Front counter");
        record.posRegister.code = QStringLiteral("REG-1");
        record.user = Json{{"id", 52}, {"name", "Huda"}};
        record.printers = std::move(printerList);
        context->replaceLoaded(record);
    }
    void save(const PosInvoice& invoice) { await(PosInvoiceLocalRepository(store).save(invoice)); }
    std::optional<PosInvoice> stored(const QString& uuid) {
        return await(PosInvoiceLocalRepository(store).find(uuid));
    }

    // Opens the window in `language` at `width` x 720 on `location`.
    void open(const char* language, const QString& location, int width = 1280, int height = 720) {
        window = std::make_unique<QWidget>();
        window->resize(width, height);
        WidgetLanguage::apply(window.get(), QString::fromLatin1(language));
        OverlayHost::install(window.get());
        shell = new FixedPosShell(window.get());
        shell->setSignedIn(true);
        shell->setActiveEmployee(employee);
        PosShell::install(window.get(), shell);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        router = new RouterView(routes(), window.get());
        router->setTransitionsEnabled(false);
        layout->addWidget(router);
        window->show();
        router->go(location);
        settleUi();
    }

    const RouteTable& routes() {
        if (!_routes) {
            // The program's routes, the receipt and the invoice list built here, the others labels.
            std::map<QString, PageBuilder> pages;
            pages[RoutePaths::receipt] = [this](const RouteMatch&, QWidget* parent) -> QWidget* {
                ReceiptPage::Services services{published, context, printers, logo};
                return new ReceiptPage(std::move(services), parent);
            };
            pages[RoutePaths::invoices] = [this](const RouteMatch& match, QWidget* parent) -> QWidget* {
                InvoicesListPage::Services services;
                services.loadInvoices = [this]() -> QCoro::Task<std::vector<PosInvoice>> {
                    ++loads;
                    if (failLoads > 0) {
                        --failLoads;
                        throw std::runtime_error("Exception: the store is locked");
                    }
                    co_return co_await PosInvoiceLocalRepository(store).all();
                };
                services.invoices = controller;
                services.context = context;
                services.printers = printers;
                services.printRun = printRun;
                services.staff = [this] { return EmployeeLocalRepository(store).allCached(); };
                services.sendChanges = [this] { ++sendsAsked; };
                services.openDetails = [this](QWidget*, const PosInvoice& invoice,
                                              const InvoiceShownNames& names) {
                    detailsOpened << invoice.localOfflineUuid;
                    detailsNames = names;
                };
                return new InvoicesListPage(std::move(services),
                                            match.queryParameter(RoutePaths::sourceParameter),
                                            match.queryParameter(RoutePaths::searchParameter), parent);
            };
            std::vector<RouteDefinition> rows = tpos::testing::appRoutesWith(pages);
            _routes = std::make_unique<RouteTable>(std::move(rows));
        }
        return *_routes;
    }

    template <typename Page> Page* page() const {
        return router ? qobject_cast<Page*>(router->currentPage()) : nullptr;
    }
    QString messageShown() const {
        AppToast* bar = AppToast::current();
        return bar ? bar->message() : QString();
    }
    bool showsMessage(const QString& text) {
        return waitUntil([&] { return messageShown() == text; }, 15000);
    }

    std::shared_ptr<MemoryOfflineStore> store = std::make_shared<MemoryOfflineStore>();
    ProviderContainer container;
    std::shared_ptr<ApiClient> api;
    std::optional<Employee> employee =
        invoiceEmployee({EmployeeFlag::sell, EmployeeFlag::refund, EmployeeFlag::voidOrders});
    std::shared_ptr<PosInvoiceController> controller;
    std::shared_ptr<PublishedInvoice> published = std::make_shared<PublishedInvoice>();
    std::shared_ptr<PosBootstrapController> context;
    std::shared_ptr<PrinterService> printers;
    std::shared_ptr<PrintRun> printRun;
    std::unique_ptr<QWidget> window;
    FixedPosShell* shell = nullptr;
    RouterView* router = nullptr;
    int loads = 0;
    int sendsAsked = 0; // how often the list asked for its changes to be sent
    int failLoads = 0;
    QStringList detailsOpened;
    InvoiceShownNames detailsNames; // what the list passed with the last details it opened
    std::function<QCoro::Task<std::optional<QByteArray>>(QString)> logo;

private:
    std::unique_ptr<RouteTable> _routes;
};

} // namespace invoice_screens
