#include "features/settings/presentation/connected_devices_page.h"
#include "features/settings/presentation/print_queue_list.h"
#include "settings_terminal.h"
#include "shared/services/printing/discovery/printer_auto_discovery_service.h"
#include "shared/services/printing/discovery/printer_discovery_service.h"
#include "shared/services/printing/printers/managed_printer_service.h"
#include "shared/services/printing/runs/print_failure.h"
#include "shared/services/printing/runs/print_job_store.h"
#include "shared/services/printing/runs/print_run.h"
#include "shared/services/printing/transport/raw_printer_channel.h"
#include "shared/services/printing/transport/tcp_printer_transport.h"
#include "shared/ui/theme/app_theme.h"
#include "shared/ui/widgets/app_badge.h"
#include "shared/ui/widgets/bidi_text.h"
#include "shared/ui/widgets/pdf_preview_dialog.h"
#include "support/esc_pos_stream_decoder.h"
#include "support/fake_thermal_printer.h"
#include "support/lan_test_network.h"
#include "support/print_fixtures.h"
#include "support/sample_print_payloads.h"
#include "support/text_icons.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QTcpServer>

using namespace tpos;
using tpos::test::DecodedEscPos;
using tpos::test::FakeThermalPrinter;

// "/settings/printers": printer set-up, the print queue, the receipt preview and the connected printers,
// against printers that are real TCP listeners on 127.0.0.1.
class PrinterSettingsUi : public SettingsTerminal {
protected:
    FakeThermalPrinter printer;

    QString printerAddress() const { return QStringLiteral("127.0.0.1:%1").arg(printer.port()); }
    QString printerUri() const { return QStringLiteral("tcp://") + printerAddress(); }

    void openPrinters(const char* language = "en",
                      const std::function<void(ProviderContainer&)>& before = {}) {
        openAsManager(language, before);
        go(QStringLiteral("/settings/printers"));
        ASSERT_NE(shown<PrinterSettingsPreviewPage>(), nullptr);
        ASSERT_TRUE(waitUntil(
            [&] { return printerSettings() && printerSettings()->printers() && printerSettings()->jobs(); }));
    }
    PrinterDialog* dialog() {
        PrinterDialog* found = nullptr;
        waitUntil([&] {
            found = terminal->root->findChild<PrinterDialog*>();
            return found && found->isVisible();
        });
        return found;
    }
    // Adds a printer with the dialog, as a person does.
    void addNetworkPrinter(const QString& name, const QString& address,
                           const QString& usage = QStringLiteral("customer")) {
        click(QStringLiteral("PrinterAddManually"));
        PrinterDialog* d = dialog();
        ASSERT_NE(d, nullptr);
        d->nameField()->setText(name);
        d->connectionField()->setText(address);
        d->usageField()->setCurrentIndex(d->usageField()->findData(usage));
        click(QStringLiteral("PrinterDialogSave"));
        ASSERT_EQ(barSaying(QStringLiteral("Printer settings saved")), ToastKind::success);
        ASSERT_TRUE(waitUntil([&] { return card(name) != nullptr; }));
    }
    std::vector<PosPrinter> stored() {
        return await(terminal->container.read(managedPrinterServiceProvider)->localPrinters());
    }
    std::optional<PosPrinter> storedNamed(const QString& name) {
        for (const PosPrinter& p : stored())
            if (p.name() == name) return p;
        return std::nullopt;
    }
    QWidget* card(const QString& name) {
        for (QWidget* widget : terminal->root->findChildren<QWidget*>(QStringLiteral("SavedPrinterCard"))) {
            auto* label = widget->findChild<QLabel*>(QStringLiteral("SavedPrinterName"));
            if (widget->isVisible() && label && label->text() == name) return widget;
        }
        return nullptr;
    }
    QAbstractButton* cardButton(const QString& name, const char* button) {
        QWidget* found = nullptr;
        waitUntil([&] { return (found = card(name)) != nullptr; });
        return found ? found->findChild<QAbstractButton*>(QString::fromLatin1(button)) : nullptr;
    }
    PrintQueueList* queueList() {
        for (PrintQueueList* list : terminal->root->findChildren<PrintQueueList*>())
            if (list->isVisible()) return list;
        return nullptr;
    }
    // The job's row on the queue page shown, or -1.
    int jobRow(const QString& id) {
        PrintQueueList* list = queueList();
        if (!list) return -1;
        for (int row = 0; row < list->model().rowCount(); ++row)
            if (list->model().jobAt(row).id == id) return row;
        return -1;
    }
    // What the row of the job shows: its title, details, status badge and why it failed.
    QStringList rowTexts(const QString& id) {
        const int row = jobRow(id);
        if (row < 0) return {};
        const LocalPrintJob& shown = queueList()->model().jobAt(row);
        QWidget* view = queueList()->view();
        return {PrintQueueDelegate::titleOf(shown, view), PrintQueueDelegate::detailsOf(shown, view),
                PrintQueueDelegate::statusOf(shown, view), PrintQueueDelegate::failureOf(shown, view)};
    }
    bool offers(const QString& id, PrintQueueAction action) {
        const int row = jobRow(id);
        return row >= 0 && !queueList()->actionRect(row, action).isEmpty();
    }
    // A tap on the row's control, where the delegate draws it, once the page has brought it to the
    // middle of the screen, as a finger would scroll it there: a tap lands on whatever the window
    // shows at that spot.
    void tap(const QString& id, PrintQueueAction action) {
        QWidget* viewport = nullptr;
        QPoint spot;
        ASSERT_TRUE(waitUntil([&] {
            // Looked up afresh each time: the page builds a new list whenever it reads the queue.
            const int row = jobRow(id);
            const QRect control = row >= 0 ? queueList()->actionRect(row, action) : QRect();
            if (control.isEmpty()) return false;
            viewport = queueList()->view()->viewport();
            spot = control.center();
            for (QWidget* at = viewport->parentWidget(); at; at = at->parentWidget()) {
                auto* scroll = qobject_cast<QScrollArea*>(at);
                if (!scroll || !scroll->widget()) continue;
                const QPoint inCanvas = viewport->mapTo(scroll->widget(), spot);
                scroll->ensureVisible(inCanvas.x(), inCanvas.y(), 0, scroll->viewport()->height() / 2);
            }
            QWidget* top = viewport->window();
            return top->childAt(viewport->mapTo(top, spot)) == viewport;
        })) << id.toStdString()
            << ": the control never came into sight";
        // The page's kinetic scrolling holds a mouse press back to tell a tap from a flick, and in this
        // offscreen run never lets one through once the page has been scrolled: set aside, the tap
        // reaches the row as a finger's does.
        for (QWidget* at = viewport->parentWidget(); at; at = at->parentWidget())
            if (auto* scroll = qobject_cast<QScrollArea*>(at)) QScroller::ungrabGesture(scroll->viewport());
        QTest::mouseClick(viewport, Qt::LeftButton, {}, spot);
    }
    LocalPrintJob job(const QString& id) {
        return *await(PrintJobStore(store, std::make_shared<SystemClock>()).find(id));
    }
    void putJob(LocalPrintJob job) {
        await(PrintJobStore(store, std::make_shared<SystemClock>()).put(std::move(job)));
    }
    // A stored job for the fake printer; a receipt that is not printed automatically stays where it is.
    LocalPrintJob seededJob(const QString& id, LocalPrintJobStatus status, int minutesAgo,
                            bool automatic = false) {
        LocalPrintJob seeded;
        seeded.id = id;
        seeded.type = QStringLiteral("receipt");
        Json payload = test::receiptPayload("en");
        payload["receipt_settings"]["auto_print"] = automatic;
        Json target = Json::object();
        target["id"] = "fake";
        target["name"] = "Fake";
        target["printer_type"] = "network";
        target["connection_uri"] = printerUri().toStdString();
        target["settings_json"] = Json::object();
        target["is_active"] = true;
        payload["printer"] = target;
        seeded.payload = payload;
        seeded.status = status;
        seeded.createdAt = UtcTime::fromQDateTime(QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo));
        return seeded;
    }
    void reopenPrinters() {
        go(QStringLiteral("/dashboard"));
        ASSERT_TRUE(reaches("/dashboard"));
        go(QStringLiteral("/settings/printers"));
        ASSERT_TRUE(waitUntil(
            [&] { return printerSettings() && printerSettings()->printers() && printerSettings()->jobs(); }));
    }
    void seedPrinter(const QString& name, const QString& usage, const QStringList& categoryIds = {}) {
        PrinterSetup setup;
        setup.name = name;
        setup.printerType = QStringLiteral("network");
        setup.connectionUri = printerUri();
        setup.usage = usage;
        setup.language = QStringLiteral("en");
        setup.paperSize = QStringLiteral("80mm");
        setup.categoryIds = categoryIds;
        await(terminal->container.read(managedPrinterServiceProvider)->saveLocalPrinter(setup));
    }
};

