#include "shared/services/printing/printers/pos_receipt_actions.h"

#include "core/offline/memory_offline_store.h"
#include "core/offline/offline_store.h"
#include "features/invoices/data/pos_invoice_local_repository.h"
#include "shared/services/printing/layouts/receipt_layout.h"
#include "shared/services/printing/printers/printer_service.h"
#include "shared/services/printing/transport/raw_printer_channel.h"
#include "support/async_test.h"
#include "support/esc_pos_stream_decoder.h"
#include "support/fake_raw_printer_channel.h"
#include "support/fake_thermal_printer.h"
#include "support/print_fixtures.h"

#include <gtest/gtest.h>

using namespace tpos;

namespace {

// The program's printer service and print run over one store, printing to printers on 127.0.0.1.
class PosReceiptActionsTest : public ::testing::Test {
protected:
    PosReceiptActionsTest() {
        scope.overrideWith(offlineStoreProvider, std::static_pointer_cast<OfflineStore>(store));
        scope.overrideWith(rawPrinterChannelProvider, std::static_pointer_cast<RawPrinterChannel>(
                                                          std::make_shared<FakeRawPrinterChannel>()));
        printers = scope.read(printerServiceProvider);
        actions = scope.read(posReceiptActionsProvider);
    }
    static std::string uriOf(const tpos::test::FakeThermalPrinter& printer) {
        return "tcp://127.0.0.1:" + std::to_string(printer.port());
    }
    void sell(const char* uuid, const char* createdAt) {
        Json record = printfx::invoice(uuid);
        record["created_at"] = createdAt;
        await(PosInvoiceLocalRepository(store).save(PosInvoice::fromJson(record)));
    }
    std::vector<LocalPrintJob> reprints() {
        std::vector<LocalPrintJob> found;
        for (LocalPrintJob& job : await(printers->jobs()))
            if (job.id.startsWith("reprint:")) found.push_back(std::move(job));
        return found;
    }

    std::shared_ptr<MemoryOfflineStore> store = std::make_shared<MemoryOfflineStore>();
    ProviderContainer scope;
    std::shared_ptr<PrinterService> printers;
    std::shared_ptr<PosReceiptActions> actions;
};

} // namespace

TEST_F(PosReceiptActionsTest, TheNewestInvoiceIsReprintedOnTheCustomerPrinter) {
    using Print = PosReceiptActions::LastInvoicePrint;
    tpos::test::FakeThermalPrinter front;
    const Json registerPrinters =
        Json::array({printfx::printer("p1", "Front", Json::object(), uriOf(front).c_str())});
    EXPECT_EQ(await(actions->printLastInvoice(registerPrinters)).outcome, Print::noInvoice);
    EXPECT_TRUE(reprints().empty());

    sell("older", "2026-03-01T10:00:00.000Z");
    sell("newest", "2026-03-01T11:00:00.000Z");
    EXPECT_EQ(await(actions->printLastInvoice(registerPrinters)).outcome, Print::printed);
    ASSERT_TRUE(front.waitForJobs(1));
    EXPECT_TRUE(tpos::test::DecodedEscPos::decode(front.jobs().front()).ok);
    ASSERT_EQ(reprints().size(), 1u);
    EXPECT_EQ(reprints()[0].invoiceReference, "newest");
}

// Another job completing in the same run must not pass for the reprint: the toast follows the
// reprint job itself.
TEST_F(PosReceiptActionsTest, AnotherJobsSuccessDoesNotHideAFailedReprint) {
    using Print = PosReceiptActions::LastInvoicePrint;
    tpos::test::FakeThermalPrinter kitchen;
    tpos::test::FakeThermalPrinter gone;
    gone.refuse();
    const PosPrinter working =
        PosPrinter::fromJson(printfx::printer("p2", "Kitchen", Json::object(), uriOf(kitchen).c_str()));
    await(printers->enqueueTest(working));
    sell("inv-1", "2026-03-01T10:00:00.000Z");
    const Json registerPrinters =
        Json::array({printfx::printer("p1", "Front", Json::object(), uriOf(gone).c_str())});
    EXPECT_EQ(await(actions->printLastInvoice(registerPrinters)).outcome, Print::notPrinted);
    EXPECT_TRUE(kitchen.waitForJobs(1)) << "the other job printed in the same run";
    ASSERT_EQ(reprints().size(), 1u);
    EXPECT_EQ(reprints()[0].status, LocalPrintJobStatus::failed);

    EXPECT_EQ(await(actions->printLastInvoice(Json::array())).outcome, Print::notPrinted)
        << "no printer at all: the reprint waits unprinted";
}

