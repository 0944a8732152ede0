#include "features/settings/presentation/printer_format.h"

#include "core/offline/memory_offline_store.h"
#include "core/sync/sync_result.h"
#include "features/catalog/models/pos_category.h"
#include "features/settings/presentation/settings_texts.h"
#include "shared/services/printing/documents/receipt_settings.h"
#include "shared/services/printing/layouts/kitchen_ticket_layout.h"
#include "shared/services/printing/layouts/receipt_layout.h"
#include "shared/services/printing/printers/pos_receipt_actions.h"
#include "support/async_test.h"
#include "support/print_fixtures.h"
#include "support/sample_print_payloads.h"

#include <gtest/gtest.h>

using namespace tpos;
using namespace tpos::PrinterFormat;

namespace {

PosPrinter printerWith(Json settings) {
    return PosPrinter(QStringLiteral("p1"), QStringLiteral("Front"), QStringLiteral("network"),
                      QStringLiteral("tcp://127.0.0.1:9100"), std::move(settings), true);
}

PosCategory namedCategory(const char* id, const char* name) {
    PosCategory c;
    c.id = QString::fromLatin1(id);
    c.name = QString::fromLatin1(name);
    return c;
}

const SettingsTexts englishTexts(QStringLiteral("en"));
const SettingsTexts arabicTexts(QStringLiteral("ar"));

} // namespace

