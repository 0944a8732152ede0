#include "shared/services/printing/printers/printer_service.h"

#include "core/errors/app_exception.h"
#include "core/offline/memory_offline_store.h"
#include "support/app_failure.h"
#include "support/async_test.h"
#include "support/permission_cases.h"
#include "support/print_fixtures.h"

#include <gtest/gtest.h>

using namespace tpos;

namespace {

class PrinterRegistryTest : public ::testing::Test {
protected:
    std::shared_ptr<MemoryOfflineStore> store = std::make_shared<MemoryOfflineStore>();
    int nextId = 0;
    std::shared_ptr<PrinterService> service = std::make_shared<PrinterService>(
        store, [this] { return QStringLiteral("uuid-%1").arg(++nextId); },
        std::make_shared<ManualClock>(UtcTime::fromMillis(1'770'000'000'000)));
    std::optional<Employee> employee = tpos::testing::employeeWith("1", "manager", std::nullopt);

    void SetUp() override {
        service->setSetUpBy([this] { return employee; });
    }

    void storeLocal(const Json& printer) {
        await(store->put("local_printers", toQString(printer["id"]), printer));
    }
    QStringList idsOf(const std::vector<PosPrinter>& printers) {
        QStringList ids;
        for (const PosPrinter& p : printers)
            ids << p.id();
        return ids;
    }
    PrinterSetup setup(const char* usage) {
        PrinterSetup s;
        s.name = QStringLiteral(" Bar ");
        s.printerType = QStringLiteral("network");
        s.connectionUri = QStringLiteral(" tcp://10.0.0.7:9100 ");
        s.usage = QString::fromUtf8(usage);
        s.language = QStringLiteral("EN");
        s.paperSize = QStringLiteral("58mm");
        s.paperWidthMm = 58;
        return s;
    }
};

} // namespace

TEST_F(PrinterRegistryTest, RegisterPrintersOverlaidByThisDevicesPrinters) {
    Json inactive = printfx::printer("r3", "Old");
    inactive["is_active"] = false;
    Json retired = printfx::printer("r4", "Retired");
    retired["status"] = "inactive";
    const Json registerPrinters =
        Json::array({printfx::printer("r1", "Front"), printfx::printer("r2", ""), inactive, retired,
                     printfx::printer("r5", "Kitchen"), "not a record"});
    storeLocal(printfx::printer("l1", ""));
    storeLocal(printfx::printer("r5", "Kitchen (this device)"));
    Json offLocal = printfx::printer("l2", "Off");
    offLocal["is_active"] = false;
    storeLocal(offLocal);

    const auto available = await(service->availablePrinters(registerPrinters));
    EXPECT_EQ(idsOf(available), (QStringList{"r1", "r5", "l1"}))
        << "unnamed and inactive register printers drop out; a local printer with a register id takes its "
           "place; a local printer without name stays; an inactive local printer is left out";
    EXPECT_EQ(available[1].name(), QStringLiteral("Kitchen (this device)"));
}

TEST_F(PrinterRegistryTest, DefaultPrinterByUsage) {
    const auto printer = [](const char* id, const char* settings) {
        return PosPrinter::fromJson(printfx::printer(id, id, Json::parse(settings)));
    };
    const PosPrinter plain = printer("plain", "{}");
    const PosPrinter kitchen = printer("kitchen", R"({"category_ids":"7"})");
    const PosPrinter kitchenDefault = printer("kdefault", R"({"usage":"kitchen"})");
    const PosPrinter front = printer("front", R"({"usage":"customer"})");
    const PosPrinter front2 = printer("front2", R"({"is_default_customer":true})");
    struct Case {
        std::vector<PosPrinter> printers;
        const char* usage;
        std::optional<QString> chosen;
        const char* why;
    };
    const Case cases[] = {
        {{plain, front, front2}, "customer", "front", "the first flagged default"},
        {{kitchen, plain}, "customer", "plain", "else the first that is no kitchen printer"},
        {{kitchen, kitchenDefault}, "customer", "kitchen", "only kitchen printers: the first all the same"},
        {{}, "customer", std::nullopt, "no printer"},
        {{plain, kitchen, kitchenDefault}, "kitchen", "kdefault", "the flagged kitchen default"},
        {{plain, kitchen}, "kitchen", "kitchen", "else the first kitchen printer"},
        {{plain, front}, "kitchen", std::nullopt, "no kitchen printer"},
    };
    for (const Case& c : cases) {
        const auto chosen = PrinterService::defaultPrinter(c.printers, QString::fromUtf8(c.usage));
        EXPECT_EQ(chosen ? std::optional<QString>(chosen->id()) : std::nullopt, c.chosen) << c.why;
    }
}