// "Connected printers" and "Preview receipt PDF" stand beside the scrolling column, never over it, so
// they cover no printer card's buttons wherever the column is scrolled, in either language.
TEST_F(PrinterSettingsUi, ThePageButtonsCoverNoCard) {
    for (const char* language : {"en", "ar"}) {
        SCOPED_TRACE(language);
        if (!terminal) {
            openPrinters(language);
            seedPrinter(QStringLiteral("Front"), QStringLiteral("customer"));
            seedPrinter(QStringLiteral("Kitchen"), QStringLiteral("kitchen"));
            reopenPrinters();
        } else {
            start({}, [language](ProviderContainer& providers) {
                providers.read(localeStateProvider)->setLocale(QLocale(QString::fromLatin1(language)));
            });
            ASSERT_TRUE(reaches("/employee-selection"));
            openAsManagerAgain();
            go(QStringLiteral("/settings/printers"));
            ASSERT_TRUE(waitUntil([&] {
                return printerSettings() && printerSettings()->printers() && printerSettings()->jobs();
            }));
        }
        terminal->window.resize(1280, 720);
        ASSERT_TRUE(waitUntil([&] { return card(QStringLiteral("Kitchen")) != nullptr; }));
        settleUi();
        auto* scroll = printerSettings()->findChild<QScrollArea*>(QStringLiteral("SettingsScroll"));
        ASSERT_NE(scroll, nullptr);
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        settleUi();
        const QWidget* top = &terminal->window;
        const QRect column(scroll->viewport()->mapTo(top, QPoint(0, 0)), scroll->viewport()->size());
        for (const char* name : {"PrinterConnectedButton", "PrinterPreviewButton"}) {
            auto* button =
                shown<PrinterSettingsPreviewPage>()->findChild<QWidget*>(QString::fromLatin1(name));
            ASSERT_NE(button, nullptr) << name;
            EXPECT_TRUE(button->isVisible()) << name;
            const QRect place(button->mapTo(top, QPoint(0, 0)), button->size());
            EXPECT_FALSE(place.intersects(column)) << name << " lies over the scrolling column";
            EXPECT_TRUE(QRect(QPoint(0, 0), top->size()).contains(place)) << name << " inside the window";
        }
        EXPECT_EQ(tpos::testing::textIcons(card(QStringLiteral("Front"))), QStringList())
            << "the default marks are kit glyphs";
    }
}

// A saved printer card with all its buttons (test print, edit, delete and the two default marks)
// shows each of them whole, on its card, side by side without overlap, at 1280x720 in both
// languages.
TEST_F(PrinterSettingsUi, EveryCardButtonFitsItsCard) {
    for (const char* language : {"en", "ar"}) {
        SCOPED_TRACE(language);
        if (!terminal) {
            openPrinters(language);
            seedPrinter(QStringLiteral("Front"), QStringLiteral("customer"));
            seedPrinter(QStringLiteral("Kitchen"), QStringLiteral("kitchen"));
            // The name a printer found on the LAN is given: longer than the card's row beside its marks.
            seedPrinter(QStringLiteral("Network printer 192.168.100.200"), QStringLiteral("customer"));
        } else {
            start({}, [language](ProviderContainer& providers) {
                providers.read(localeStateProvider)->setLocale(QLocale(QString::fromLatin1(language)));
            });
            ASSERT_TRUE(reaches("/employee-selection"));
            openAsManagerAgain();
        }
        terminal->window.resize(1280, 720);
        reopenPrinters();
        ASSERT_TRUE(waitUntil([&] { return card(QStringLiteral("Kitchen")) != nullptr; }));
        settleUi();
        for (const char* name : {"Front", "Kitchen", "Network printer 192.168.100.200"}) {
            QWidget* shownCard = card(QString::fromLatin1(name));
            ASSERT_NE(shownCard, nullptr) << name;
            QList<QAbstractButton*> buttons;
            for (const char* button : {"SavedPrinterTest", "SavedPrinterEdit", "SavedPrinterDelete",
                                       "SavedPrinterReceiptDefault", "SavedPrinterKitchenDefault"}) {
                auto* found = shownCard->findChild<QAbstractButton*>(QString::fromLatin1(button));
                ASSERT_NE(found, nullptr) << name << " " << button;
                ASSERT_TRUE(found->isVisibleTo(shownCard)) << name << " " << button;
                buttons << found;
            }
            const auto* title = shownCard->findChild<QLabel*>(QStringLiteral("SavedPrinterName"));
            const QRect titlePlace(title->mapTo(shownCard, QPoint(0, 0)), title->size());
            EXPECT_TRUE(shownCard->rect().contains(titlePlace)) << name << ": the name leaves its card";
            EXPECT_TRUE(title->wordWrap() ? title->height() >= title->heightForWidth(title->width())
                                          : title->width() >= title->sizeHint().width())
                << name << ": the name is cut";
            for (qsizetype i = 0; i < buttons.size(); ++i) {
                QAbstractButton* button = buttons[i];
                const std::string what = std::string(name) + " " + button->objectName().toStdString();
                const QRect place(button->mapTo(shownCard, QPoint(0, 0)), button->size());
                EXPECT_TRUE(shownCard->rect().contains(place)) << what << " leaves its card";
                EXPECT_GE(button->width(), button->sizeHint().width()) << what << " is squeezed";
                EXPECT_GE(button->height(), 44) << what << " is below a touch target";
                for (qsizetype j = i + 1; j < buttons.size(); ++j) {
                    const QRect other(buttons[j]->mapTo(shownCard, QPoint(0, 0)), buttons[j]->size());
                    EXPECT_FALSE(place.intersects(other))
                        << what << " overlaps " << buttons[j]->objectName().toStdString();
                }
            }
        }
    }
}

