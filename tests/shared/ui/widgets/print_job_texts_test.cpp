#include "shared/ui/widgets/print_job_texts.h"

#include "core/localization/translation_table.h"
#include "core/offline/memory_offline_store.h"
#include "shared/services/printing/runs/print_job_store.h"
#include "shared/services/printing/runs/print_run.h"
#include "shared/services/printing/transport/raw_printer_channel.h"
#include "shared/services/printing/transport/tcp_printer_transport.h"
#include "support/async_test.h"
#include "support/print_fixtures.h"
#include "support/refused_port.h"
#include "support/sample_print_payloads.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

using namespace tpos;

namespace {

const QRegularExpression kArabicLetter(QStringLiteral("[\\x{0600}-\\x{06FF}]"));

// The stored text a row of the table stands for, with a detail after a beginning.
QString storedTextOf(const PrintFailureReason& reason, const char* language) {
    if (!reason.stored) return TranslationTable::screenText(reason.key, QString::fromLatin1(language));
    return QString::fromUtf8(reason.stored) + (reason.prefix ? QStringLiteral("ipp") : QString());
}

// A receipt job for a printer at `uri`; none: a job made without a printer.
LocalPrintJob failingJob(const QString& id, const char* uri, int minutesAgo) {
    LocalPrintJob job;
    job.id = id;
    job.type = QStringLiteral("receipt");
    job.payload = test::receiptPayload("en");
    job.payload["printer"] = uri ? printfx::printer("p1", "Front", Json::object(), uri, "network") : Json();
    job.createdAt = SystemClock().now().addSeconds(-60 * minutesAgo);
    return job;
}

} // namespace

// Every failure a row of the print queue can carry reads as a sentence of the translation table, in
// Arabic and in English, and never as the code or the program's own English.
TEST(PrintJobTexts, EveryFailureInTheTableReadsAsASentenceOfTheTableInBothLanguages) {
    ASSERT_FALSE(PrintJobTexts::failureReasons().empty());
    for (const PrintFailureReason& reason : PrintJobTexts::failureReasons()) {
        const std::string row = reason.stored ? reason.stored : reason.key;
        for (const char* language : {"ar", "en"}) {
            const QString stored = storedTextOf(reason, language);
            EXPECT_EQ(PrintJobTexts::reasonFor(stored), &reason) << row << " " << language;
            EXPECT_EQ(PrintJobTexts::reasonFor(QStringLiteral("  ") + stored + QStringLiteral("\n")), &reason)
                << row << ": read trimmed";
            const QString table = TranslationTable::screenText(reason.key, QString::fromLatin1(language));
            EXPECT_FALSE(table.trimmed().isEmpty()) << row;
            EXPECT_EQ(table.contains(kArabicLetter), QLatin1String(language) == QLatin1String("ar")) << row;
            for (const char* screen : {"ar", "en"}) {
                const QString said = PrintJobTexts(QString::fromLatin1(screen)).failure(stored);
                const QString expected =
                    TranslationTable::screenText(reason.key, QString::fromLatin1(screen))
                        .replace(QStringLiteral("{detail}"), QStringLiteral("\u2068ipp\u2069"));
                EXPECT_EQ(said, expected) << row << " on a screen in " << screen;
                // An Arabic screen never shows the program's English; no screen shows a code.
                const QString own = reason.stored ? QString::fromUtf8(reason.stored).trimmed() : QString();
                const bool code = !own.isEmpty() && !own.contains(QLatin1Char(' '));
                if (!own.isEmpty() && (QLatin1String(screen) == QLatin1String("ar") || code))
                    EXPECT_FALSE(said.contains(own)) << row << " on a screen in " << screen;
            }
        }
    }

    // A text no row knows is still a sentence, with the text kept whole in its own direction.
    EXPECT_EQ(PrintJobTexts::reasonFor(QStringLiteral("Printer offline (error 5)")), nullptr);
    EXPECT_EQ(PrintJobTexts(QStringLiteral("en")).failure(QStringLiteral(" Printer offline (error 5) ")),
              QStringLiteral("Printing failed (\u2068Printer offline (error 5)\u2069)."));
    EXPECT_EQ(PrintJobTexts(QStringLiteral("ar")).failure(QStringLiteral("Printer offline (error 5)")),
              QStringLiteral("تعذرت الطباعة (\u2068Printer offline (error 5)\u2069)."));
    EXPECT_EQ(PrintJobTexts(QStringLiteral("en")).failure(QStringLiteral("  ")), QString());

    // A job that may have printed says so after its reason; a certain failure does not.
    LocalPrintJob job;
    job.status = LocalPrintJobStatus::failed;
    job.lastError = PrintRun::staleError;
    job.uncertainResult = true;
    EXPECT_EQ(PrintJobTexts(QStringLiteral("en")).failureOf(job),
              QStringLiteral("Printing was cut off when the terminal stopped. It may have printed."));
    EXPECT_EQ(PrintJobTexts(QStringLiteral("ar")).failureOf(job),
              QStringLiteral("انقطعت الطباعة عند توقف الجهاز. ربما تمت الطباعة."));
    job.lastError = QStringLiteral("Connection refused");
    job.uncertainResult = false;
    EXPECT_EQ(PrintJobTexts(QStringLiteral("en")).failureOf(job),
              QStringLiteral("The printer refused the connection: it may be off or busy."));
    job.lastError.reset();
    EXPECT_EQ(PrintJobTexts(QStringLiteral("en")).failureOf(job), QString());
}