TEST_F(PrinterRegistryTest, SavingAPrinterForBothMakesItTheOnlyDefault) {
    storeLocal(printfx::printer("l1", "Old front",
                                Json::parse(R"({"usage":"customer","is_default_customer":true})")));
    storeLocal(printfx::printer("l2", "Old kitchen",
                                Json::parse(R"({"usage":"kitchen","is_default_kitchen":true})")));
    PrinterSetup s = setup("both");
    s.paperWidthMm = 30;
    s.fontScale = 5;
    const PosPrinter saved = await(service->saveLocalPrinter(s));

    EXPECT_EQ(saved.id(), QStringLiteral("uuid-1"));
    EXPECT_EQ(saved.name(), QStringLiteral("Bar"));
    EXPECT_EQ(saved.connectionUri(), QStringLiteral("tcp://10.0.0.7:9100"));
    const Json settings = saved.settings();
    EXPECT_EQ(settings["paper_width_mm"], 48.0);
    EXPECT_EQ(settings["font_scale"], 2.0);
    EXPECT_EQ(settings["language"], "en");
    EXPECT_EQ(settings["item_name_mode"], "en");
    EXPECT_EQ(settings["category_ids"], Json::array());
    EXPECT_EQ(settings["source"], "local");

    const auto local = await(service->localPrinters());
    ASSERT_EQ(local.size(), 3u);
    for (const PosPrinter& p : local) {
        EXPECT_EQ(p.customerDefault(), p.id() == saved.id()) << p.id().toStdString();
        EXPECT_EQ(p.kitchenDefault(), p.id() == saved.id()) << p.id().toStdString();
    }

    // For some categories only, it prints receipts by default and those categories' tickets: the
    // kitchen printer of every other category stays.
    s.name = QStringLiteral("Bar for drinks");
    s.categoryIds = {QStringLiteral("7")};
    const PosPrinter drinks = await(service->saveLocalPrinter(s));
    EXPECT_EQ(drinks.settings()["category_ids"], Json::array({"7"}));
    EXPECT_TRUE(drinks.customerDefault());
    EXPECT_FALSE(drinks.kitchenDefault());
    EXPECT_TRUE(drinks.isKitchenPrinter());
    EXPECT_EQ(
        PrinterService::defaultPrinter(await(service->localPrinters()), QStringLiteral("kitchen"))->id(),
        saved.id());
}

TEST_F(PrinterRegistryTest, SavingRefusesWhatCannotPrintAndStoresNothing) {
    struct Case {
        const char* name;
        const char* uri;
        const char* message;
    };
    const Case cases[] = {
        {"  ", "tcp://10.0.0.7", "Printer name is required."},
        {"Bar", " ", "Printer connection is required."},
        {"Bar", "http://10.0.0.7", "Unsupported printer connection URI."},
        {"Bar", "10.0.0.7", "Unsupported printer connection URI."},
    };
    for (const Case& c : cases) {
        PrinterSetup s = setup("customer");
        s.name = QString::fromUtf8(c.name);
        s.connectionUri = QString::fromUtf8(c.uri);
        try {
            await(service->saveLocalPrinter(s));
            ADD_FAILURE() << "saved " << c.uri;
        } catch (const AppException& error) {
            EXPECT_EQ(error.message(), QString::fromUtf8(c.message));
        }
    }
    EXPECT_TRUE(await(store->getAll("local_printers")).empty());
    const PosPrinter bt = await(service->saveLocalPrinter([&] {
        PrinterSetup s = setup("kitchen");
        s.connectionUri = QStringLiteral("bt://AA:BB:CC:DD:EE:FF");
        s.paperWidthMm = 200;
        return s;
    }()));
    EXPECT_EQ(bt.settings()["paper_width_mm"], 104.0);
    EXPECT_FALSE(bt.customerDefault());
}