TEST_F(PrinterSettingsUi, TheFakePrinterIsAddedByItsAddressAndATestPrintIsGreen) {
    openPrinters();
    EXPECT_NE(control<QLabel>(QStringLiteral("PrinterDiscoveryEmpty")), nullptr) << "before any scan";
    EXPECT_NE(control<QLabel>(QStringLiteral("SavedPrintersEmpty")), nullptr);
    addNetworkPrinter(QStringLiteral("Front"), printerAddress());
    const std::optional<PosPrinter> front = storedNamed(QStringLiteral("Front"));
    ASSERT_TRUE(front);
    EXPECT_EQ(front->connectionUri(), printerUri());
    EXPECT_EQ(front->settings().value("source", ""), "local");
    EXPECT_EQ(front->settings().value("paper_size", ""), "80mm");
    EXPECT_TRUE(front->customerDefault());
    QStringList badges;
    for (AppBadge* badge : card(QStringLiteral("Front"))->findChildren<AppBadge*>())
        badges << badge->label();
    EXPECT_EQ(badges, (QStringList{"Wi-Fi / LAN", "Customer receipts", "80 mm", "Arabic",
                                   QStringLiteral("Font \u2066150%\u2069")}));

    cardButton(QStringLiteral("Front"), "SavedPrinterTest")->click();
    EXPECT_EQ(barSaying(QStringLiteral("Test page printed successfully")), ToastKind::success);
    ASSERT_TRUE(printer.waitForJobs(1, 60000));
    const DecodedEscPos testPage = DecodedEscPos::decode(printer.jobs()[0]);
    EXPECT_TRUE(testPage.ok);
    EXPECT_EQ(testPage.widthDots, 576) << "80 mm paper: as wide as the printer's head";
    const std::vector<LocalPrintJob>& jobs = *printerSettings()->jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].type, "test_print");
    ASSERT_TRUE(waitUntil([&] { return jobRow(jobs[0].id) >= 0; }));
    const QStringList row = rowTexts(jobs[0].id);
    EXPECT_EQ(row[0], "Test print");
    EXPECT_TRUE(row[1].startsWith(QStringLiteral("Attempts: 1 — ")));
    EXPECT_EQ(row[2], "Completed");
    EXPECT_FALSE(offers(jobs[0].id, PrintQueueAction::retry));
    EXPECT_FALSE(offers(jobs[0].id, PrintQueueAction::cancel));
}

TEST_F(PrinterSettingsUi, ARefusingPrinterIsRedWithTheJobsLastError) {
    openPrinters();
    addNetworkPrinter(QStringLiteral("Front"), printerAddress());
    printer.refuse();
    cardButton(QStringLiteral("Front"), "SavedPrinterTest")->click();
    ASSERT_TRUE(waitUntil(
        [&] { return AppToast::current() && AppToast::current()->kind() == ToastKind::failure; }, 60000));
    ASSERT_TRUE(waitUntil([&] { return printerSettings()->jobs() && !printerSettings()->jobs()->empty(); }));
    const LocalPrintJob failed = job(printerSettings()->jobs()->front().id);
    EXPECT_EQ(failed.status, LocalPrintJobStatus::failed);
    ASSERT_TRUE(failed.lastError);
    EXPECT_EQ(*failed.lastError, QString::fromLatin1(PrintFailure::refused)) << "stored as its code";
    EXPECT_EQ(barText(), QStringLiteral("The test page did not print. The printer refused the connection: it "
                                        "may be off or busy."));
    ASSERT_TRUE(waitUntil([&] { return jobRow(failed.id) >= 0; }));
    // Refused: not a byte left, so nothing printed and the result is not in doubt.
    EXPECT_FALSE(failed.uncertainResult);
    const QStringList row = rowTexts(failed.id);
    EXPECT_TRUE(row[1].startsWith(QStringLiteral("Attempts: 1 — "))) << row[1].toStdString();
    EXPECT_EQ(row[3], QStringLiteral("The printer refused the connection: it may be off or busy."));
}

TEST_F(PrinterSettingsUi, DefaultsMoveBetweenPrintersAndALocalPrinterIsDeleted) {
    openPrinters();
    addNetworkPrinter(QStringLiteral("Front"), printerAddress());
    addNetworkPrinter(QStringLiteral("Back"), QStringLiteral("127.0.0.1:9"));
    EXPECT_FALSE(storedNamed(QStringLiteral("Front"))->customerDefault())
        << "the newer customer printer took over";
    EXPECT_TRUE(storedNamed(QStringLiteral("Back"))->customerDefault());
    EXPECT_FALSE(cardButton(QStringLiteral("Back"), "SavedPrinterReceiptDefault")->isEnabled());

    cardButton(QStringLiteral("Front"), "SavedPrinterReceiptDefault")->click();
    EXPECT_EQ(barSaying(QStringLiteral("Default receipt printer selected")), ToastKind::success);
    EXPECT_TRUE(storedNamed(QStringLiteral("Front"))->customerDefault());
    EXPECT_FALSE(storedNamed(QStringLiteral("Back"))->customerDefault());
    cardButton(QStringLiteral("Front"), "SavedPrinterKitchenDefault")->click();
    EXPECT_EQ(barSaying(QStringLiteral("Default kitchen printer selected")), ToastKind::success);
    EXPECT_TRUE(storedNamed(QStringLiteral("Front"))->kitchenDefault());

    cardButton(QStringLiteral("Back"), "SavedPrinterDelete")->click();
    EXPECT_EQ(confirmationText(), "Delete Back from this device?");
    answer(false);
    EXPECT_TRUE(storedNamed(QStringLiteral("Back")));
    cardButton(QStringLiteral("Back"), "SavedPrinterDelete")->click();
    confirmationText();
    answer(true);
    ASSERT_TRUE(waitUntil([&] { return card(QStringLiteral("Back")) == nullptr; }));
    EXPECT_FALSE(storedNamed(QStringLiteral("Back")));
    EXPECT_TRUE(waitUntil([&] { return card(QStringLiteral("Front")) != nullptr; }));
}

