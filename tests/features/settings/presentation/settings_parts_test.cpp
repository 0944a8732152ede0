#include "features/settings/presentation/settings_parts.h"

#include "core/errors/app_exception.h"
#include "shared/services/printing/printers/printer_service.h"
#include "shared/ui/widgets/app_dialog.h"
#include "shared/ui/widgets/app_toast.h"
#include "shared/ui/widgets/widget_language.h"
#include "support/async_test.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <gtest/gtest.h>

using namespace tpos;

namespace {

// A printers page in miniature: the printers its service keeps, the list it last showed, and a
// service that removes or refuses.
struct PrinterRemovalBench {
    QWidget window;
    QPointer<QWidget> page = new QWidget(&window);
    QStringList kept{QStringLiteral("Front"), QStringLiteral("Back")};
    QStringList shown = kept;
    int removals = 0;
    int refreshes = 0;
    bool refuses = false;
    std::function<void()> duringRemoval;

    PrinterRemovalBench() {
        WidgetLanguage::apply(&window, QStringLiteral("en"));
        window.resize(800, 600);
        window.show();
        AppToast::dismissCurrent();
    }

    SettingsParts::PrinterRemoval removalOf(const QString& name) {
        SettingsParts::PrinterRemoval removal;
        removal.title = QStringLiteral("Delete printer");
        removal.question = QStringLiteral("Delete %1?").arg(name);
        removal.confirmLabel = QStringLiteral("Delete");
        removal.remove = [this, name]() -> QCoro::Task<> {
            ++removals;
            if (duringRemoval) duringRemoval();
            if (refuses)
                throw AppException(QStringLiteral("refused"), AppExceptionType::forbidden, std::nullopt,
                                   PrinterService::setupPermissionRequired);
            kept.removeAll(name);
            co_return;
        };
        removal.refresh = [this]() -> QCoro::Task<> {
            ++refreshes;
            shown = kept;
            co_return;
        };
        removal.done = QStringLiteral("%1 removed").arg(name);
        return removal;
    }

    AppDialog* question() {
        AppDialog* dialog = nullptr;
        waitUntil([&] {
            dialog = window.findChild<AppDialog*>(QStringLiteral("AppConfirmDialog"));
            return dialog && dialog->isVisible();
        });
        return dialog;
    }
    QString barText() const {
        AppToast* bar = AppToast::current();
        return bar ? bar->message() : QString();
    }
};

} // namespace

// Both printers pages remove a printer through this one flow: the question, the service, then the
// refreshed list and the page's word, or the refusal's reason with nothing changed.
TEST(PrinterRemovalUi, AsksThenRemovesRefreshesAndSaysSoOrShowsTheRefusal) {
    struct Case {
        const char* answer; // the question's button
        bool refuses;
        bool removed;
        QStringList shown;
        QString bar;
        const char* why;
    };
    const Case cases[] = {
        {"ConfirmDialogConfirm",
         false,
         true,
         {QStringLiteral("Front")},
         QStringLiteral("Back removed"),
         "confirmed: gone from the service and from the refreshed list, and said"},
        {"ConfirmDialogCancel",
         false,
         false,
         {QStringLiteral("Front"), QStringLiteral("Back")},
         QString(),
         "cancelled: the service is not asked"},
        {"ConfirmDialogConfirm",
         true,
         false,
         {QStringLiteral("Front"), QStringLiteral("Back")},
         QStringLiteral("This employee may not set up printers."),
         "refused: the reason in the message bar, the printer kept"},
    };
    for (const Case& c : cases) {
        PrinterRemovalBench bench;
        bench.refuses = c.refuses;
        QCoro::Task<bool> running =
            SettingsParts::confirmAndRemovePrinter(bench.page, bench.removalOf("Back"));
        AppDialog* question = bench.question();
        ASSERT_NE(question, nullptr) << c.why;
        QStringList words;
        for (QLabel* label : question->findChildren<QLabel*>())
            words << label->text();
        EXPECT_TRUE(words.contains(QStringLiteral("Delete Back?"))) << c.why;
        question->findChild<QAbstractButton*>(QString::fromLatin1(c.answer))->click();
        EXPECT_EQ(await(std::move(running)), c.removed) << c.why;
        EXPECT_EQ(bench.kept, c.shown) << c.why;
        EXPECT_EQ(bench.shown, c.shown) << c.why;
        EXPECT_EQ(bench.removals, c.answer == std::string_view("ConfirmDialogConfirm") ? 1 : 0) << c.why;
        EXPECT_EQ(bench.refreshes, c.removed ? 1 : 0) << c.why;
        EXPECT_EQ(bench.barText(), c.bar) << c.why;
        if (!c.bar.isEmpty())
            EXPECT_EQ(AppToast::current()->kind(), c.refuses ? ToastKind::failure : ToastKind::success)
                << c.why;
    }
}

// A page closed while the flow waits is never touched again: neither refreshed nor spoken for.
TEST(PrinterRemovalUi, APageClosedMeanwhileIsLeftAlone) {
    {
        PrinterRemovalBench bench;
        QCoro::Task<bool> running =
            SettingsParts::confirmAndRemovePrinter(bench.page, bench.removalOf("Back"));
        AppDialog* question = bench.question();
        ASSERT_NE(question, nullptr);
        QPointer<QAbstractButton> confirm =
            question->findChild<QAbstractButton*>(QStringLiteral("ConfirmDialogConfirm"));
        delete bench.page;
        if (confirm) confirm->click();
        EXPECT_FALSE(await(std::move(running))) << "closed while asking";
        EXPECT_EQ(bench.removals, 0);
    }
    {
        PrinterRemovalBench bench;
        bench.duringRemoval = [&bench] { delete bench.page; };
        QCoro::Task<bool> running =
            SettingsParts::confirmAndRemovePrinter(bench.page, bench.removalOf("Back"));
        AppDialog* question = bench.question();
        ASSERT_NE(question, nullptr);
        question->findChild<QAbstractButton*>(QStringLiteral("ConfirmDialogConfirm"))->click();
        EXPECT_TRUE(await(std::move(running))) << "closed while the service worked: the printer went";
        EXPECT_EQ(bench.kept, QStringList{QStringLiteral("Front")});
        EXPECT_EQ(bench.refreshes, 0);
        EXPECT_EQ(bench.barText(), QString());
    }
}