TEST_F(PrinterRegistryTest, MakingARegisterPrinterDefaultStoresItOnThisDevice) {
    storeLocal(
        printfx::printer("l1", "Local", Json::parse(R"({"is_default_customer":true,"source":"local"})")));
    const PosPrinter registerPrinter = PosPrinter::fromJson(printfx::printer("r1", "Front"));
    await(service->setDefaultPrinter(registerPrinter, QStringLiteral("customer")));
    const auto stored = await(store->get("local_printers", "r1"));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ((*stored)["settings_json"]["is_default_customer"], true);
    EXPECT_EQ((*stored)["settings_json"]["source"], "local_override");
    EXPECT_EQ((*stored)["settings_json"]["offline_ready"], true);
    EXPECT_EQ((*await(store->get("local_printers", "l1")))["settings_json"]["is_default_customer"], false);
    EXPECT_EQ((*await(store->get("local_printers", "l1")))["settings_json"]["source"], "local");
}

// The printers page opens only for an employee who may change the settings; the service asks the
// same of whoever calls it. The receipt language of the selling screens stays every seller's.
TEST_F(PrinterRegistryTest, OnlyAnEmployeeWithSettingsAccessSetsPrintersUp) {
    const PosPrinter kept = await(service->saveLocalPrinter(setup("customer")));
    const QString keptRecord = jsonText(await(store->get("local_printers", kept.id())).value());
    struct Action {
        const char* what;
        std::function<QCoro::Task<>()> run;
    };
    const std::vector<Action> actions = {
        {"add", [&]() -> QCoro::Task<> { co_await service->saveLocalPrinter(setup("kitchen")); }},
        {"change", [&]() -> QCoro::Task<> { co_await service->updatePrinterSettings(kept, setup("both")); }},
        {"choose the default",
         [&]() -> QCoro::Task<> { co_await service->setDefaultPrinter(kept, "kitchen"); }},
        {"remove", [&]() -> QCoro::Task<> { co_await service->deleteLocalPrinter(kept.id()); }},
    };
    for (const tpos::testing::PermissionCase& c :
         tpos::testing::permissionCases(EmployeeFlag::accessSettings)) {
        employee = c.employee;
        for (const Action& action : actions) {
            SCOPED_TRACE(std::string(c.who) + ": " + action.what);
            const auto refusal = failureOf(action.run());
            if (c.allowed) {
                EXPECT_FALSE(refusal);
                continue;
            }
            ASSERT_TRUE(refusal);
            EXPECT_EQ(refusal->code(), PrinterService::setupPermissionRequired);
            EXPECT_EQ(refusal->type(), AppExceptionType::forbidden);
            EXPECT_EQ(refusal->message(), QStringLiteral("هذا الموظف لا يملك صلاحية إعداد الطابعات."));
        }
        if (!c.allowed) {
            const std::vector<Json> stored = await(store->getAll("local_printers"));
            ASSERT_EQ(stored.size(), 1u) << c.who << ": nothing added or removed";
            EXPECT_EQ(jsonText(stored.front()), keptRecord) << c.who << ": nothing changed";
            const PosPrinter english = await(service->overrideReceiptLanguage(kept, "en"));
            EXPECT_EQ(english.settings()["language"], "en") << c.who << ": the receipt language is anyone's";
            await(store->put("local_printers", kept.id(), Json::parse(keptRecord.toStdString())));
        } else {
            for (const OfflineStoreEntry& entry : await(store->getAllEntries("local_printers")))
                await(store->remove("local_printers", entry.key));
            await(store->put("local_printers", kept.id(), Json::parse(keptRecord.toStdString())));
        }
    }
}

TEST_F(PrinterRegistryTest, UpdatingKeepsOnlyALocalSourceLocal) {
    struct Case {
        Json source;
        const char* stored;
    };
    const Case cases[] = {
        {"local", "local"}, {"auto_discovery", "local_override"}, {Json(), "local_override"}};
    for (const Case& c : cases) {
        Json settings = Json::parse(R"({"custom":"kept","usage":"customer"})");
        if (!c.source.is_null()) settings["source"] = c.source;
        const PosPrinter printer = PosPrinter::fromJson(printfx::printer("p1", "P", settings));
        const PosPrinter updated = await(service->updatePrinterSettings(printer, setup("kitchen")));
        EXPECT_EQ(updated.settings()["source"], c.stored);
        EXPECT_EQ(updated.settings()["custom"], "kept");
        EXPECT_TRUE(updated.kitchenDefault());
        EXPECT_EQ(updated.id(), QStringLiteral("p1"));
        EXPECT_EQ(PosPrinter::fromJson(*await(store->get("local_printers", "p1"))), updated);
    }
}