TEST_F(PrinterSettingsUi, OneStarForReceiptsAndOneForTheKitchenAndTheyAreWhereThePrintsGo) {
    // The register's own receipt printer (the fake printer) and two printers added on this terminal.
    BackofficeJson counter = BackofficeJson::object();
    counter["id"] = "reg-counter";
    counter["name"] = "Counter";
    counter["printer_type"] = "network";
    counter["connection_uri"] = printerUri().toStdString();
    counter["settings_json"] = BackofficeJson{{"usage", "customer"}, {"paper_size", "80mm"}};
    counter["is_active"] = true;
    backoffice->state().printers = BackofficeJson::array({counter});
    openPrinters();
    ASSERT_TRUE(waitUntil([&] { return card(QStringLiteral("Counter")) != nullptr; }));

    // The printers whose star (receipts or kitchen) shows filled, and where a sale would print.
    const auto starred = [&](const char* button) {
        QStringList names;
        for (QWidget* each : terminal->root->findChildren<QWidget*>(QStringLiteral("SavedPrinterCard"))) {
            auto* star = each->findChild<QAbstractButton*>(QString::fromLatin1(button));
            if (each->isVisible() && star && star->property("isDefault").toBool())
                names << each->findChild<QLabel*>(QStringLiteral("SavedPrinterName"))->text();
        }
        return names;
    };
    int sales = 0;
    const auto printsTo = [&] {
        auto service = terminal->container.read(managedPrinterServiceProvider);
        const Json context = terminal->container.read(posBootstrapControllerProvider)->current()->printers;
        const std::vector<PosPrinter> available = await(service->availablePrinters(context));
        const QString uuid = QStringLiteral("star-sale-%1").arg(++sales);
        const LocalPrintJob job = await(service->enqueueReceipt(
            context, PrintableInvoice(printfx::invoice(uuid.toUtf8().constData()), std::nullopt)));
        QStringList names;
        for (const PosPrinter& p : available)
            if (job.printerId == p.id()) names << p.name();
        return names;
    };
    // The page shows these stars (it redraws after the message).
    const auto stars = [&](const char* button, const QStringList& names) {
        waitUntil([&] { return starred(button) == names; });
        return starred(button);
    };

    addNetworkPrinter(QStringLiteral("Front"), QStringLiteral("127.0.0.1:9"));
    EXPECT_EQ(stars("SavedPrinterReceiptDefault", QStringList{"Front"}), QStringList{"Front"})
        << "the newest receipt printer";
    EXPECT_EQ(printsTo(), QStringList{"Front"});
    addNetworkPrinter(QStringLiteral("Grill"), QStringLiteral("127.0.0.1:10"), QStringLiteral("kitchen"));
    EXPECT_EQ(stars("SavedPrinterKitchenDefault", QStringList{"Grill"}), QStringList{"Grill"});

    cardButton(QStringLiteral("Counter"), "SavedPrinterReceiptDefault")->click();
    EXPECT_EQ(barSaying(QStringLiteral("Default receipt printer selected")), ToastKind::success);
    EXPECT_EQ(stars("SavedPrinterReceiptDefault", QStringList{"Counter"}), QStringList{"Counter"})
        << "the register's printer again";
    EXPECT_EQ(printsTo(), QStringList{"Counter"});

    cardButton(QStringLiteral("Front"), "SavedPrinterEdit")->click();
    ASSERT_NE(dialog(), nullptr);
    dialog()->widthField()->setText(QStringLiteral("58"));
    click(QStringLiteral("PrinterDialogSave"));
    ASSERT_EQ(barSaying(QStringLiteral("Printer settings saved")), ToastKind::success);
    EXPECT_EQ(stars("SavedPrinterReceiptDefault", QStringList{"Counter"}), QStringList{"Counter"})
        << "a new width moves nothing";
    EXPECT_EQ(printsTo(), QStringList{"Counter"});

    cardButton(QStringLiteral("Grill"), "SavedPrinterEdit")->click();
    ASSERT_NE(dialog(), nullptr);
    dialog()->nameField()->setText(QStringLiteral("Grill 2"));
    click(QStringLiteral("PrinterDialogSave"));
    ASSERT_EQ(barSaying(QStringLiteral("Printer settings saved")), ToastKind::success);
    EXPECT_EQ(stars("SavedPrinterKitchenDefault", QStringList{"Grill 2"}), QStringList{"Grill 2"})
        << "a new name keeps the kitchen";

    // A printer added here at the register printer's own address, then deleted.
    addNetworkPrinter(QStringLiteral("Twin"), printerAddress());
    EXPECT_EQ(stars("SavedPrinterReceiptDefault", QStringList{"Twin"}), QStringList{"Twin"});
    cardButton(QStringLiteral("Twin"), "SavedPrinterDelete")->click();
    confirmationText();
    answer(true);
    ASSERT_TRUE(waitUntil([&] { return card(QStringLiteral("Twin")) == nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return card(QStringLiteral("Counter")) != nullptr; })) << "only Twin is gone";
    EXPECT_EQ(stars("SavedPrinterReceiptDefault", QStringList{"Counter"}), QStringList{"Counter"});
    EXPECT_EQ(printsTo(), QStringList{"Counter"});
}