TEST(PrinterFormatTest, WidthsAreWrittenWithoutTrailingZeros) {
    EXPECT_EQ(cleanWidth(80), "80");
    EXPECT_EQ(cleanWidth(72.2), "72.2");
    EXPECT_EQ(cleanWidth(58.25), "58.25");
    EXPECT_EQ(cleanWidth(100), "100");

    struct Case {
        Json settings;
        const char* width;
    };
    const Case cases[] = {
        {Json::object({{"paper_width_mm", 72.2}}), "72.2"},
        {Json::object({{"paper_width_mm", "76.00"}}), "76"},
        {Json::object({{"paper_size", "58mm"}}), "58"},
        // The width the print is drawn for, read as the print run reads it.
        {Json::object({{"paper_size", "72 mm"}}), "72"},
        {Json::object({{"paper_width_mm", "wide"}, {"paper_size", "58MM"}}), "58"},
        {Json::object(), "80"},
        {Json(), "80"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(paperWidthText(c.settings), c.width) << c.settings.dump();
}

TEST(PrinterFormatTest, LanguageAndFontScaleReadLeniently) {
    EXPECT_EQ(printLanguage(Json("EN ")), "en");
    EXPECT_EQ(printLanguage(Json("both")), "both");
    EXPECT_EQ(printLanguage(Json("fr")), "ar");
    EXPECT_EQ(printLanguage(Json()), "ar");

    EXPECT_DOUBLE_EQ(printFontScale(Json(1.15)), 1.5) << "the old default reads as the new one";
    EXPECT_DOUBLE_EQ(printFontScale(Json(0.5)), 0.85);
    EXPECT_DOUBLE_EQ(printFontScale(Json(3)), 2.0);
    EXPECT_DOUBLE_EQ(printFontScale(Json("1.2")), 1.2);
    EXPECT_DOUBLE_EQ(printFontScale(Json("large")), 1.5);
    EXPECT_DOUBLE_EQ(printFontScale(Json()), 1.5);
}

// A printer card's language badge says the language its receipts print in: the printer's own
// language, else the store's receipt language (a printer from the server may have none), read the
// way the receipt layout reads it. Each case is checked against a receipt laid out with the settings
// a receipt job on that printer freezes.
TEST(PrinterFormatTest, TheCardsLanguageIsWhatItsReceiptsPrint) {
    const Json arabicStore = Json::object();
    const Json englishStore = Json::parse(R"({"settings_json":{"receipt":{"language":"en"}}})");
    const Json bilingualStore = Json::parse(R"({"settings_json":{"receipt":{"language":"both"}}})");
    struct Case {
        Json printerSettings;
        const Json* store;
        const char* english;
        const char* arabic;
        const char* itemHeading;
    };
    const Case cases[] = {
        {Json::object(), &arabicStore, "Arabic", "عربي", "الصنف"},
        {Json::object(), &englishStore, "English", "English", "Item"},
        {Json::object({{"paper_width_mm", 58}}), &bilingualStore, "Arabic + English", "عربي + إنجليزي",
         "الصنف / Item"},
        {Json::object({{"language", "ar"}}), &englishStore, "Arabic", "عربي", "الصنف"},
        {Json::object({{"language", "en"}}), &arabicStore, "English", "English", "Item"},
        {Json::object({{"language", "both"}}), &englishStore, "Arabic + English", "عربي + إنجليزي",
         "الصنف / Item"},
        // A language the receipts do not know prints Arabic, whatever the store says.
        {Json::object({{"language", "EN "}}), &englishStore, "Arabic", "عربي", "الصنف"},
        {Json::object({{"language", nullptr}}), &englishStore, "Arabic", "عربي", "الصنف"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printerSettings.dump() + " on " + c.store->dump());
        const PosPrinter printer = printerWith(c.printerSettings);
        EXPECT_EQ(printLanguageLabel(englishTexts, printer, *c.store), c.english);
        EXPECT_EQ(printLanguageLabel(arabicTexts, printer, *c.store), QString::fromUtf8(c.arabic));

        const Json storeReceipt =
            c.store->contains("settings_json") ? c.store->at("settings_json").at("receipt") : Json::object();
        const Json frozen = ReceiptSettings::overlay(
            ReceiptSettings::overlay(ReceiptSettings::defaults(), storeReceipt), c.printerSettings);
        Json payload = Json::object();
        payload["receipt"] = Json::parse(R"({"items":[{"name":"Tea","quantity":1}]})");
        QString heading = QStringLiteral("<no item table>");
        for (const ReceiptLine& line : ReceiptLayout::receiptLines(payload, frozen))
            for (const ReceiptCell& cell : line.cells)
                if (cell.text.contains(QStringLiteral("الصنف")) || cell.text.contains(QLatin1String("Item")))
                    heading = test::seenOnPaper(cell.text);
        EXPECT_EQ(heading, QString::fromUtf8(c.itemHeading)) << "what the paper prints";
    }
}

// A kitchen printer's card says the language its tickets print in: its own kitchen language, else the
// store's kitchen language (a printer from the server may name none), never a receipt language, its
// own or the store's. Each case is checked against the ticket the print path
// queues for that printer of that store, laid out as the kitchen gets it.
TEST(PrinterFormatTest, AKitchenCardsLanguageIsWhatItsTicketsPrint) {
    struct Case {
        const char* printerSettings;
        const char* storeReceipt; // the store's receipt settings
        const char* printed;      // "ar", "en" or "both"
        const char* english;
        const char* arabic;
    };
    const Case cases[] = {
        {R"({"usage":"kitchen"})", R"({})", "ar", "Arabic", "عربي"},
        {R"({"usage":"kitchen"})", R"({"kitchen_language":"en"})", "en", "English", "English"},
        {R"({"usage":"kitchen"})", R"({"kitchen_language":"both","language":"en"})", "both",
         "Arabic + English", "عربي + إنجليزي"},
        {R"({"usage":"kitchen"})", R"({"language":"en"})", "ar", "Arabic", "عربي"},
        {R"({"category_ids":["7"]})", R"({"kitchen_language":"en"})", "en", "English", "English"},
        {R"({"usage":"kitchen","language":"en"})", R"({"kitchen_language":"ar"})", "ar", "Arabic", "عربي"},
        {R"({"usage":"kitchen","language":"ar"})", R"({"kitchen_language":"en"})", "en", "English",
         "English"},
        {R"({"usage":"kitchen","language":"ar","kitchen_language":"en"})", R"({})", "en", "English",
         "English"},
        {R"({"usage":"kitchen","language":null})", R"({"kitchen_language":"en"})", "en", "English",
         "English"},
        // A language the tickets do not know prints Arabic, whatever the store says.
        {R"({"usage":"kitchen","kitchen_language":"EN "})", R"({"kitchen_language":"en"})", "ar", "Arabic",
         "عربي"},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.printerSettings) + " in a store with " + c.storeReceipt);
        const PosPrinter printer = printerWith(Json::parse(c.printerSettings));
        Json store = Json::object();
        store["settings_json"]["receipt"] = Json::parse(c.storeReceipt);
        EXPECT_EQ(printLanguageLabels(englishTexts, printer, store, false), QStringList{c.english});
        EXPECT_EQ(printLanguageLabels(arabicTexts, printer, store, false),
                  QStringList{QString::fromUtf8(c.arabic)});

        const auto offline = std::make_shared<MemoryOfflineStore>();
        printfx::storeContext(*offline, store);
        PrinterService service(offline);
        const std::string uuid = "kitchen-" + std::to_string(++number);
        const std::vector<LocalPrintJob> tickets = await(service.enqueueKitchenTickets(
            PrintableInvoice(printfx::invoice(uuid.c_str()), QStringLiteral("1-00007")), {printer}));
        ASSERT_EQ(tickets.size(), 1u);
        const Json& payload = tickets[0].payload;
        const auto heading = [&payload](const Json& settings) {
            return test::seenOnPaper(KitchenTicketLayout::lines(payload, settings).first().text);
        };
        const QString printed = heading(payload["receipt_settings"]);
        for (const char* language : {"ar", "en", "both"}) {
            const QString laidOut = heading(Json::object({{"kitchen_language", language}}));
            if (QLatin1String(language) == QLatin1String(c.printed))
                EXPECT_EQ(printed, laidOut) << "the paper reads " << language;
            else
                EXPECT_NE(printed, laidOut) << "not " << language;
        }
    }
}

