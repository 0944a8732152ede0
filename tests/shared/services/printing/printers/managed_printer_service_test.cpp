#include "shared/services/printing/printers/managed_printer_service.h"

#include "app/app_startup.h"
#include "core/offline/memory_offline_store.h"
#include "support/app_failure.h"
#include "support/async_test.h"
#include "support/permission_cases.h"
#include "support/print_fixtures.h"

#include <gtest/gtest.h>

using namespace tpos;

namespace {

class ManagedPrinterServiceTest : public ::testing::Test {
protected:
    std::shared_ptr<MemoryOfflineStore> store = std::make_shared<MemoryOfflineStore>();
    int nextId = 0;
    std::shared_ptr<ManagedPrinterService> service = std::make_shared<ManagedPrinterService>(
        store, [this] { return QStringLiteral("uuid-%1").arg(++nextId); },
        std::make_shared<ManualClock>(UtcTime::fromMillis(1'770'000'000'000)));
    std::optional<Employee> employee = tpos::testing::employeeWith("1", "manager", std::nullopt);

    void SetUp() override {
        service->setSetUpBy([this] { return employee; });
    }

    const Json front = printfx::printer("r1", "Front", Json::object(), "tcp://192.168.1.50");
    const Json usb =
        printfx::printer("r2", "Bar", Json::object(), "usb://windows?name=Bar&deviceId=7", "usb");

    QStringList available(const Json& printers) {
        QStringList ids;
        for (const PosPrinter& p : await(service->availablePrinters(printers)))
            ids << p.id();
        return ids;
    }
    PrinterSetup setupAt(const char* uri) {
        PrinterSetup s;
        s.name = QStringLiteral("Again");
        s.printerType = QStringLiteral("network");
        s.connectionUri = QString::fromUtf8(uri);
        s.usage = QStringLiteral("customer");
        s.language = QStringLiteral("ar");
        s.paperSize = QStringLiteral("80mm");
        return s;
    }
};

} // namespace

TEST_F(ManagedPrinterServiceTest, ARemovedRegisterPrinterStaysHiddenUntilSavedAgain) {
    const Json printers = Json::array({front, usb});
    await(service->removePrinterFromDevice(PosPrinter::fromJson(front)));
    EXPECT_EQ(available(printers), QStringList{"r2"});
    const Json hidden = *await(store->get("hidden_local_printers", "r1"));
    EXPECT_EQ(hidden["identity"], "network|tcp://192.168.1.50:9100");
    EXPECT_EQ(hidden["name"], "Front");
    EXPECT_EQ(hidden["hidden_at"], "2026-02-02T02:40:00.000Z");

    EXPECT_TRUE(
        await(service->isPrinterHidden(QStringLiteral("TCP://192.168.1.50:9100"), QStringLiteral("usb"))))
        << "discovery finds it at the same address";
    EXPECT_FALSE(
        await(service->isPrinterHidden(QStringLiteral("tcp://192.168.1.51"), QStringLiteral("network"))));

    await(service->saveLocalPrinter(setupAt("tcp://192.168.1.50:9100")));
    EXPECT_TRUE(await(store->getAll("hidden_local_printers")).empty())
        << "saving the same address shows it again";
    EXPECT_EQ(available(printers), (QStringList{"r1", "r2", "uuid-1"}));
}