// A month of a busy shop's receipts is tens of thousands of jobs: the queue shows them 20 to a
// page, newest first, and every one of them can be reached.
TEST_F(PrinterSettingsUi,
       TheQueueShowsEveryJobAPageAtATimeAndRetriesAnUncertainOneOnlyAfterTheCashierConfirms) {
    openPrinters();
    for (int i = 0; i < 22; ++i)
        putJob(seededJob(QStringLiteral("done-%1").arg(i), LocalPrintJobStatus::completed, 100 + i));
    LocalPrintJob uncertain = seededJob(QStringLiteral("uncertain"), LocalPrintJobStatus::failed, 3);
    uncertain.lastError = QStringLiteral("Socket closed before the printer answered");
    uncertain.uncertainResult = true;
    uncertain.attemptCount = 1;
    putJob(uncertain);
    LocalPrintJob certain = seededJob(QStringLiteral("certain"), LocalPrintJobStatus::failed, 2);
    certain.lastError = QStringLiteral("Connection refused");
    putJob(certain);
    // Left printing by a terminal that stopped, failed as uncertain when it started again.
    LocalPrintJob cutOff = seededJob(QStringLiteral("cut-off"), LocalPrintJobStatus::failed, 2);
    cutOff.lastError = PrintRun::staleError;
    cutOff.uncertainResult = true;
    cutOff.attemptCount = 1;
    putJob(cutOff);
    const LocalPrintJob waiting = seededJob(QStringLiteral("waiting"), LocalPrintJobStatus::pending, 1);
    putJob(waiting);
    reopenPrinters();
    ASSERT_NE(queueList(), nullptr);
    EXPECT_EQ(queueList()->model().rowCount(), 20) << "the 20 newest of 26";
    EXPECT_EQ(jobRow(QStringLiteral("waiting")), 0) << "newest first";
    EXPECT_EQ(jobRow(QStringLiteral("done-21")), -1);
    EXPECT_EQ(control<QLabel>(QStringLiteral("PrintQueuePageLabel"))->text(), "Page 1 of 2");
    // A failure reads in words, with its attempts and time like every row (these were never tried
    // by this terminal: the time they were queued).
    const auto attemptsAndTime = [](const LocalPrintJob& job) {
        return QStringLiteral("Attempts: %1 — queued \u2066%2\u2069")
            .arg(job.attemptCount)
            .arg(job.createdAt.toLocal().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    };
    EXPECT_EQ(rowTexts(QStringLiteral("uncertain")),
              (QStringList{"Customer receipt", attemptsAndTime(uncertain), "Failed",
                           QStringLiteral("Printing failed (\u2068Socket closed before the printer "
                                          "answered\u2069). It may have printed.")}));
    EXPECT_EQ(rowTexts(QStringLiteral("cut-off")),
              (QStringList{"Customer receipt", attemptsAndTime(cutOff), "Failed",
                           "Printing was cut off when the terminal stopped. It may have printed."}));
    EXPECT_EQ(rowTexts(QStringLiteral("waiting")),
              (QStringList{"Customer receipt", attemptsAndTime(waiting), "Pending", ""}));

    // The older jobs are a page away, the oldest last.
    click(QStringLiteral("PrintQueueOlder"));
    ASSERT_TRUE(waitUntil([&] { return jobRow(QStringLiteral("done-21")) >= 0; }));
    EXPECT_EQ(printerSettings()->jobPage(), 1);
    EXPECT_EQ(queueList()->model().rowCount(), 6);
    EXPECT_EQ(jobRow(QStringLiteral("done-21")), 5);
    EXPECT_EQ(control<QLabel>(QStringLiteral("PrintQueuePageLabel"))->text(), "Page 2 of 2");
    click(QStringLiteral("PrintQueueNewer"));
    ASSERT_TRUE(waitUntil([&] { return jobRow(QStringLiteral("waiting")) == 0; }));

    // A waiting receipt is printed or cancelled, never retried.
    EXPECT_FALSE(offers(QStringLiteral("waiting"), PrintQueueAction::retry));
    EXPECT_TRUE(offers(QStringLiteral("waiting"), PrintQueueAction::print));
    tap(QStringLiteral("waiting"), PrintQueueAction::cancel);
    EXPECT_EQ(confirmationText(), "The invoice will not be deleted. Only this print job will be cancelled.");
    answer(true);
    ASSERT_TRUE(
        waitUntil([&] { return job(QStringLiteral("waiting")).status == LocalPrintJobStatus::cancelled; }));
    ASSERT_TRUE(waitUntil([&] {
        return jobRow(QStringLiteral("waiting")) >= 0 &&
               !offers(QStringLiteral("waiting"), PrintQueueAction::cancel);
    })) << "a cancelled job offers nothing";

    // The uncertain failure asks; "Cancel" leaves it as it was.
    tap(QStringLiteral("uncertain"), PrintQueueAction::retry);
    EXPECT_EQ(confirmationText(),
              "The print confirmation was interrupted. Retrying may print an extra copy. Check "
              "the paper first, then confirm the retry.");
    answer(false);
    EXPECT_EQ(job(QStringLiteral("uncertain")).status, LocalPrintJobStatus::failed);
    EXPECT_TRUE(job(QStringLiteral("uncertain")).uncertainResult);
    EXPECT_EQ(printer.connectionCount(), 0);
    tap(QStringLiteral("uncertain"), PrintQueueAction::retry);
    confirmationText();
    answer(true);
    ASSERT_TRUE(waitUntil(
        [&] { return job(QStringLiteral("uncertain")).status == LocalPrintJobStatus::completed; }, 60000));
    ASSERT_TRUE(printer.waitForJobs(1, 60000));

    // A certain failure prints again without a question.
    ASSERT_TRUE(waitUntil([&] { return offers(QStringLiteral("certain"), PrintQueueAction::retry); }));
    tap(QStringLiteral("certain"), PrintQueueAction::retry);
    ASSERT_TRUE(waitUntil(
        [&] { return job(QStringLiteral("certain")).status == LocalPrintJobStatus::completed; }, 60000));
    EXPECT_FALSE(terminal->root->findChild<AppDialog*>(QStringLiteral("AppConfirmDialog")));
    ASSERT_TRUE(printer.waitForJobs(2, 60000));
    ASSERT_TRUE(waitUntil([&] {
        const QStringList row = rowTexts(QStringLiteral("certain"));
        return !row.isEmpty() && row[2] == QLatin1String("Completed");
    }));
}

// Each row names the kind of document its job prints and its number, and the second of its last
// attempt (the paper, or the failure, came from that one), or, before any, the second it was queued.
TEST_F(PrinterSettingsUi, RowsNameTheirKindOfDocumentAndTheSecondOfTheirLastAttempt) {
    openPrinters();
    Json report = test::shiftReportPayload("en");
    report["shift_report"]["shift_number"] = "1001";
    const struct {
        const char* id;
        const char* type;
        Json payload;
        const char* title;
        const char* heading;
    } kinds[] = {
        {"receipt:inv-1:fake", "receipt", test::receiptPayload("en"), "Customer receipt",
         "Customer receipt \u2066A-042\u2069"},
        {"reprint:inv-1:fake:5f0c", "receipt", test::receiptPayload("en"), "Receipt reprint",
         "Receipt reprint \u2066A-042\u2069"},
        {"open-order:inv-1:fake", "receipt", test::receiptPayload("en"), "Order copy",
         "Order copy \u2066A-042\u2069"},
        {"kitchen:inv-1:initial:fake", "kitchen_ticket", Json{{"ticket", Json{{"reference", "A-042"}}}},
         "Kitchen ticket", "Kitchen ticket \u2066A-042\u2069"},
        {"shift-report:1001:fake:77aa", "shift_report", report, "Shift report",
         "Shift report \u20661001\u2069"},
        {"9b1d", "test_print", test::testPagePayload(), "Test print", "Test print"},
    };
    const UtcTime madeAt =
        UtcTime::fromQDateTime(QDateTime(QDate(2026, 12, 1), QTime(9, 15, 7, 250), Qt::UTC));
    const UtcTime triedAt = madeAt.addSeconds(2 * 3600 + 5);
    for (const auto& kind : kinds) {
        LocalPrintJob job = seededJob(QString::fromLatin1(kind.id), LocalPrintJobStatus::completed, 5);
        job.type = QString::fromLatin1(kind.type);
        job.payload = kind.payload;
        job.attemptCount = 3;
        job.createdAt = madeAt;
        job.lastAttemptAt = triedAt;
        putJob(job);
    }
    LocalPrintJob waiting = seededJob(QStringLiteral("never-tried"), LocalPrintJobStatus::pending, 5);
    waiting.createdAt = madeAt;
    putJob(waiting);
    reopenPrinters();
    const auto shown = [](const UtcTime& time) {
        return QChar(0x2066) + time.toLocal().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QChar(0x2069);
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.id);
        ASSERT_TRUE(waitUntil([&] { return jobRow(QString::fromLatin1(kind.id)) >= 0; }));
        const QStringList row = rowTexts(QString::fromLatin1(kind.id));
        EXPECT_EQ(row[0].toStdString(), kind.title);
        EXPECT_EQ(row[1], QStringLiteral("Attempts: 3 — the last ") + shown(triedAt));
        const LocalPrintJob& listed = queueList()->model().jobAt(jobRow(QString::fromLatin1(kind.id)));
        EXPECT_EQ(PrintQueueDelegate::headingOf(listed, queueList()->view()),
                  QString::fromUtf8(kind.heading));
    }
    EXPECT_EQ(rowTexts(QStringLiteral("never-tried"))[1],
              QStringLiteral("Attempts: 0 — queued ") + shown(madeAt));
}

// On the restaurant tablets' 1024 x 600 a row's sentences are shown whole, in either language: the
// row grows by the lines its failure takes, and the list by its rows, so nothing is cut.
TEST_F(PrinterSettingsUi, ARowShowsItsWholeSentenceOnTheSmallScreen) {
    for (const char* language : {"en", "ar"}) {
        SCOPED_TRACE(language);
        if (!terminal) {
            openPrinters(language);
        } else {
            start({}, [language](ProviderContainer& providers) {
                providers.read(localeStateProvider)->setLocale(QLocale(QString::fromLatin1(language)));
            });
            ASSERT_TRUE(reaches("/employee-selection"));
            openAsManagerAgain();
        }
        terminal->window.resize(1024, 600);
        LocalPrintJob cutOff = seededJob(QStringLiteral("cut-off"), LocalPrintJobStatus::failed, 3);
        cutOff.lastError = PrintRun::staleError;
        cutOff.uncertainResult = true;
        cutOff.attemptCount = 1;
        putJob(cutOff);
        LocalPrintJob unknown = seededJob(QStringLiteral("unknown"), LocalPrintJobStatus::failed, 2);
        unknown.lastError = QStringLiteral("The printer answered with a status this terminal does not know "
                                           "(paper low, cutter jammed, head too hot, cover open)");
        unknown.attemptCount = 2;
        putJob(unknown);
        putJob(seededJob(QStringLiteral("done"), LocalPrintJobStatus::completed, 1));
        reopenPrinters();
        ASSERT_NE(queueList(), nullptr);
        QListView* view = queueList()->view();
        ASSERT_TRUE(waitUntil([&] { return view->isVisible() && view->width() < 900; }));
        settleUi();
        int rows = 0;
        for (int row = 0; row < queueList()->model().rowCount(); ++row) {
            const LocalPrintJob& job = queueList()->model().jobAt(row);
            const QRect drawn = view->visualRect(view->model()->index(row, 0));
            rows += drawn.height();
            const QFont font =
                AppTheme::font(AppTheme::TextRole::body, AppTheme::Weight::regular, view->font());
            const QString failure = PrintQueueDelegate::failureOf(job, view);
            // A failure longer than the row is wide takes more lines than a row of one line each.
            if (QFontMetrics(font).horizontalAdvance(failure) > drawn.width())
                EXPECT_GT(drawn.height(), PrintQueueDelegate::rowHeight) << job.id.toStdString();
            else
                EXPECT_GE(drawn.height(), PrintQueueDelegate::rowHeight) << job.id.toStdString();
            EXPECT_EQ(drawn.height(),
                      PrintQueueDelegate::rowHeightOf(job, view->viewport()->width(), view, view->font()))
                << job.id.toStdString();
        }
        EXPECT_GT(rows, 3 * PrintQueueDelegate::rowHeight) << "the long failure takes more than one line";
        EXPECT_EQ(view->height(), rows) << "every row in sight of the page that scrolls around it";
    }
}