TEST_F(PosReceiptActionsTest, TheInvoiceLanguageIsALocalOverrideOfTheCustomerPrinter) {
    EXPECT_EQ(await(actions->invoiceLanguage(Json::array())), "ar");
    EXPECT_EQ(await(actions->setInvoiceLanguage(Json::array(), "en")), std::nullopt) << "no customer printer";
    EXPECT_TRUE(await(store->getAll("local_printers")).empty());

    Json settings = Json::object({{"language", "en"}, {"paper_width_mm", 58}});
    const Json registerPrinters = Json::array({printfx::printer("p1", "Front", settings)});
    EXPECT_EQ(await(actions->invoiceLanguage(registerPrinters)), "en");
    EXPECT_EQ(await(actions->setInvoiceLanguage(registerPrinters, "ar")), "ar");
    const std::optional<Json> stored = await(store->get("local_printers", "p1"));
    ASSERT_TRUE(stored);
    const PosPrinter local = PosPrinter::fromJson(*stored);
    EXPECT_EQ(local.settings()["language"], "ar");
    EXPECT_EQ(local.settings()["item_name_mode"], "ar");
    EXPECT_EQ(local.settings()["source"], "local_override");
    EXPECT_EQ(local.settings()["offline_ready"], true);
    EXPECT_EQ(local.settings()["paper_width_mm"], 58) << "the other settings are kept";
    EXPECT_EQ(await(actions->invoiceLanguage(registerPrinters)), "ar")
        << "the override takes the printer's place";

    for (const auto& [text, expected] : std::vector<std::pair<std::optional<QString>, QString>>{
             {std::nullopt, "ar"}, {" EN ", "en"}, {"english", "en"}, {"fr", "ar"}, {"", "ar"}})
        EXPECT_EQ(PosReceiptActions::normalizedLanguage(text), expected);
}

// The header's invoice language is the one the receipts print in on the default customer printer:
// its own language, else the store's receipt language, as for a printer from the server that names
// none, a kitchen printer taking the receipts because the register has no other among them. Each
// case is checked against the reprint the print path queues for that register and store.
TEST_F(PosReceiptActionsTest, TheInvoiceLanguageIsTheOneTheReceiptsPrintIn) {
    struct Case {
        const char* printerSettings;
        const char* storeReceipt;
        const char* shown;
    };
    const Case cases[] = {
        {R"({"usage":"customer"})", R"({})", "ar"},
        {R"({"usage":"customer"})", R"({"language":"en"})", "en"},
        {R"({"usage":"kitchen"})", R"({"language":"en","kitchen_language":"ar"})", "en"},
        {R"({"usage":"kitchen"})", R"({"language":"ar","kitchen_language":"en"})", "ar"},
        {R"({"usage":"customer","language":"ar"})", R"({"language":"en"})", "ar"},
        {R"({"usage":"customer","language":"en"})", R"({})", "en"},
        // Receipts in both languages read as Arabic on the header's two-way switch; a word the
        // receipts do not know prints Arabic.
        {R"({"usage":"customer"})", R"({"language":"both"})", "ar"},
        {R"({"usage":"customer","language":" English "})", R"({"language":"en"})", "ar"},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.printerSettings) + " in a store with " + c.storeReceipt);
        Json storeRecord = Json::object();
        storeRecord["settings_json"]["receipt"] = Json::parse(c.storeReceipt);
        printfx::storeContext(*store, storeRecord);
        const std::string id = "p" + std::to_string(++number);
        const Json registerPrinters =
            Json::array({printfx::printer(id.c_str(), "Front", Json::parse(c.printerSettings))});
        EXPECT_EQ(await(actions->invoiceLanguage(registerPrinters, storeRecord)), c.shown);

        const LocalPrintJob reprint = await(printers->enqueueReprint(
            registerPrinters, PrintableInvoice(printfx::invoice("inv-1"), QStringLiteral("1-00007"))));
        EXPECT_EQ(reprint.printerId, QString::fromStdString(id));
        const QString printed = ReceiptLayout::documentLanguage(reprint.payload["receipt_settings"]);
        EXPECT_EQ(printed == QLatin1String("en") ? "en" : "ar", std::string(c.shown))
            << "printed " << printed.toStdString();
    }
}