// A printer removed from this device stays away at its machine however its address is written: the
// back-office lists it again as "192.168.001.050", discovery finds it as "[::ffff:192.168.1.50]".
// A hidden record an earlier version kept with the address as typed hides the printer too, and
// saving the printer again under another spelling shows it again.
TEST_F(ManagedPrinterServiceTest, AHiddenPrinterIsOneMachineHoweverItsAddressIsWritten) {
    const Json sameFront =
        printfx::printer("r7", "Front again", Json::object(), "tcp://192.168.001.050:9100");
    await(service->removePrinterFromDevice(PosPrinter::fromJson(front)));
    EXPECT_EQ(available(Json::array({sameFront, usb})), QStringList{"r2"});
    for (const char* found :
         {"tcp://[::ffff:192.168.1.50]", "tcp://192.168.001.050", "tcp://[::FFFF:C0A8:132]"})
        EXPECT_TRUE(await(service->isPrinterHidden(QString::fromLatin1(found), QStringLiteral("network"))))
            << found;
    await(service->saveLocalPrinter(setupAt("tcp://[::ffff:192.168.1.50]:9100")));
    EXPECT_TRUE(await(store->getAll("hidden_local_printers")).empty()) << "saved again: shown again";

    Json older = Json::object();
    older["id"] = "r1";
    older["identity"] = "network|tcp://192.168.001.050:9100";
    older["name"] = "Front";
    older["hidden_at"] = "2026-01-01T00:00:00.000Z";
    await(store->put("hidden_local_printers", "r1", older));
    EXPECT_TRUE(
        await(service->isPrinterHidden(QStringLiteral("tcp://192.168.1.50"), QStringLiteral("network"))));
    EXPECT_EQ(available(Json::array({sameFront, usb})), (QStringList{"r2", "uuid-1"}));
}

TEST_F(ManagedPrinterServiceTest, RemovingAPrinterHereNeedsSettingsAccess) {
    for (const tpos::testing::PermissionCase& c :
         tpos::testing::permissionCases(EmployeeFlag::accessSettings)) {
        if (c.allowed) continue;
        SCOPED_TRACE(c.who);
        employee = c.employee;
        for (auto* removal :
             {+[](ManagedPrinterService&s, const PosPrinter&p) { return s.removePrinterFromDevice(p); },
              +[](ManagedPrinterService&s, const PosPrinter&p) { return s.deleteLocalPrinter(p.id()); }}) {
            const auto refusal = failureOf(removal(*service, PosPrinter::fromJson(front)));
            ASSERT_TRUE(refusal);
            EXPECT_EQ(refusal->code(), PrinterService::setupPermissionRequired);
        }
        EXPECT_EQ(available(Json::array({front})), QStringList{"r1"}) << "nothing is hidden";
    }
}

TEST_F(ManagedPrinterServiceTest, HiddenByIdentityWhateverTheIdOrDeviceId) {
    await(service->removePrinterFromDevice(PosPrinter::fromJson(usb)));
    Json sameBar =
        printfx::printer("r9", "Bar again", Json::object(), "usb://WINDOWS?name=bar&deviceId=8", "usb");
    EXPECT_EQ(available(Json::array({front, sameBar})), QStringList{"r1"})
        << "another id at the same printer stays hidden";
    EXPECT_TRUE(
        await(service->isPrinterHidden(QStringLiteral("usb://windows?name=Bar"), QStringLiteral("usb"))));

    const PosPrinter updated = await(service->updatePrinterSettings(PosPrinter::fromJson(sameBar), [&] {
        PrinterSetup s = setupAt("usb://windows?name=Bar");
        s.printerType = QStringLiteral("usb");
        return s;
    }()));
    EXPECT_EQ(updated.settings()["source"], "local_override");
    EXPECT_EQ(available(Json::array({front, sameBar})), (QStringList{"r1", "r9"}));
}

TEST_F(ManagedPrinterServiceTest, DeletingHidesLocalAndRegisterPrinters) {
    const PosPrinter local = await(service->saveLocalPrinter(setupAt("tcp://10.0.0.8")));
    await(service->deleteLocalPrinter(local.id()));
    EXPECT_FALSE(await(store->get("local_printers", local.id())).has_value());
    EXPECT_EQ((*await(store->get("hidden_local_printers", local.id())))["identity"],
              "network|tcp://10.0.0.8:9100");

    await(service->deleteLocalPrinter(QStringLiteral("r1")));
    const Json byId = *await(store->get("hidden_local_printers", "r1"));
    EXPECT_EQ(byId["identity"], "id:r1") << "a printer not stored here is hidden by its id alone";
    EXPECT_EQ(byId["name"], "");
    EXPECT_EQ(available(Json::array({front, usb})), QStringList{"r2"});
}