// A receipt that waits for a person to print it (receipts printed by hand) is printed from its row,
// once; a printed one offers nothing.
TEST_F(PrinterSettingsUi, AWaitingReceiptPrintsFromItsRowOnce) {
    openPrinters();
    putJob(seededJob(QStringLiteral("printed"), LocalPrintJobStatus::completed, 5));
    const LocalPrintJob waiting =
        seededJob(QStringLiteral("receipt:inv-2:fake"), LocalPrintJobStatus::pending, 1);
    putJob(waiting);
    reopenPrinters();
    ASSERT_TRUE(waitUntil([&] { return offers(waiting.id, PrintQueueAction::print); }));
    EXPECT_FALSE(offers(QStringLiteral("printed"), PrintQueueAction::print));
    tap(waiting.id, PrintQueueAction::print);
    ASSERT_TRUE(waitUntil([&] { return job(waiting.id).status == LocalPrintJobStatus::completed; }, 60000));
    ASSERT_TRUE(printer.waitForJobs(1, 60000));
    EXPECT_TRUE(DecodedEscPos::decode(printer.jobs()[0]).ok);
    EXPECT_FALSE(terminal->root->findChild<AppDialog*>(QStringLiteral("AppConfirmDialog")))
        << "nothing to check";
    EXPECT_TRUE(waitUntil([&] {
        const QStringList row = rowTexts(waiting.id);
        return !row.isEmpty() && row[2] == QLatin1String("Completed") &&
               !offers(waiting.id, PrintQueueAction::print);
    }));
    EXPECT_EQ(printer.jobs().size(), 1);
}

// A job that changed while the list was on screen: the refusal of its retry or of its cancellation
// reaches the person, in the page's language, the job stays as it is, and the list shows it anew.
TEST_F(PrinterSettingsUi, ARefusedRetryOrCancellationIsShownAndTheJobStaysAsItIs) {
    openPrinters("ar");
    LocalPrintJob failed = seededJob(QStringLiteral("failed"), LocalPrintJobStatus::failed, 2);
    failed.lastError = QStringLiteral("Connection refused");
    putJob(failed);
    putJob(seededJob(QStringLiteral("waiting"), LocalPrintJobStatus::pending, 1));
    reopenPrinters();
    ASSERT_TRUE(waitUntil([&] { return offers(QStringLiteral("failed"), PrintQueueAction::retry); }));

    // Meanwhile a run lost the printer's answer: the job may have printed, so a retry needs the
    // paper checked first, which this row did not ask for.
    LocalPrintJob lost = job(QStringLiteral("failed"));
    lost.lastError = QStringLiteral("Socket closed before the printer answered");
    lost.uncertainResult = true;
    putJob(lost);
    tap(QStringLiteral("failed"), PrintQueueAction::retry);
    EXPECT_EQ(barSaying(QStringLiteral("لم تُعَد طباعة المهمة: ") +
                            ownDirectionIsland(QStringLiteral(
                                "قد تكون الطابعة طبعت هذه المهمة: تحقق من الورق أولاً ثم أكّد إعادة الطباعة.")),
                        15000),
              ToastKind::failure)
        << barText().toStdString();
    EXPECT_EQ(job(QStringLiteral("failed")).status, LocalPrintJobStatus::failed);
    EXPECT_TRUE(job(QStringLiteral("failed")).uncertainResult);
    EXPECT_EQ(printer.connectionCount(), 0) << "nothing printed";
    EXPECT_TRUE(waitUntil([&] {
        const QStringList row = rowTexts(QStringLiteral("failed"));
        return !row.isEmpty() && row[3].endsWith(QStringLiteral(" ربما تمت الطباعة."));
    })) << "the row shows the job as it now is";
    AppToast::dismissCurrent();

    // Meanwhile the waiting job printed: it can no longer be cancelled.
    LocalPrintJob printed = job(QStringLiteral("waiting"));
    printed.status = LocalPrintJobStatus::completed;
    putJob(printed);
    tap(QStringLiteral("waiting"), PrintQueueAction::cancel);
    confirmationText();
    answer(true);
    EXPECT_EQ(
        barSaying(QStringLiteral("لم تُلغَ مهمة الطباعة: ") +
                      ownDirectionIsland(QStringLiteral("لا يمكن إلغاء مهمة قيد الطباعة أو اكتملت طباعتها.")),
                  15000),
        ToastKind::failure)
        << barText().toStdString();
    EXPECT_EQ(job(QStringLiteral("waiting")).status, LocalPrintJobStatus::completed);
    EXPECT_TRUE(waitUntil([&] {
        const QStringList row = rowTexts(QStringLiteral("waiting"));
        return !row.isEmpty() && row[2] == QStringLiteral("اكتملت");
    }));
}

TEST_F(PrinterSettingsUi, TheReceiptPreviewShowsOnePdfPagePerChosenPrinter) {
    openPrinters();
    // Kitchen printers of their own categories (a kitchen printer without categories that lost the kitchen
    // default to another one may print receipts, and would be the only choice).
    seedPrinter(QStringLiteral("Kitchen A"), QStringLiteral("kitchen"), {QStringLiteral("1")});
    seedPrinter(QStringLiteral("Kitchen B"), QStringLiteral("kitchen"), {QStringLiteral("2")});
    reopenPrinters();
    // Only kitchen printers: the chooser lists both.
    click(QStringLiteral("PrinterPreviewButton"));
    ASSERT_TRUE(waitUntil([&] {
        return terminal->root->findChildren<QPushButton*>(QStringLiteral("PreviewPrinterCard")).size() == 2;
    })) << barText().toStdString();
    QPushButton* second = terminal->root->findChildren<QPushButton*>(QStringLiteral("PreviewPrinterCard"))[1];
    EXPECT_EQ(second->findChild<QLabel*>(QStringLiteral("PreviewPrinterLine"))->text(), "80 mm • English");
    second->click();
    PdfPreviewDialog* preview = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] { return (preview = terminal->root->findChild<PdfPreviewDialog*>()) != nullptr; }, 60000));
    EXPECT_EQ(preview->pageCount(), 1);
    EXPECT_TRUE(preview->findChild<QLabel*>(QStringLiteral("PdfPreviewTitle"))
                    ->text()
                    .startsWith(QStringLiteral("PDF receipt preview — Kitchen")));
    EXPECT_EQ(preview->fileName(), "tarvelo-receipt-preview.pdf");
    click(QStringLiteral("PdfPreviewClose"));
    ASSERT_TRUE(waitUntil([&] { return !terminal->root->findChild<PdfPreviewDialog*>(); }));
    ASSERT_TRUE(waitUntil([&] { return !shown<PrinterSettingsPreviewPage>()->isBuildingPreview(); }));

    // One customer printer among kitchen printers: no question.
    seedPrinter(QStringLiteral("Front"), QStringLiteral("customer"));
    click(QStringLiteral("PrinterPreviewButton"));
    ASSERT_TRUE(waitUntil(
        [&] { return (preview = terminal->root->findChild<PdfPreviewDialog*>()) != nullptr; }, 60000));
    EXPECT_EQ(preview->pageCount(), 1);
    EXPECT_EQ(preview->findChild<QLabel*>(QStringLiteral("PdfPreviewTitle"))->text(),
              "PDF receipt preview — Front");
    EXPECT_TRUE(terminal->root->findChildren<QPushButton*>(QStringLiteral("PreviewPrinterCard")).isEmpty());
}