// A printer that takes the receipts shows their language; when it also prints kitchen tickets in
// another language (a server's printer for both, in a store whose two languages differ), that one
// follows. A receipt printer that has no kitchen tickets shows one language.
TEST(PrinterFormatTest, AReceiptAndKitchenPrinterShowsBothLanguagesWhenTheyDiffer) {
    const Json store =
        Json::parse(R"({"settings_json":{"receipt":{"language":"en","kitchen_language":"ar"}}})");
    EXPECT_EQ(printLanguageLabels(englishTexts, printerWith(Json::parse(R"({"usage":"both"})")), store, true),
              (QStringList{"English", "Kitchen: Arabic"}));
    EXPECT_EQ(printLanguageLabels(arabicTexts, printerWith(Json::parse(R"({"usage":"both"})")), store, true),
              (QStringList{"English", QStringLiteral("المطبخ: عربي")}));
    EXPECT_EQ(printLanguageLabels(
                  englishTexts,
                  printerWith(Json::parse(R"({"usage":"both","language":"ar","kitchen_language":"ar"})")),
                  store, true),
              QStringList{"Arabic"})
        << "set up here: its language is both the receipts' and the tickets'";
    EXPECT_EQ(printLanguageLabels(
                  englishTexts, printerWith(Json::parse(R"({"usage":"both","language":"en"})")), store, true),
              (QStringList{"English", "Kitchen: Arabic"}))
        << "its own language is the receipts' only: the tickets keep the store's kitchen language";
    EXPECT_EQ(
        printLanguageLabels(englishTexts, printerWith(Json::parse(R"({"usage":"customer"})")), store, true),
        QStringList{"English"});
    EXPECT_EQ(
        printLanguageLabels(englishTexts, printerWith(Json::parse(R"({"usage":"customer"})")), store, false),
        QStringList{"English"})
        << "a second customer printer: what its receipts would print";
}