TEST(PrinterServiceProviders, StartUpInstallsOneManagedServiceForEveryReader) {
    ProviderContainer plain;
    plain.overrideWith<OfflineStore>(offlineStoreProvider, std::make_shared<MemoryOfflineStore>());
    auto basic = plain.read(printerServiceProvider);
    EXPECT_EQ(std::dynamic_pointer_cast<ManagedPrinterService>(basic), nullptr)
        << "by default a plain service";
    EXPECT_NE(plain.read(managedPrinterServiceProvider), nullptr)
        << "the managed provider then makes its own";

    ProviderContainer root;
    AppStartup::installOverrides(root, std::make_shared<MemoryOfflineStore>());
    auto service = root.read(printerServiceProvider);
    EXPECT_EQ(std::static_pointer_cast<PrinterService>(root.read(managedPrinterServiceProvider)), service)
        << "the printer pages and the print queue share the service installed at start-up";
}

TEST_F(ManagedPrinterServiceTest, ReceiptsSkipAPrinterHiddenOnThisDevice) {
    const Json second = printfx::printer("r3", "Back", Json::object(), "tcp://192.168.1.60");
    await(service->removePrinterFromDevice(PosPrinter::fromJson(front)));
    const PrintableInvoice sale(printfx::invoice(), std::nullopt);
    EXPECT_EQ(await(service->enqueueReceipt(Json::array({front, second}), sale)).printerId,
              QStringLiteral("r3"));
    EXPECT_EQ(await(service->enqueueReprint(Json::array({front}), sale)).printerId, std::nullopt)
        << "with every printer hidden the reprint waits unassigned";
}

namespace {

// Where the print path sends a sale: the receipt's printer and the printer of the line no kitchen
// printer claims (the fallback), by printer name; "" for none.
struct PrintTargets {
    QString receipt;
    QString kitchenFallback;
    friend bool operator==(const PrintTargets&, const PrintTargets&) = default;
    friend std::ostream& operator<<(std::ostream& out, const PrintTargets& t) {
        return out << "receipt " << t.receipt.toStdString() << ", kitchen "
                   << t.kitchenFallback.toStdString();
    }
};

// A printers page on one terminal: the register's printers and what a person does with the page.
class PrinterRolesDesk {
public:
    explicit PrinterRolesDesk(Json registerPrinters) : _register(std::move(registerPrinters)) {
        service->setSetUpBy([] { return tpos::testing::employeeWith("1", "manager", std::nullopt); });
    }

    PosPrinter add(const char* name, const char* uri, const char* usage, QStringList categories = {}) {
        PrinterSetup s;
        s.name = QString::fromUtf8(name);
        s.printerType = QStringLiteral("network");
        s.connectionUri = QString::fromUtf8(uri);
        s.usage = QString::fromUtf8(usage);
        s.language = QStringLiteral("ar");
        s.paperSize = QStringLiteral("80mm");
        s.categoryIds = std::move(categories);
        return await(service->saveLocalPrinter(s));
    }
    PosPrinter shown(const char* name) {
        for (const PosPrinter& p : await(service->availablePrinters(_register)))
            if (p.name() == QString::fromUtf8(name)) return p;
        ADD_FAILURE() << "no printer " << name;
        return {};
    }
    void makeDefault(const char* name, const char* role) {
        await(service->setDefaultPrinter(shown(name), QString::fromUtf8(role)));
    }
    // The dialog's Save with the printer's own values, `change` applied.
    void edit(const char* name, const std::function<void(PrinterSetup&)>& change) {
        const PosPrinter printer = shown(name);
        PrinterSetup s;
        s.name = printer.name();
        s.printerType = printer.printerType();
        s.connectionUri = printer.connectionUri().value_or(QString());
        s.usage = printer.usage().isEmpty() ? QStringLiteral("customer") : printer.usage();
        s.language = QStringLiteral("ar");
        s.paperSize = QStringLiteral("80mm");
        for (const QString& id : printer.categoryIds())
            s.categoryIds << id;
        change(s);
        await(service->updatePrinterSettings(printer, s));
    }
    void remove(const char* name) { await(service->deleteLocalPrinter(shown(name).id())); }
    void removeFromDevice(const char* name) { await(service->removePrinterFromDevice(shown(name))); }

