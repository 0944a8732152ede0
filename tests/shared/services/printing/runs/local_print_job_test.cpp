#include "shared/services/printing/runs/local_print_job.h"

#include <gtest/gtest.h>

using namespace tpos;

namespace {
const UtcTime kPrintJobNow = UtcTime::fromMillis(1'770'000'000'000);
LocalPrintJob read(const char* json) {
    return LocalPrintJob::fromJson(Json::parse(json), kPrintJobNow);
}
} // namespace

TEST(LocalPrintJobStatus, StoredWordsOldAndNew) {
    struct Case {
        Json stored;
        LocalPrintJobStatus status;
    };
    const Case cases[] = {
        {"queued", LocalPrintJobStatus::pending},      {"Submitted", LocalPrintJobStatus::pending},
        {"processing", LocalPrintJobStatus::printing}, {"printed", LocalPrintJobStatus::completed},
        {"SUCCESS", LocalPrintJobStatus::completed},   {" Canceled ", LocalPrintJobStatus::cancelled},
        {"error", LocalPrintJobStatus::failed},        {"done", LocalPrintJobStatus::pending},
        {Json(), LocalPrintJobStatus::pending},
    };
    for (const Case& c : cases)
        EXPECT_EQ(localPrintJobStatusFromJson(c.stored), c.status) << c.stored.dump();
    for (auto status :
         {LocalPrintJobStatus::pending, LocalPrintJobStatus::printing, LocalPrintJobStatus::failed,
          LocalPrintJobStatus::completed, LocalPrintJobStatus::cancelled}) {
        EXPECT_EQ(localPrintJobStatusFromJson(Json(localPrintJobStatusName(status))), status);
    }
}

TEST(LocalPrintJob, StoredFormHasEveryKeyInOrderAndReadsBack) {
    LocalPrintJob job;
    job.id = QStringLiteral("receipt:inv-1:p1");
    job.invoiceReference = QStringLiteral("inv-1");
    job.payload = Json::parse(R"({"printer":null})");
    job.createdAt = UtcTime::fromMicros(1'770'000'000'123'456);
    job.status = LocalPrintJobStatus::failed;
    job.copyCount = 3;
    job.attemptCount = 2;
    job.lastError = QStringLiteral("print_connection_unsupported");
    job.lastErrorValues = Json{{"scheme", "ipp"}};
    job.lastAttemptAt = kPrintJobNow;
    job.uncertainResult = true;
    const Json stored = job.toJson();
    std::vector<std::string> keys;
    for (const auto& item : stored.items())
        keys.push_back(item.key());
    EXPECT_EQ(keys,
              (std::vector<std::string>{"id", "type", "document_type", "invoice_reference", "printer_id",
                                        "payload", "last_error_values", "created_at", "status", "copy_count",
                                        "attempt_count", "last_error", "last_attempt_at", "completed_at",
                                        "claim_token", "claimed_at", "uncertain_result"}));
    EXPECT_TRUE(stored["printer_id"].is_null());
    EXPECT_EQ(stored["created_at"], "2026-02-02T02:40:00.123456Z") << "microseconds survive";
    EXPECT_EQ(stored["status"], "failed");
    EXPECT_EQ(LocalPrintJob::fromJson(stored, kPrintJobNow), job);
    job.lastError.reset();
    job.lastErrorValues = Json();
    EXPECT_TRUE(job.toJson()["last_error_values"].is_null()) << "a job without a failure has no values";
    EXPECT_EQ(LocalPrintJob::fromJson(job.toJson(), kPrintJobNow), job);
}

TEST(LocalPrintJob, ReadsOlderAndDamagedRecordsLeniently) {
    const LocalPrintJob old = read(R"({"id":12,"document_type":"kitchen_ticket","invoice_uuid":"inv-9",
        "copies":"250","attempts":2.9,"error":"paper out","uncertain_result":"true","payload":[1,2],
        "created_at":"not a time","last_attempt_at":"bad"})");
    EXPECT_EQ(old.id, QStringLiteral("12"));
    EXPECT_EQ(old.type, QStringLiteral("kitchen_ticket"));
    EXPECT_EQ(old.invoiceReference, QStringLiteral("inv-9"));
    EXPECT_EQ(old.copyCount, 100) << "copies clamp to 100";
    EXPECT_EQ(old.attemptCount, 2) << "a real count is truncated";
    EXPECT_EQ(old.lastError, QStringLiteral("paper out"));
    EXPECT_FALSE(old.uncertainResult) << "only the boolean true is uncertain";
    EXPECT_EQ(old.payload, Json::object()) << "a payload that is no map reads as empty";
    EXPECT_EQ(old.createdAt, kPrintJobNow) << "an unreadable creation time is now";
    EXPECT_FALSE(old.lastAttemptAt.has_value());

    const LocalPrintJob empty = read("{}");
    EXPECT_EQ(empty.type, QStringLiteral("receipt"));
    EXPECT_EQ(empty.copyCount, 1);
    EXPECT_EQ(empty.attemptCount, 0);
    EXPECT_EQ(read(R"({"copy_count":0,"attempt_count":-3})").copyCount, 1);
    EXPECT_EQ(read(R"({"copy_count":"x","copies":4})").copyCount, 4)
        << "an unreadable count counts as missing";
    EXPECT_EQ(read(R"({"attempt_count":5000000})").attemptCount, 1'000'000);
}
