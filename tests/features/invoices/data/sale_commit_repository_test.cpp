#include "features/invoices/data/sale_commit_repository.h"

#include "core/offline/memory_offline_store.h"
#include "core/utils/json_read.h"
#include "support/async_test.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

using namespace tpos;

namespace {

const UtcTime kCommitNow = UtcTime::fromMillis(1'760'000'000'000);

LocalSaleCommit commitOf(QString session, QString invoiceUuid,
                         LocalSaleCommitStatus status = LocalSaleCommitStatus::prepared) {
    LocalSaleCommit commit;
    commit.cartSessionId = std::move(session);
    commit.invoice.localOfflineUuid = std::move(invoiceUuid);
    commit.invoice.createdAt = kCommitNow;
    commit.status = status;
    commit.createdAt = kCommitNow;
    return commit;
}

} // namespace

class SaleCommitRepositoryTest : public ::testing::Test {
protected:
    std::shared_ptr<MemoryOfflineStore> store = std::make_shared<MemoryOfflineStore>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(kCommitNow);
    SaleCommitRepository commits{store, clock};

    LocalSaleCommitStatus statusOf(const QString& session) { return await(commits.find(session))->status; }
};

TEST_F(SaleCommitRepositoryTest, PrepareKeepsTheFirstRecordOfASession) {
    await(commits.prepare(commitOf(" s1 ", "inv-1")));
    await(commits.prepare(commitOf("s1", "inv-2")));
    const auto stored = await(commits.find("s1"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->invoice.localOfflineUuid, QStringLiteral("inv-1"));
    EXPECT_EQ(stored->cartSessionId, QStringLiteral("s1")) << "stored under the trimmed session id";
    const Json raw = *await(store->get(SaleCommitRepository::collection, "s1"));
    EXPECT_EQ(raw.at("invoice_uuid"), "inv-1");
    EXPECT_EQ(raw.at("status"), "prepared");
    EXPECT_TRUE(raw.at("updated_at").is_null());
}

TEST_F(SaleCommitRepositoryTest, StatusOnlyMovesForward) {
    using S = LocalSaleCommitStatus;
    struct Case {
        S from;
        S to;
        S expected;
        const char* why;
    };
    const Case cases[] = {
        {S::prepared, S::invoicePersisted, S::invoicePersisted, "next step"},
        {S::prepared, S::localComplete, S::localComplete, "steps may be skipped"},
        {S::localComplete, S::invoicePersisted, S::localComplete, "never back"},
        {S::acknowledged, S::localComplete, S::acknowledged, "an acknowledged commit stays so"},
        {S::invoicePersisted, S::invoicePersisted, S::invoicePersisted, "same status"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString session = QStringLiteral("s%1").arg(++n);
        await(
            store->put(SaleCommitRepository::collection, session, commitOf(session, "inv", c.from).toJson()));
        clock->advanceSeconds(1);
        await(commits.mark(session, c.to));
        EXPECT_EQ(statusOf(session), c.expected) << c.why;
        const auto updated = await(commits.find(session))->updatedAt;
        EXPECT_EQ(updated.has_value(), c.from != c.expected) << c.why << ": only a move stamps the time";
    }
    await(commits.mark("missing", S::localComplete)); // no record: nothing, no error
    EXPECT_FALSE(await(commits.find("missing")));
}

TEST_F(SaleCommitRepositoryTest, FindByCartSessionSkipsWhatCannotBeResumed) {
    await(store->put(SaleCommitRepository::collection, "ack",
                     commitOf("ack", "inv", LocalSaleCommitStatus::acknowledged).toJson()));
    await(store->put(SaleCommitRepository::collection, "no-invoice", commitOf("no-invoice", "").toJson()));
    await(store->put(SaleCommitRepository::collection, "no-session", commitOf("", "inv").toJson()));
    await(store->put(SaleCommitRepository::collection, "done",
                     commitOf("done", "inv", LocalSaleCommitStatus::localComplete).toJson()));
    EXPECT_FALSE(await(commits.findByCartSession("ack")));
    EXPECT_TRUE(await(commits.find("ack"))) << "the record itself is still there";
    EXPECT_FALSE(await(commits.findByCartSession("no-invoice")));
    EXPECT_FALSE(await(commits.findByCartSession("no-session")));
    EXPECT_TRUE(await(commits.findByCartSession(" done ")))
        << "a complete commit is resumed and returns its invoice";
}

TEST_F(SaleCommitRepositoryTest, ReadsStoredRecordsLeniently) {
    const LocalSaleCommit odd = LocalSaleCommit::fromJson(
        Json::parse(R"({"cart_session_id":"s","status":"done","created_at":"nonsense"})"), kCommitNow);
    EXPECT_EQ(odd.status, LocalSaleCommitStatus::prepared) << "an unknown status reads as prepared";
    EXPECT_EQ(odd.createdAt, kCommitNow);
    EXPECT_TRUE(odd.invoice.localOfflineUuid.isEmpty()) << "no invoice reads as an invoice of defaults";
    EXPECT_THROW(LocalSaleCommit::fromJson(Json::parse(R"({"invoice":"text"})")), JsonTypeError);

    LocalSaleCommit commit = commitOf("s", "inv", LocalSaleCommitStatus::invoicePersisted);
    commit.updatedAt = kCommitNow.addMicros(7);
    EXPECT_EQ(LocalSaleCommit::fromJson(commit.toJson()), commit) << "written and read back unchanged";
}

TEST_F(SaleCommitRepositoryTest, UnfinishedListsOnlyCommitsBeforeLocalComplete) {
    await(commits.prepare(commitOf("a", "inv-a")));
    await(commits.prepare(commitOf("b", "inv-b")));
    await(commits.prepare(commitOf("c", "inv-c")));
    await(commits.mark("b", LocalSaleCommitStatus::invoicePersisted));
    await(commits.mark("c", LocalSaleCommitStatus::localComplete));
    // A stop between the marker and the commit leaves a marker alone.
    await(store->put(SaleCommitRepository::openCollection, "lost", Json::object()));

    std::vector<QString> sessions;
    for (const LocalSaleCommit& commit : await(commits.unfinished()))
        sessions.push_back(commit.cartSessionId);
    EXPECT_EQ(sessions, (std::vector<QString>{"a", "b"}));
    EXPECT_EQ(await(store->getAllEntries(SaleCommitRepository::openCollection)).size(), 2u)
        << "the markers of the complete and the missing commit are gone";
}