    PrintTargets targets() {
        const std::vector<PosPrinter> available = await(service->availablePrinters(_register));
        const auto nameOf = [&](const std::optional<QString>& id) {
            for (const PosPrinter& p : available)
                if (id && p.id() == *id) return p.name();
            return QString();
        };
        const QString uuid = QStringLiteral("sale-%1").arg(++_sales);
        const LocalPrintJob receipt = await(service->enqueueReceipt(
            _register, PrintableInvoice(printfx::invoice(uuid.toUtf8().constData()), std::nullopt)));
        PrintTargets t;
        t.receipt = nameOf(receipt.printerId);
        for (const LocalPrintJob& job : await(service->jobs())) {
            if (job.type != QLatin1String("kitchen_ticket") || job.invoiceReference != uuid) continue;
            for (const Json& item : job.payload["ticket"]["items"])
                if (item["product_id"] == "p2") t.kitchenFallback = nameOf(job.printerId);
        }
        return t;
    }

    std::shared_ptr<MemoryOfflineStore> store = std::make_shared<MemoryOfflineStore>();
    int nextId = 0;
    std::shared_ptr<ManagedPrinterService> service = std::make_shared<ManagedPrinterService>(
        store, [this] { return QStringLiteral("uuid-%1").arg(++nextId, 2, 10, QLatin1Char('0')); },
        std::make_shared<ManualClock>(UtcTime::fromMillis(1'770'000'000'000)));

private:
    Json _register;
    int _sales = 0;
};

} // namespace