// The failures the print path really stores, made to happen one by one: each has its row.
TEST(PrintJobTexts, EveryFailureThePrintPathStoresHasItsRow) {
    auto store = std::make_shared<MemoryOfflineStore>();
    auto clock = std::make_shared<ManualClock>(SystemClock().now());
    auto run = std::make_shared<PrintRun>(store, std::make_shared<UnavailableRawPrinterChannel>(), clock);
    PrintJobStore jobs(store, clock);
    const QByteArray refused = QStringLiteral("tcp://127.0.0.1:%1").arg(refusedLoopbackPort).toUtf8();
    const struct {
        const char* id;
        const char* uri;
    } failing[] = {
        {"no-printer", nullptr},
        {"no-address", ""},
        {"no-host", "tcp://:9100"},
        {"port-zero", "tcp://127.0.0.1:0"},
        {"other-scheme", "ipp://127.0.0.1"},
        {"hex-address", "tcp://0x7f.0.0.1:9100"},
        {"refused", refused.constData()},
        {"installed", "usb://windows?name=Counter"},
    };
    int minutesAgo = 60;
    for (const auto& job : failing)
        await(jobs.put(failingJob(QString::fromLatin1(job.id), job.uri, --minutesAgo)));
    // And one a stopped terminal left printing.
    LocalPrintJob left = failingJob(QStringLiteral("left-printing"), refused.constData(), 1);
    left.status = LocalPrintJobStatus::printing;
    left.claimToken = QStringLiteral("claim-of-a-stopped-terminal");
    left.claimedAt = clock->now();
    await(jobs.put(left));

    EXPECT_EQ(await(run->printPendingJobs()), 0);
    EXPECT_EQ(await(run->recoverStalePrintingJobs(std::chrono::seconds(0))), 1);
    const std::vector<LocalPrintJob> failed = await(jobs.withStatus(LocalPrintJobStatus::failed));
    ASSERT_EQ(failed.size(), std::size(failing) + 1);
    for (const LocalPrintJob& job : failed) {
        ASSERT_TRUE(job.lastError) << job.id.toStdString();
        EXPECT_NE(PrintJobTexts::reasonFor(*job.lastError), nullptr)
            << job.id.toStdString() << " stored \"" << job.lastError->toStdString()
            << "\", which no row words";
    }
    // A printer that took the connection and stopped taking the job stores the transport's own
    // texts (the print run's tests drive that path with a printer that stops reading).
    for (const QString& stored :
         {TcpPrinterTransport::tookNothingText(), TcpPrinterTransport::stoppedTakingText()})
        EXPECT_NE(PrintJobTexts::reasonFor(stored), nullptr) << stored.toStdString() << " has no row";
}