TEST_F(PrinterSettingsUi, APrinterRemovedFromThisDeviceLeavesTheSavedPrinters) {
    openPrinters();
    addNetworkPrinter(QStringLiteral("Front"), printerAddress());
    addNetworkPrinter(QStringLiteral("Back"), QStringLiteral("127.0.0.1:9"));
    click(QStringLiteral("PrinterConnectedButton"));
    ConnectedDevicesPage* devices = shown<ConnectedDevicesPage>();
    ASSERT_NE(devices, nullptr);
    ASSERT_TRUE(waitUntil([&] { return devices->printers() && devices->printers()->size() == 2; }));
    const QString backId = storedNamed(QStringLiteral("Back"))->id();
    QAbstractButton* remove = control<QAbstractButton>(
        QStringLiteral("ConnectedPrinterRemove"), [&backId](QAbstractButton* button) {
            return button->parentWidget()->property("printerId").toString() == backId;
        });
    ASSERT_NE(remove, nullptr);
    remove->click();
    EXPECT_EQ(confirmationText(),
              "Remove Back from this POS only? It remains on other devices and will not return "
              "automatically after discovery.");
    answer(true);
    EXPECT_EQ(barSaying(QStringLiteral("Printer removed from this POS only")), ToastKind::success);
    ASSERT_TRUE(waitUntil([&] { return devices->printers() && devices->printers()->size() == 1; }));
    click(QStringLiteral("ConnectedDevicesClose"));
    ASSERT_TRUE(waitUntil([&] { return shown<PrinterSettingsPreviewPage>()->settingsReloadKey() == 1; }));
    ASSERT_TRUE(waitUntil([&] {
        return printerSettings() && printerSettings()->printers() &&
               printerSettings()->printers()->size() == 1;
    }));
    EXPECT_FALSE(card(QStringLiteral("Back")));
    EXPECT_TRUE(printerSettings()->discoveredPrinters().empty());
    EXPECT_TRUE(await(store->get(QStringLiteral("hidden_local_printers"), backId)))
        << "hidden on this device";
}

namespace {
// A LAN with one printer answering on port 9100 at 127.0.0.77, seen by the program's own discovery.
struct OneLanPrinter {
    QTcpServer listener;
    std::shared_ptr<PortMappedLanConnector> connector = std::make_shared<PortMappedLanConnector>();
    OneLanPrinter() {
        listener.listen(QHostAddress(QStringLiteral("127.0.0.77")), 0);
        connector->portMap.insert(9100, listener.serverPort());
    }
    void install(ProviderContainer& providers) {
        auto discovery = std::make_shared<PrinterDiscoveryService>(
            providers.read(rawPrinterChannelProvider),
            std::make_shared<FixedLanAddressSource>(QStringList{QStringLiteral("127.0.0.1")}), connector);
        providers.overrideWith(printerDiscoveryServiceProvider, discovery);
    }
};
} // namespace

TEST_F(PrinterSettingsUi, AFoundNetworkPrinterPrintsReceiptsOnlyAfterAPersonSaysSo) {
    OneLanPrinter lan;
    ASSERT_TRUE(lan.listener.isListening());
    openPrinters("en", [&lan](ProviderContainer& providers) { lan.install(providers); });
    auto* text = control<QLabel>(QStringLiteral("NetworkPrinterCandidateText"));
    ASSERT_NE(text, nullptr) << "the program's own pass found it";
    EXPECT_TRUE(text->text().contains(QStringLiteral("tcp://127.0.0.77:9100")));
    EXPECT_TRUE(stored().empty()) << "nothing prints there before a person confirms";
    click(QStringLiteral("NetworkPrinterUse"));
    EXPECT_EQ(barSaying(QStringLiteral("The network printer now prints the receipts")), ToastKind::success);
    ASSERT_EQ(stored().size(), 1u);
    EXPECT_EQ(stored()[0].connectionUri(), "tcp://127.0.0.77:9100");
    EXPECT_TRUE(stored()[0].customerDefault());
    ASSERT_TRUE(waitUntil(
        [&] { return printerSettings()->printers() && printerSettings()->printers()->size() == 1; }));
    EXPECT_TRUE(waitUntil([&] {
        const auto panels = terminal->root->findChildren<QWidget*>(QStringLiteral("NetworkPrinterCandidate"));
        return std::none_of(panels.begin(), panels.end(), [](QWidget* panel) { return panel->isVisible(); });
    }));
}

// A printer the search found on the LAN is named in the page's language, in the list and in the
// dialog that adds it.
TEST_F(PrinterSettingsUi, APrinterFoundOnTheLanIsNamedInThePagesLanguage) {
    OneLanPrinter lan;
    openPrinters("en", [&lan](ProviderContainer& providers) { lan.install(providers); });
    click(QStringLiteral("PrinterStartSearch"));
    QLabel* name = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        QWidget* panel = control<QWidget>(QStringLiteral("PrinterDiscovery"));
        for (QLabel* label : panel ? panel->findChildren<QLabel*>() : QList<QLabel*>())
            if (label->isVisible() && label->text().contains(QStringLiteral("127.0.0.77")) &&
                !label->text().contains(QStringLiteral("tcp://")))
                name = label;
        return name != nullptr;
    }));
    EXPECT_EQ(name->text(), "Network printer 127.0.0.77");
    click(QStringLiteral("DiscoveredPrinterAdd"));
    PrinterDialog* d = dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->nameField()->text(), "Network printer 127.0.0.77");
}

TEST_F(PrinterSettingsUi, ADeclinedNetworkPrinterIsNeitherSavedNorOfferedAgain) {
    OneLanPrinter lan;
    openPrinters("en", [&lan](ProviderContainer& providers) { lan.install(providers); });
    ASSERT_NE(control<QLabel>(QStringLiteral("NetworkPrinterCandidateText")), nullptr);
    click(QStringLiteral("NetworkPrinterDecline"));
    ASSERT_TRUE(waitUntil([&] {
        const auto panels = terminal->root->findChildren<QWidget*>(QStringLiteral("NetworkPrinterCandidate"));
        return std::none_of(panels.begin(), panels.end(), [](QWidget* panel) { return panel->isVisible(); });
    }));
    const std::shared_ptr<PrinterAutoDiscoveryService> discovery =
        terminal->container.read(printerAutoDiscoveryProvider);
    await(discovery->refresh(true));
    EXPECT_FALSE(discovery->networkCandidate());
    EXPECT_TRUE(stored().empty());
}

