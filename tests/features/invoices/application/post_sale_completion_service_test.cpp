#include "core/errors/app_exception.h"
#include "core/offline/memory_offline_store.h"
#include "features/invoices/application/post_sale_completion_service.h"
#include "shared/services/printing/printers/printer_service.h"
#include "shared/services/printing/printers/queued_sale_receipt_printer.h"
#include "support/async_test.h"
#include "support/failing_offline_store.h"
#include "support/print_fixtures.h"

#include <gtest/gtest.h>

using namespace tpos;

namespace {

// A printer service whose receipt queueing fails as told (or works as the real one when told nothing).
class ScriptedPrinterService : public PrinterService {
public:
    using PrinterService::PrinterService;
    std::function<void()> failure;
    int backgroundRuns = 0;

    QCoro::Task<SalePrintJobs> enqueueSale(Json printers, PrintableInvoice invoice,
                                           OwedKitchenLines kitchen) override {
        if (failure) failure();
        return PrinterService::enqueueSale(std::move(printers), std::move(invoice), std::move(kitchen));
    }
    void printPendingJobsInBackground(QStringList) override { ++backgroundRuns; }
};

class PostSaleCompletionTest : public ::testing::Test {
protected:
    PostSaleCompletionTest() {
        printers = std::make_shared<ScriptedPrinterService>(store);
        service = std::make_unique<PostSaleCompletionService>(
            std::make_shared<QueuedSaleReceiptPrinter>(printers), store, clock,
            [] { return QStringLiteral("c-uuid"); });
    }
    PostSaleCompletionResult complete() {
        const PosInvoice sale = PosInvoice::fromJson(printfx::invoice("inv-1"));
        return await(service->complete(Json::array({printfx::printer("p1", "Front")}), sale));
    }
    std::optional<Json> conflict() {
        return await(store->get(QStringLiteral("conflicts"), QStringLiteral("post-sale:print:inv-1")));
    }

    std::shared_ptr<MemoryOfflineStore> store = std::make_shared<MemoryOfflineStore>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(UtcTime::fromMillis(1765700000000));
    std::shared_ptr<ScriptedPrinterService> printers;
    std::unique_ptr<PostSaleCompletionService> service;
};

} // namespace

TEST_F(PostSaleCompletionTest, AQueuedReceiptIsNoIssueAndIsQueuedOnce) {
    EXPECT_FALSE(complete().hasIssues());
    EXPECT_FALSE(complete().hasIssues());
    EXPECT_EQ(await(printers->jobs()).size(), 1u) << "the same sale asks for its receipt again: one job";
    EXPECT_EQ(printers->backgroundRuns, 2);
    EXPECT_FALSE(conflict());
}

TEST_F(PostSaleCompletionTest, APrintingFailureBecomesAnIssueAndAConflict) {
    const struct {
        std::function<void()> failure;
        const char* issue;
    } cases[] = {
        {[] {
             throw AppException(QStringLiteral("No paper"), AppExceptionType::unknown, std::nullopt,
                                QStringLiteral(" printer_no_paper "));
         },
         "printer_no_paper"},
        {[] {
             throw AppException(QStringLiteral("x"), AppExceptionType::unknown, std::nullopt,
                                QStringLiteral("  "));
         },
         "print_job_enqueue_failed"},
        {[] { throw std::runtime_error("disk full"); }, "print_job_enqueue_failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.issue);
        await(store->clearAll());
        printers->failure = c.failure;
        const PostSaleCompletionResult result = complete();
        EXPECT_EQ(result.issues, QStringList{QString::fromLatin1(c.issue)});
        const Json record = conflict().value_or(Json());
        EXPECT_EQ(record["reason_code"], c.issue);
        EXPECT_EQ(record["entity_type"], "print_job");
        EXPECT_EQ(record["client_payload"], Json({{"invoice_uuid", "inv-1"}, {"document_type", "receipt"}}));
        EXPECT_EQ(record["source"], "post_sale_completion");
    }
}

TEST_F(PostSaleCompletionTest, AnOpenConflictIsKeptAndAResolvedOneIsReopened) {
    printers->failure = [] { throw std::runtime_error("offline"); };
    complete();
    const Json first = *conflict();

    clock->advanceSeconds(60);
    EXPECT_TRUE(complete().hasIssues()) << "reported again";
    EXPECT_EQ(*conflict(), first) << "the open record is not rewritten";

    Json resolved = first;
    resolved["status"] = "resolved";
    await(store->put(QStringLiteral("conflicts"), QStringLiteral("post-sale:print:inv-1"), resolved));
    clock->advanceSeconds(60);
    complete();
    const Json reopened = *conflict();
    EXPECT_EQ(reopened["status"], "open");
    EXPECT_EQ(reopened["uuid"], first["uuid"]);
    EXPECT_EQ(reopened["created_at"], first["created_at"]);
    EXPECT_NE(reopened["updated_at"], first["updated_at"]);
}

// The receipt is queued but its kitchen tickets cannot be: the kitchen's issue is listed on its own,
// the receipt's state is known, and no receipt conflict is opened.
TEST_F(PostSaleCompletionTest, AKitchenThatCannotBeQueuedIsItsOwnIssue) {
    auto failing = std::make_shared<tpos::testing::FailingOfflineStore>(store);
    using Call = tpos::testing::StoreCall;
    failing->beforeCall = [](const Call& call) {
        if (call.kind == Call::Kind::put && call.key.startsWith(QLatin1String("kitchen:")))
            throw std::runtime_error("disk full");
    };
    PostSaleCompletionService kitchenSale(
        std::make_shared<QueuedSaleReceiptPrinter>(std::make_shared<ScriptedPrinterService>(failing)),
        failing, clock, [] { return QStringLiteral("c-uuid"); });
    const Json printers = Json::array(
        {printfx::printer("p1", "Front", Json{{"usage", "customer"}, {"print_kitchen_ticket", true}}),
         printfx::printer("k1", "Kitchen", Json{{"usage", "kitchen"}})});
    const PostSaleCompletionResult result =
        await(kitchenSale.complete(printers, PosInvoice::fromJson(printfx::invoice("inv-1"))));
    EXPECT_EQ(result.issues, QStringList{"print_job_enqueue_failed"});
    ASSERT_TRUE(result.paper);
    EXPECT_EQ(result.paper->receipt, PaperState::printsByItself);
    EXPECT_TRUE(result.paper->kitchenFailure);
    EXPECT_FALSE(conflict()) << "the receipt was queued";
}