// A sale start-up finished says where its receipt is, one sentence for each state of its job, and
// names the kitchen apart, only where its tickets need a look.
TEST(PrintJobTexts, ASaleFinishedAtStartSaysWhereItsReceiptAndKitchenTicketAre) {
    const struct {
        PaperState receipt;
        std::optional<PaperState> kitchen;
        QString english;
    } cases[] = {
        {PaperState::printsByItself, std::nullopt, "Its receipt was sent to the printer after the restart."},
        {PaperState::printing, PaperState::printsByItself,
         "Its receipt was sent to the printer after the restart."},
        {PaperState::printed, PaperState::printed, "Its receipt had printed before the stop."},
        {PaperState::waitsForSomeone, std::nullopt,
         "Its receipt waits in the print queue: nothing prints it by itself. Print it from the invoice list "
         "if "
         "the customer wants it."},
        {PaperState::notSentRetrying, std::nullopt,
         "Its receipt could not be sent to the printer yet: it prints by itself once the printer is back."},
        {PaperState::mayHavePrinted, std::nullopt,
         "Its receipt had gone to the printer before the stop: check the paper before printing it again."},
        {PaperState::cancelled, std::nullopt, "Its receipt was cancelled: it will not print."},
        {PaperState::printsByItself, PaperState::mayHavePrinted,
         "Its receipt was sent to the printer after the restart. Its kitchen ticket may have printed only in "
         "part: check with the kitchen."},
        {PaperState::printsByItself, PaperState::notSentRetrying,
         "Its receipt was sent to the printer after the restart. Its kitchen ticket could not be sent yet: "
         "it "
         "prints by itself once the kitchen printer is back."},
        {PaperState::printsByItself, PaperState::waitsForSomeone,
         "Its receipt was sent to the printer after the restart. Its kitchen ticket was not sent: tell the "
         "kitchen."},
    };
    QSet<QString> arabic;
    for (const auto& c : cases) {
        const QString said = PrintJobTexts(QStringLiteral("en"))
                                 .saleFinishedAtStart(QStringLiteral("1-00011"), c.receipt, c.kitchen);
        EXPECT_EQ(said,
                  QStringLiteral("Order \u20661-00011\u2069 was paid before the terminal stopped: the sale "
                                 "is saved. ") +
                      c.english);
        const QString inArabic =
            PrintJobTexts(QStringLiteral("ar")).saleFinishedAtStart(std::nullopt, c.receipt, c.kitchen);
        EXPECT_TRUE(inArabic.contains(kArabicLetter)) << inArabic.toStdString();
        arabic.insert(inArabic);
    }
    EXPECT_EQ(arabic.size(), 9) << "each case its own words, as in English (printing reads as waiting)";
}