// The printer service refuses a set-up to an employee who may not change the settings, whoever
// asks. On the printers page such a refusal reaches the person, in the page's language, and
// changes nothing: for a default, a deletion and a found network printer alike.
TEST_F(PrinterSettingsUi, ARefusalOfThePrinterServiceIsShownAndChangesNothing) {
    OneLanPrinter lan;
    openPrinters("en", [&lan](ProviderContainer& providers) { lan.install(providers); });
    ASSERT_NE(control<QLabel>(QStringLiteral("NetworkPrinterCandidateText")), nullptr);
    // The printer services (the page's and the one the found printer is adopted through) hear from
    // here of someone without the settings permission.
    const std::shared_ptr<PrinterService> services[] = {
        terminal->container.read(managedPrinterServiceProvider),
        terminal->container.read(printerServiceProvider)};
    Employee waiter;
    waiter.id = QStringLiteral("77");
    waiter.role = QStringLiteral("waiter");
    const auto setUpBy = [&](ActiveEmployeeSource source) {
        for (const std::shared_ptr<PrinterService>& service : services)
            service->setSetUpBy(source);
    };
    setUpBy([waiter] { return waiter; });
    const QString refused = QStringLiteral("This employee may not set up printers.");

    click(QStringLiteral("NetworkPrinterUse"));
    EXPECT_EQ(barSaying(refused), ToastKind::failure) << barText().toStdString();
    EXPECT_TRUE(stored().empty()) << "the found printer was not saved";
    EXPECT_NE(control<QLabel>(QStringLiteral("NetworkPrinterCandidateText")), nullptr) << "the offer stays";
    tpos::AppToast::dismissCurrent();

    setUpBy(activeEmployeeSource(terminal->container));
    seedPrinter(QStringLiteral("Front"), QStringLiteral("customer"));
    seedPrinter(QStringLiteral("Back"), QStringLiteral("customer"));
    reopenPrinters();
    ASSERT_TRUE(storedNamed(QStringLiteral("Back"))->customerDefault());
    setUpBy([waiter] { return waiter; });

    cardButton(QStringLiteral("Front"), "SavedPrinterReceiptDefault")->click();
    EXPECT_EQ(barSaying(refused), ToastKind::failure) << barText().toStdString();
    EXPECT_FALSE(storedNamed(QStringLiteral("Front"))->customerDefault());
    tpos::AppToast::dismissCurrent();

    cardButton(QStringLiteral("Back"), "SavedPrinterDelete")->click();
    confirmationText();
    answer(true);
    EXPECT_EQ(barSaying(refused), ToastKind::failure) << barText().toStdString();
    EXPECT_TRUE(storedNamed(QStringLiteral("Back")));
}

// Writes the printer screens in both languages at 1280x720 to TPOS_SCREENSHOT_DIR.
TEST_F(PrinterSettingsUi, Screenshots) {
    const QString folder = screenshotFolder();
    const ScopedAppTheme theme;
    const auto shoot = [&](const QString& name) {
        EXPECT_TRUE(waitForAStillFrame(&terminal->window));
        const QString file = QDir(folder).filePath(name + QStringLiteral(".png"));
        EXPECT_TRUE(terminal->window.grab().save(file)) << file.toStdString();
    };
    bool seeded = false;
    for (const char* language : {"ar", "en"}) {
        const QString lang = QString::fromLatin1(language);
        OneLanPrinter lan;
        if (!seeded) {
            openPrinters(language, [&lan](ProviderContainer& providers) { lan.install(providers); });
            seedPrinter(QStringLiteral("Front"), QStringLiteral("customer"));
            seedPrinter(QStringLiteral("Kitchen"), QStringLiteral("kitchen"));
            LocalPrintJob stopped = seededJob(QStringLiteral("stopped"), LocalPrintJobStatus::failed, 4);
            stopped.lastError = TcpPrinterTransport::stoppedTakingText();
            stopped.uncertainResult = true;
            stopped.attemptCount = 1;
            stopped.lastAttemptAt = stopped.createdAt.addSeconds(2);
            putJob(stopped);
            LocalPrintJob cutOff = seededJob(QStringLiteral("cut-off"), LocalPrintJobStatus::failed, 3);
            cutOff.lastError = PrintRun::staleError;
            cutOff.uncertainResult = true;
            cutOff.attemptCount = 1;
            cutOff.lastAttemptAt = cutOff.createdAt.addSeconds(1);
            putJob(cutOff);
            LocalPrintJob refused = seededJob(QStringLiteral("refused"), LocalPrintJobStatus::failed, 2);
            refused.lastError = QStringLiteral("Connection refused");
            refused.attemptCount = 2;
            refused.lastAttemptAt = refused.createdAt.addSeconds(45);
            putJob(refused);
            putJob(seededJob(QStringLiteral("waiting"), LocalPrintJobStatus::pending, 1));
            // More than a page, so the queue shows its pager.
            for (int i = 0; i < 22; ++i) {
                LocalPrintJob done =
                    seededJob(QStringLiteral("done-%1").arg(i), LocalPrintJobStatus::completed, 10 + i);
                done.attemptCount = 1;
                done.lastAttemptAt = done.createdAt.addSeconds(1);
                putJob(done);
            }
            seeded = true;
        } else {
            start({}, [language, &lan](ProviderContainer& providers) {
                providers.read(localeStateProvider)->setLocale(QLocale(QString::fromLatin1(language)));
                lan.install(providers);
            });
            ASSERT_TRUE(reaches("/employee-selection"));
            openAsManagerAgain();
        }
        terminal->window.resize(1280, 720);
        reopenPrinters();
        click(QStringLiteral("PrinterDiscover"));
        ASSERT_TRUE(waitUntil(
            [&] {
                return !printerSettings()->isScanning() && !printerSettings()->discoveredPrinters().empty();
            },
            60000));
        shoot(QStringLiteral("printers_%1").arg(lang));
        auto* scroll = printerSettings()->findChild<QScrollArea*>(QStringLiteral("SettingsScroll"));
        scroll->ensureWidgetVisible(card(QStringLiteral("Front")), 0, 200);
        shoot(QStringLiteral("printer_cards_%1").arg(lang));
        // The newest jobs, the failed ones among them, at the top of the queue.
        ASSERT_NE(queueList(), nullptr);
        scroll->verticalScrollBar()->setValue(queueList()->mapTo(scroll->widget(), QPoint(0, 0)).y() - 140);
        shoot(QStringLiteral("print_queue_%1").arg(lang));
        // The restaurant tablets' screen: the rows' sentences wrap, whole.
        terminal->window.resize(1024, 600);
        ASSERT_TRUE(waitUntil([&] { return queueList()->view()->width() < 900; }));
        settleUi();
        // From the second row: the failed ones, the one cut off by a printer that stopped among them.
        scroll->verticalScrollBar()->setValue(queueList()->mapTo(scroll->widget(), QPoint(0, 0)).y() + 60);
        shoot(QStringLiteral("print_queue_1024x600_%1").arg(lang));
        terminal->window.resize(1280, 720);
        ASSERT_TRUE(waitUntil([&] { return queueList()->view()->width() >= 900; }));
        settleUi();

        click(QStringLiteral("DiscoveredPrinterAdd"));
        ASSERT_NE(dialog(), nullptr);
        shoot(QStringLiteral("printer_dialog_%1").arg(lang));
        click(QStringLiteral("PrinterDialogCancel"));
        ASSERT_TRUE(waitUntil([&] { return !terminal->root->findChild<PrinterDialog*>(); }));

        click(QStringLiteral("PrinterPreviewButton"));
        PdfPreviewDialog* preview = nullptr;
        ASSERT_TRUE(waitUntil(
            [&] { return (preview = terminal->root->findChild<PdfPreviewDialog*>()) != nullptr; }, 60000));
        // The view draws its pages on a worker thread: wait for the receipt's ink on the page.
        ASSERT_TRUE(waitUntil(
            [&] {
                const QImage page = terminal->window.grab().toImage().copy(QRect(20, 100, 1200, 500));
                for (int y = 0; y < page.height(); y += 2)
                    for (int x = 0; x < page.width(); x += 2)
                        if (qGray(page.pixel(x, y)) < 96) return true;
                return false;
            },
            60000));
        shoot(QStringLiteral("receipt_preview_%1").arg(lang));
        click(QStringLiteral("PdfPreviewClose"));
        ASSERT_TRUE(waitUntil([&] { return !shown<PrinterSettingsPreviewPage>()->isBuildingPreview(); }));

        click(QStringLiteral("PrinterConnectedButton"));
        ConnectedDevicesPage* devices = shown<ConnectedDevicesPage>();
        ASSERT_TRUE(waitUntil([&] { return devices->printers().has_value(); }));
        shoot(QStringLiteral("connected_printers_%1").arg(lang));
        click(QStringLiteral("ConnectedDevicesClose"));
    }
}