// The invoice language (the selling header's switch) is the receipts' language only: switching it on
// a printer that also prints kitchen tickets leaves those tickets in the language they had, and every
// printer's card shows the kitchen language its tickets are then laid out in. For each kind of printer
// the register may have, in a store whose receipts and tickets are Arabic.
TEST(PrinterFormatTest, TheInvoiceLanguageSwitchLeavesTheKitchenTicketsAsTheCardsShow) {
    using printfx::printer;
    const Json customer = printer("front", "Front", Json::parse(R"({"usage":"customer"})"));
    const struct {
        const char* name;
        Json printers;
        const char* kitchenPrinter; // the printer whose tickets are checked
        const char* tickets;        // the tickets' language, before and after the switch
    } cases[] = {
        {"a server's printer for both, naming no language",
         Json::array({printer("both", "Both", Json::parse(R"({"usage":"both"})"))}), "both", "ar"},
        {"a lone kitchen printer, which takes the receipts too",
         Json::array({printer("grill", "Grill", Json::parse(R"({"usage":"kitchen"})"))}), "grill", "ar"},
        {"a printer for both set up here in Arabic",
         Json::array(
             {printer("both", "Both", Json::parse(R"({"usage":"both","language":"ar","kitchen_language":"ar",
                                              "item_name_mode":"ar"})"))}),
         "both", "ar"},
        {"a printer for both set up here in English, switched to Arabic receipts",
         Json::array(
             {printer("both", "Both", Json::parse(R"({"usage":"both","language":"en","kitchen_language":"en",
                                              "item_name_mode":"en"})"))}),
         "both", "en"},
        {"a kitchen printer beside the receipt printer",
         Json::array({customer, printer("grill", "Grill", Json::parse(R"({"usage":"kitchen"})"))}), "grill",
         "ar"},
        {"a server's kitchen printer that names a receipt language only",
         Json::array(
             {customer, printer("grill", "Grill", Json::parse(R"({"usage":"kitchen","language":"en"})"))}),
         "grill", "ar"},
    };
    const Json store =
        Json::parse(R"({"settings_json":{"receipt":{"language":"ar","kitchen_language":"ar"}}})");
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto offline = std::make_shared<MemoryOfflineStore>();
        printfx::storeContext(*offline, store);
        const auto service = std::make_shared<PrinterService>(offline);
        PosReceiptActions receipts(service, nullptr);
        // The language the paper of the kitchen printer's next ticket reads, and what its card says.
        const auto ticketLanguage = [&] {
            const std::vector<PosPrinter> available = await(service->availablePrinters(c.printers));
            const std::string uuid = "switch-" + std::to_string(++number);
            const std::vector<LocalPrintJob> tickets = await(service->enqueueKitchenTickets(
                PrintableInvoice(printfx::invoice(uuid.c_str()), QStringLiteral("1-00007")), available));
            const Json* payload = nullptr;
            for (const LocalPrintJob& ticket : tickets)
                if (ticket.printerId == QLatin1String(c.kitchenPrinter)) payload = &ticket.payload;
            if (!payload) return QStringLiteral("<no ticket>");
            const auto heading = [payload](const char* language) {
                return test::seenOnPaper(
                    KitchenTicketLayout::lines(*payload, language
                                                             ? Json::object({{"kitchen_language", language}})
                                                             : (*payload)["receipt_settings"])
                        .first()
                        .text);
            };
            for (const char* language : {"ar", "en", "both"})
                if (heading(nullptr) == heading(language)) return QString::fromLatin1(language);
            return QStringLiteral("<unknown>");
        };
        const auto cardLanguage = [&] {
            const std::vector<PosPrinter> available = await(service->availablePrinters(c.printers));
            const auto shown = std::find_if(available.begin(), available.end(), [&](const PosPrinter& p) {
                return p.id() == QLatin1String(c.kitchenPrinter);
            });
            if (shown == available.end()) return QStringLiteral("<no card>");
            const bool takesReceipts = PrinterService::defaultPrinter(available)->id() == shown->id();
            const QStringList labels = printLanguageLabels(englishTexts, *shown, store, takesReceipts);
            const QString kitchen =
                labels.size() == 2 ? labels[1].mid(QStringLiteral("Kitchen: ").size()) : labels[0];
            return kitchen == QLatin1String("English")  ? QStringLiteral("en")
                   : kitchen == QLatin1String("Arabic") ? QStringLiteral("ar")
                                                        : QStringLiteral("both");
        };
        EXPECT_EQ(ticketLanguage().toStdString(), c.tickets) << "before the switch";
        EXPECT_EQ(cardLanguage().toStdString(), c.tickets) << "before the switch";

        const QString switched = QLatin1String(c.tickets) == QLatin1String("en") ? "ar" : "en";
        ASSERT_EQ(await(receipts.setInvoiceLanguage(c.printers, switched)), switched);
        EXPECT_EQ(await(receipts.invoiceLanguage(c.printers, store)), switched)
            << "the receipts follow the switch";
        EXPECT_EQ(ticketLanguage().toStdString(), c.tickets) << "the kitchen's tickets do not";
        EXPECT_EQ(cardLanguage().toStdString(), c.tickets) << "and the card says so";

        // The printer dialog's one language field shows the receipts' language; when the tickets'
        // differs, a note under it names theirs.
        const std::vector<PosPrinter> available = await(service->availablePrinters(c.printers));
        const auto kitchen = std::find_if(available.begin(), available.end(), [&](const PosPrinter& p) {
            return p.id() == QLatin1String(c.kitchenPrinter);
        });
        ASSERT_NE(kitchen, available.end());
        const QString field = printLanguage(kitchen->settings().value("language", Json()));
        const std::optional<QString> note = kitchenLanguageNote(englishTexts, *kitchen, store);
        if (field == QLatin1String(c.tickets)) {
            EXPECT_FALSE(note) << note->toStdString();
        } else {
            ASSERT_TRUE(note) << "the field shows " << field.toStdString();
            EXPECT_TRUE(
                note->contains(QLatin1String(c.tickets) == QLatin1String("en") ? "English" : "Arabic"))
                << note->toStdString();
        }
    }
}

TEST(PrinterFormatTest, KitchenCategorySummary) {
    const QList<PosCategory> categories{namedCategory("1", "Drinks"), namedCategory("2", "Bakery"),
                                        namedCategory("3", "Meals"),  namedCategory("4", "Sweets"),
                                        namedCategory("5", "Salads"), namedCategory("6", " ")};
    const auto summary = [&](Json ids) {
        return categorySummary(englishTexts, categories, printerWith(Json::object({{"category_ids", ids}})));
    };
    EXPECT_EQ(summary(Json::array()), "All kitchen categories");
    EXPECT_EQ(summary(Json::array({"2", "1"})), "Categories: Bakery, Drinks");
    EXPECT_EQ(summary(Json::array({"1", "2", "3", "4", "5"})), "Categories: Bakery, Drinks +3");
    EXPECT_EQ(summary(Json::array({"99", "6"})), "Categories: 99")
        << "a deleted category shows its id, a blank name none";
    EXPECT_EQ(categorySummary(arabicTexts, categories,
                              printerWith(Json::object({{"category_ids", Json::array({"1", "2"})}}))),
              QStringLiteral("أقسام: Bakery، Drinks"));
}

TEST(PrinterFormatTest, PreviewChooserLabels) {
    struct Case {
        Json settings;
        const char* width;
        const char* language;
    };
    const Case cases[] = {
        {Json::object({{"paper_width_mm", 72.2}, {"language", "ar"}}), "72.2 mm", "Arabic"},
        {Json::object({{"paper_width_mm", "58,5"}, {"language", "en"}}), "58.5 mm", "English"},
        {Json::object({{"paper_size", "80mm"}, {"language", "both"}}), "80 mm", "Arabic + English"},
        {Json::object({{"paper_size", "58mm"}, {"language", "en"}}), "58 mm", "English"},
        // What the chooser says is what prints: a language the receipts do not know prints Arabic.
        {Json::object({{"language", "EN "}}), "80 mm", "Arabic"},
        {Json::object(), "80 mm", "Arabic"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(paperWidthLabel(englishTexts, printerWith(c.settings)), c.width) << c.settings.dump();
        EXPECT_EQ(previewLanguageLabel(englishTexts, printerWith(c.settings)), c.language)
            << c.settings.dump();
    }
    EXPECT_EQ(previewLanguageLabel(arabicTexts, printerWith(Json::object({{"language", "en"}}))),
              QStringLiteral("إنجليزي"));
    // A printer without its own language prints in the store's receipt language; its own wins.
    const Json englishStore = Json::parse(R"({"settings_json":{"receipt":{"language":"en"}}})");
    EXPECT_EQ(previewLanguageLabel(englishTexts, printerWith(Json::object()), englishStore), "English");
    EXPECT_EQ(
        previewLanguageLabel(englishTexts, printerWith(Json::object({{"language", "both"}})), englishStore),
        "Arabic + English");
}

TEST(PrinterFormatTest, WidthInputAndTheDraftsSetup) {
    EXPECT_FALSE(widthError(englishTexts, QStringLiteral("72,2")));
    EXPECT_FALSE(widthError(englishTexts, QStringLiteral("104")));
    EXPECT_FALSE(widthError(englishTexts, QStringLiteral("48")));
    EXPECT_EQ(widthError(englishTexts, QStringLiteral("104.5")), "Width must be between 48 and 104 mm");
    EXPECT_EQ(widthError(englishTexts, QStringLiteral("47")), "Width must be between 48 and 104 mm");
    EXPECT_EQ(widthError(englishTexts, QStringLiteral("")), "Enter a valid width");
    EXPECT_EQ(widthError(englishTexts, QStringLiteral("7.2.2")), "Enter a valid width");
    EXPECT_EQ(nameError(englishTexts, QStringLiteral("  ")), "Printer name is required");

    PrinterDraft draft;
    draft.name = QStringLiteral("Bar");
    draft.type = QStringLiteral("network");
    draft.usage = QStringLiteral("customer");
    draft.categoryIds = {QStringLiteral("1")};
    draft.paperWidth = *parseWidth(QStringLiteral("72,2"));
    draft.language = QStringLiteral("en");
    const PrinterSetup setup = draft.setup(QStringLiteral("tcp://192.168.1.60:9100"));
    EXPECT_EQ(setup.paperSize, "72.2mm");
    EXPECT_DOUBLE_EQ(setup.paperWidthMm, 72.2);
    EXPECT_TRUE(setup.categoryIds.isEmpty()) << "a customer printer keeps no kitchen categories";
    EXPECT_EQ(setup.source, "local");
}

TEST(PrinterFormatTest, TextsWithValues) {
    SyncResult result;
    result.pushed = 3;
    EXPECT_EQ(englishTexts.fullSyncSummary(result), "Sync: 3 sent, 0 received, 0 failed, 0 conflicts");
    EXPECT_EQ(arabicTexts.fullSyncSummary(result),
              QStringLiteral("المزامنة: إرسال 3، استقبال 0، فشل 0، تعارض 0"));
    EXPECT_EQ(
        englishTexts.unsyncedBeforeSignOut(5),
        "5 operations are not synced. They may be lost after the next sign-in because the local database "
        "starts clean. Sign out anyway?");
    // A printer installed on this computer goes through the system's spooler, named as it is here.
#ifdef Q_OS_WIN
    const QString spooler = QStringLiteral("Windows Printer");
#else
    const QString spooler = QStringLiteral("CUPS Printer");
#endif
    EXPECT_EQ(typeLabel("usb"), spooler);
    EXPECT_EQ(englishTexts.availablePrinterConnections({typeLabel("network"), typeLabel("usb")}),
              "Available connections on this device: Wi-Fi / LAN, " + spooler +
                  ". The invoice remains saved even if printing fails.");
    EXPECT_EQ(typeLabel("bluetooth"), "Bluetooth");
    EXPECT_EQ(typeLabel(""), "Wi-Fi / LAN");
}