// Every job reads as its kind and number, in every list and every warning: a shift report is never a
// "Customer receipt", and one cut off part-way says it may have printed, as a receipt does.
TEST(PrintJobTexts, EveryJobReadsAsItsKindAndNumber) {
    const Json front = printfx::printer("p1", "Front", Json::object(), "tcp://127.0.0.1:9100", "network");
    Json receipt = test::receiptPayload("en");
    receipt["receipt"]["invoice_number"] = "1-00021";
    Json shiftReport = test::shiftReportPayload("en");
    shiftReport["shift_report"]["shift_number"] = 1003; // as the server numbers it
    const struct {
        const char* id;
        const char* type;
        Json payload;
        const char* english;
        const char* arabic;
        const char* englishPaper;
    } jobs[] = {
        {"receipt:inv-21:p1", "receipt", receipt, "Customer receipt \u20661-00021\u2069",
         "فاتورة عميل \u20661-00021\u2069", "The receipt of order \u20661-00021\u2069"},
        {"reprint:inv-21:p1:5f0c", "receipt", receipt, "Receipt reprint \u20661-00021\u2069",
         "إعادة طباعة فاتورة \u20661-00021\u2069", "The receipt of order \u20661-00021\u2069"},
        {"open-order:inv-21:p1", "receipt", receipt, "Order copy \u20661-00021\u2069",
         "نسخة الطلب \u20661-00021\u2069", "The receipt of order \u20661-00021\u2069"},
        {"kitchen:inv-21:initial:p1", "kitchen_ticket", Json{{"ticket", Json{{"reference", "1-00021"}}}},
         "Kitchen ticket \u20661-00021\u2069", "طلب مطبخ \u20661-00021\u2069",
         "The kitchen ticket of order \u20661-00021\u2069"},
        {"shift-report:1003:p1:77aa", "shift_report", shiftReport, "Shift report \u20661003\u2069",
         "تقرير الوردية \u20661003\u2069", "The report of shift \u20661003\u2069"},
        {"9b1d", "test_print", test::testPagePayload(), "Test print", "طباعة اختبار", "The test page"},
    };
    std::vector<LocalPrintJob> all;
    for (const auto& made : jobs) {
        SCOPED_TRACE(made.id);
        LocalPrintJob job;
        job.id = QString::fromLatin1(made.id);
        job.type = QString::fromLatin1(made.type);
        job.payload = made.payload;
        job.payload["printer"] = front;
        EXPECT_EQ(PrintJobTexts(QStringLiteral("en")).listed(job), QString::fromUtf8(made.english));
        EXPECT_EQ(PrintJobTexts(QStringLiteral("ar")).listed(job), QString::fromUtf8(made.arabic));
        EXPECT_EQ(PrintJobTexts(QStringLiteral("en")).paper(job), QString::fromUtf8(made.englishPaper));

        // Failed part-way: it may be on paper, whatever it is; failed before a byte left: it prints
        // by itself once the printer is back.
        job.status = LocalPrintJobStatus::failed;
        job.lastError = TcpPrinterTransport::stoppedTakingText();
        job.uncertainResult = true;
        EXPECT_EQ(PrintJobTexts(QStringLiteral("en")).attemptFailed(job),
                  QString::fromUtf8(made.englishPaper) +
                      QStringLiteral(" may not have printed: printer “\u2068Front\u2069” stopped answering "
                                     "while printing. A manager should look at the print queue before "
                                     "printing it again."));
        job.uncertainResult = false;
        EXPECT_TRUE(PrintJobTexts(QStringLiteral("en"))
                        .attemptFailed(job)
                        .endsWith(QStringLiteral("It will print by itself when the printer is back.")));
        all.push_back(job);
    }
    // A receipt printed only when asked that did not reach its printer waits for a person: nothing
    // prints it by itself once the printer is back.
    LocalPrintJob byHand = all[0];
    byHand.payload["receipt_settings"]["auto_print"] = false;
    EXPECT_EQ(
        PrintJobTexts(QStringLiteral("en")).attemptFailed(byHand),
        QStringLiteral("The receipt of order \u20661-00021\u2069 did not print: printer “\u2068Front\u2069” "
                       "cannot be reached. Nothing prints it by itself: print it from the print queue once "
                       "the printer is back."));
    EXPECT_EQ(PrintJobTexts(QStringLiteral("en")).listed(std::vector<LocalPrintJob>{all[4], all[5]}),
              QStringLiteral("Shift report \u20661003\u2069, Test print"));

    // A warning names the first few and counts the rest.
    const QStringList lines =
        PrintJobTexts(QStringLiteral("en")).attemptsFailed(all, 3).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], PrintJobTexts(QStringLiteral("en")).attemptFailed(all[0]));
    EXPECT_EQ(lines[3], QStringLiteral("And 3 more."));
    EXPECT_EQ(PrintJobTexts(QStringLiteral("ar")).attemptsFailed(all, 3).split(QLatin1Char('\n')).last(),
              QStringLiteral("و3 أخرى."));
    EXPECT_EQ(PrintJobTexts(QStringLiteral("en"))
                  .attemptsFailed({all[0], all[1], all[2]}, 3)
                  .count(QLatin1Char('\n')),
              2)
        << "all named: nothing more to count";
}