TEST(PrinterRoles, TheChosenPrintersGetTheReceiptsAndTheKitchenTicketsAfterEveryChange) {
    const Json registerFront =
        printfx::printer("r1", "Front", Json::parse(R"({"usage":"customer"})"), "tcp://10.0.0.5");
    const Json registerBack =
        printfx::printer("r2", "Back", Json::parse(R"({"usage":"customer"})"), "tcp://10.0.0.9");
    const Json registerGrill =
        printfx::printer("r3", "Grill", Json::parse(R"({"usage":"kitchen"})"), "tcp://10.0.0.7");
    // As a back-office may send them: the flags set on the register's own records.
    const Json registerFlaggedFront = printfx::printer(
        "r1", "Front", Json::parse(R"({"usage":"customer","is_default_customer":true})"), "tcp://10.0.0.5");
    const Json registerFlaggedBack = printfx::printer(
        "r2", "Back", Json::parse(R"({"usage":"customer","is_default_customer":true})"), "tcp://10.0.0.9");
    const Json registerFlaggedGrill = printfx::printer(
        "r3", "Grill", Json::parse(R"({"usage":"kitchen","is_default_kitchen":true})"), "tcp://10.0.0.7");
    struct Case {
        const char* why;
        Json registerPrinters;
        std::function<void(PrinterRolesDesk&)> steps;
        PrintTargets expected;
    };
    const Case cases[] = {
        {"a printer added here for receipts beats the register's receipt printer",
         Json::array({registerFront}),
         [](PrinterRolesDesk& d) { d.add("Local", "tcp://10.0.0.6", "customer"); },
         {"Local", ""}},
        {"the star on a printer added here beats the register's receipt printer",
         Json::array({registerFront}),
         [](PrinterRolesDesk& d) {
             d.add("Local", "tcp://10.0.0.6", "kitchen");
             d.makeDefault("Local", "customer");
         },
         {"Local", "Local"}},
        {"the star brings the receipts back to the register's printer",
         Json::array({registerFront}),
         [](PrinterRolesDesk& d) {
             d.add("Local", "tcp://10.0.0.6", "customer");
             d.makeDefault("Front", "customer");
         },
         {"Front", ""}},
        {"two register receipt printers and no choice here: the first",
         Json::array({registerFront, registerBack}),
         [](PrinterRolesDesk&) {},
         {"Front", ""}},
        {"editing the paper width of a printer that is not the default leaves the default",
         Json::array(),
         [](PrinterRolesDesk& d) {
             d.add("One", "tcp://10.0.0.11", "customer");
             d.add("Two", "tcp://10.0.0.12", "customer");
             d.edit("One", [](PrinterSetup& s) { s.paperWidthMm = 58; });
         },
         {"Two", ""}},
        {"renaming keeps the kitchen default chosen with the star",
         Json::array(),
         [](PrinterRolesDesk& d) {
             d.add("Pass", "tcp://10.0.0.13", "kitchen");
             d.add("Counter", "tcp://10.0.0.14", "customer");
             d.makeDefault("Counter", "kitchen");
             d.edit("Counter", [](PrinterSetup& s) { s.name = QStringLiteral("Counter 2"); });
         },
         {"Counter 2", "Counter 2"}},
        {"a kitchen printer for some categories is not the fallback",
         Json::array(),
         [](PrinterRolesDesk& d) {
             d.add("Pass", "tcp://10.0.0.13", "kitchen");
             d.add("Bar", "tcp://10.0.0.15", "kitchen", {QStringLiteral("9")});
         },
         {"Pass", "Pass"}},
        {"a kitchen printer for some categories does not take over the register's kitchen printer",
         Json::array({registerFront, registerGrill}),
         [](PrinterRolesDesk& d) { d.add("Bar", "tcp://10.0.0.15", "kitchen", {QStringLiteral("9")}); },
         {"Front", "Grill"}},
        {"a usage changed away from receipts gives the receipts back",
         Json::array({registerFront}),
         [](PrinterRolesDesk& d) {
             d.add("Local", "tcp://10.0.0.6", "customer");
             d.edit("Local", [](PrinterSetup& s) { s.usage = QStringLiteral("kitchen"); });
         },
         {"Front", "Local"}},
        {"editing the paper width of the register's flagged receipt printer keeps the star chosen here",
         Json::array({registerFlaggedFront}),
         [](PrinterRolesDesk& d) {
             d.add("Local", "tcp://10.0.0.6", "kitchen");
             d.makeDefault("Local", "customer");
             d.edit("Front", [](PrinterSetup& s) { s.paperWidthMm = 58; });
         },
         {"Local", "Local"}},
        {"editing the paper width of the register's flagged kitchen printer keeps the kitchen star chosen "
         "here",
         Json::array({registerFront, registerFlaggedGrill}),
         [](PrinterRolesDesk& d) {
             d.add("Pass", "tcp://10.0.0.13", "customer");
             d.makeDefault("Pass", "kitchen");
             d.edit("Grill", [](PrinterSetup& s) { s.paperWidthMm = 58; });
         },
         {"Pass", "Pass"}},
        {"editing the second of two flagged register printers leaves the receipts on the first",
         Json::array({registerFlaggedFront, registerFlaggedBack}),
         [](PrinterRolesDesk& d) { d.edit("Back", [](PrinterSetup& s) { s.paperWidthMm = 58; }); },
         {"Front", ""}},
        {"deleting a printer added here at the register printer's address keeps the register printer",
         Json::array({registerFront}),
         [](PrinterRolesDesk& d) {
             d.add("Local", "tcp://10.0.0.5:9100", "customer");
             d.remove("Local");
         },
         {"Front", ""}},
        {"removing the register printer keeps the printer added here at its address",
         Json::array({registerFront, registerBack}),
         [](PrinterRolesDesk& d) {
             d.add("Local", "tcp://10.0.0.5", "kitchen");
             d.removeFromDevice("Front");
         },
         {"Back", "Local"}},
    };
    for (const Case& c : cases) {
        PrinterRolesDesk desk(c.registerPrinters);
        c.steps(desk);
        EXPECT_EQ(desk.targets(), c.expected) << c.why;
    }
}
