#include "features/auth/presentation/staff/employee_selection_page.h"
#include "features/sync/application/sync_status_controller.h"
#include "features/sync/data/sync_service.h"
#include "support/terminal_fixture.h"

#include <QAbstractButton>

using namespace tpos;

// The whole program on the test back-office, counting the downloads of the register context: with a
// real catalogue each one is megabytes and seconds of the back-office's work.
class ContextDownloadsUi : public TerminalFixture {
protected:
    EmployeeSelectionPage* staffSelection() const {
        return terminal->root->findChild<EmployeeSelectionPage*>();
    }
    QString shownStoreName() const {
        const std::optional<PosBootstrap> context =
            terminal->container.read(posBootstrapControllerProvider)->current();
        return context ? toQString(context->store.value("name", std::string())) : QString();
    }
};

// Each synchronisation a person asks for reloads the context from the server once; where the screens
// are given the context again after it, they get that download.
TEST_F(ContextDownloadsUi, ASynchronisationAskedForByHandDownloadsTheRegisterContextOnce) {
    struct Path {
        const char* name;
        std::function<void()> run;
        bool publishes; // the screens' context is reloaded after the run
    };
    const std::vector<Path> paths{
        {"the synchronisation page's sync now",
         [this] { await(terminal->container.read(syncStatusControllerProvider)->syncNow()); }, true},
        {"the staff selection's full synchronisation",
         [this] {
             EmployeeSelectionPage* page = staffSelection();
             ASSERT_NE(page, nullptr);
             auto* button = page->findChild<QAbstractButton*>(QStringLiteral("EmployeeSelectionSync"));
             ASSERT_NE(button, nullptr);
             ASSERT_TRUE(waitUntil([&] { return button->isEnabled(); }));
             button->click();
             ASSERT_TRUE(page->isSyncing());
             ASSERT_TRUE(waitUntil([&] { return !page->isSyncing(); }));
         },
         true},
        {"the settings page's full synchronisation",
         [this] { await(terminal->container.read(syncServiceProvider)->synchronize()); }, false},
    };
    signInOnAnEarlierRun();
    start();
    ASSERT_TRUE(reaches("/employee-selection"));
    settleContextLoads(terminal->container);
    for (const Path& path : paths) {
        SCOPED_TRACE(path.name);
        backoffice->state().store["name"] = path.name;
        backoffice->clearRequests();
        path.run();
        settleContextLoads(terminal->container);
        EXPECT_EQ(requestsTo("/api/pos/bootstrap"), 1);
        if (path.publishes) EXPECT_EQ(shownStoreName(), QString::fromLatin1(path.name));
    }
}
