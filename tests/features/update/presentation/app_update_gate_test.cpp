#include "core/localization/ui_language.h"
#include "core/update/app_update_service.h"
#include "core/update/patch_update_service.h"
#include "features/update/presentation/app_update_gate.h"
#include "shared/ui/widgets/app_dialog.h"
#include "shared/ui/widgets/app_toast.h"
#include "shared/ui/widgets/widget_language.h"
#include "support/async_test.h"

#include <qcorotimer.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tpos;
using namespace std::chrono_literals;

namespace {
class FakeUpdateService : public AppUpdateService {
public:
    FakeUpdateService() : AppUpdateService(Collaborators{}) {}
    std::vector<AppUpdateInfo> answers; // the last one repeats
    bool opens = true;
    int checks = 0;
    int openCalls = 0;
    QStringList languages;
    std::chrono::milliseconds latency{0};

    QCoro::Task<AppUpdateInfo> checkForUpdate(QString languageCode) override {
        ++checks;
        languages << languageCode;
        AppUpdateInfo answer = answers.at(std::min(answers.size() - 1, static_cast<size_t>(checks - 1)));
        if (latency.count() > 0) {
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(latency);
            co_await timer;
        }
        co_return answer;
    }
    bool openUpdate(const AppUpdateInfo&) override {
        ++openCalls;
        return opens;
    }
};

class FakePatchService : public PatchUpdateService {
public:
    FakePatchService() : PatchUpdateService(nullptr) {}
    PatchUpdateResult result = PatchUpdateResult::unavailable;
    std::vector<std::pair<bool, QString>> calls;
    QCoro::Task<PatchUpdateResult> checkAndDownload(bool enabled, QString track) override {
        calls.emplace_back(enabled, track);
        co_return result;
    }
};

AppUpdateInfo withStatus(AppUpdateStatus status) {
    AppUpdateInfo info;
    info.status = status;
    info.currentVersion = "2.0.2";
    info.currentBuildNumber = "17";
    return info;
}

AppUpdateInfo offered(const char* version, const char* build, bool mandatory = false) {
    AppUpdateInfo info = withStatus(AppUpdateStatus::available);
    info.latestVersion = QString(version);
    if (build) info.latestBuildNumber = QString(build);
    info.mandatory = mandatory;
    info.downloadUrl = "https://downloads.example/pos.msix";
    return info;
}

void settleGate() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

class AppUpdateGateUi : public ::testing::Test {
protected:
    void SetUp() override {
        WidgetLanguage::apply(&window, "en");
        window.resize(800, 600);
        gate = new AppUpdateGate(updates, patches, new QLabel("page"), &window);
        window.show(); // dialogs open on the window's overlay layer
        gate->setCloseApplication([this] { ++closeRequests; });
    }
    void TearDown() override {
        AppToast::dismissCurrent();
        settleGate();
    }

    AppDialog* openDialog(const char* name) const { return window.findChild<AppDialog*>(name); }

    // Runs one check, doing `act` with the dialog it opens (if any) once it is shown.
    void check(std::function<void()> act = {}) {
        if (act) QTimer::singleShot(0, act);
        await(gate->checkForUpdate());
        settleGate();
    }

    std::shared_ptr<FakeUpdateService> updates = std::make_shared<FakeUpdateService>();
    std::shared_ptr<FakePatchService> patches = std::make_shared<FakePatchService>();
    QWidget window;
    AppUpdateGate* gate = nullptr;
    int closeRequests = 0;
};
} // namespace

TEST_F(AppUpdateGateUi, SchedulesTheNextCheckByOutcome) {
    struct Case {
        AppUpdateStatus status;
        std::chrono::milliseconds next;
        bool patchStep;
        const char* why;
    };
    const Case cases[] = {
        {AppUpdateStatus::failed, 20s, false, "failed: again in 20 s, nothing shown"},
        {AppUpdateStatus::offline, 20s, false, "offline: again in 20 s"},
        {AppUpdateStatus::upToDate, 900s, true, "up to date: patch step, then 900 s"},
        {AppUpdateStatus::disabled, 900s, true, "disabled counts as not available"},
    };
    for (const Case& c : cases) {
        AppUpdateInfo info = withStatus(c.status);
        info.patchEnabled = true;
        info.patchTrack = "beta";
        updates->answers = {info};
        updates->checks = 0;
        patches->calls.clear();
        check();
        EXPECT_EQ(gate->nextCheckDelay(), c.next) << c.why;
        EXPECT_EQ(patches->calls.size(), c.patchStep ? 1u : 0u) << c.why;
        if (c.patchStep) {
            EXPECT_EQ(patches->calls[0], std::make_pair(true, QString("beta"))) << c.why;
        }
        EXPECT_EQ(openDialog("UpdateDialog"), nullptr) << c.why;
        EXPECT_EQ(AppToast::current(), nullptr) << c.why;
        EXPECT_FALSE(gate->isChecking()) << c.why;
    }
    EXPECT_EQ(updates->languages.last(), "en") << "the check asks in the screen's language";
}

TEST_F(AppUpdateGateUi, AnOptionalUpdateClosedWithLaterIsOfferedOncePerRelease) {
    updates->answers = {offered("2.0.3", "18")};
    bool shown = false;
    check([&] {
        AppDialog* dialog = openDialog("UpdateDialog");
        ASSERT_NE(dialog, nullptr);
        shown = dialog->isVisible();
        EXPECT_TRUE(gate->isDialogOpen());
        EXPECT_EQ(dialog->findChild<QLabel*>("UpdateSummary")->text(),
                  "Current version: 2.0.2+17\nLatest version: 2.0.3+18");
        dialog->findChild<QPushButton*>("UpdateLater")->click();
    });
    EXPECT_TRUE(shown);
    EXPECT_EQ(gate->dismissedRelease(), "2.0.3+18");
    EXPECT_EQ(gate->nextCheckDelay(), 900s);

    check(); // same release: no dialog
    EXPECT_EQ(updates->checks, 2) << "a check still runs";
    EXPECT_EQ(openDialog("UpdateDialog"), nullptr);
    EXPECT_EQ(gate->nextCheckDelay(), 900s);

    updates->answers = {offered("2.0.3", "19")};
    updates->checks = 0;
    bool offeredAgain = false;
    check([&] {
        AppDialog* dialog = openDialog("UpdateDialog");
        offeredAgain = dialog != nullptr;
        if (dialog) dialog->reject(); // closed from outside (Escape)
    });
    EXPECT_TRUE(offeredAgain) << "another build is offered again";
    EXPECT_EQ(gate->dismissedRelease(), "2.0.3+19");
}

TEST_F(AppUpdateGateUi, AMandatoryUpdateCannotBeDismissed) {
    updates->answers = {offered("2.1.0", "30", true)};
    QPointer<AppDialog> dialog;
    bool hasLater = true, openAfterEscape = false, openAfterUpdateNow = false;
    QString hint;
    check([&] {
        dialog = openDialog("UpdateDialog");
        ASSERT_TRUE(dialog);
        hasLater = dialog->findChild<QPushButton*>("UpdateLater") != nullptr;
        hint = dialog->findChild<QLabel*>("UpdateMandatoryHint")->text();
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(dialog, &escape);
        dialog->close();
        openAfterEscape = dialog->isVisible();
        dialog->findChild<QPushButton*>("UpdateNow")->click();
        openAfterUpdateNow = dialog->isVisible();
        // The user quits instead; the dialog goes with the window.
        delete dialog;
    });
    EXPECT_FALSE(hasLater);
    EXPECT_EQ(hint, "This update is required before continuing to use the POS.");
    EXPECT_TRUE(openAfterEscape);
    EXPECT_EQ(updates->openCalls, 1);
    EXPECT_TRUE(openAfterUpdateNow) << "a mandatory dialog stays after the link opened";
    EXPECT_EQ(gate->nextCheckDelay(), std::nullopt) << "no timer after a mandatory update";
    EXPECT_EQ(gate->dismissedRelease(), std::nullopt);
    EXPECT_FALSE(gate->isChecking());
}

TEST_F(AppUpdateGateUi, UpdateNowClosesAnOptionalDialogOnlyWhenTheLinkOpened) {
    updates->answers = {offered("2.0.3", "18")};
    updates->opens = false;
    QString toast;
    bool stayed = false;
    check([&] {
        AppDialog* dialog = openDialog("UpdateDialog");
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QPushButton*>("UpdateNow")->click();
        stayed = dialog->isVisible();
        toast = AppToast::current() ? AppToast::current()->message() : QString();
        EXPECT_TRUE(AppToast::current() && AppToast::current()->showsErrorIcon());
        updates->opens = true;
        dialog->findChild<QPushButton*>("UpdateNow")->click();
    });
    EXPECT_TRUE(stayed);
    EXPECT_EQ(toast, "Unable to open the update link.");
    EXPECT_EQ(updates->openCalls, 2);
    EXPECT_EQ(openDialog("UpdateDialog"), nullptr) << "closed after the link opened";
    EXPECT_EQ(gate->nextCheckDelay(), 900s);
}

TEST_F(AppUpdateGateUi, SummaryAndReleaseNotes) {
    struct Case {
        AppUpdateInfo info;
        const char* summary;
        const char* notes; // null: no notes shown
        const char* why;
    };
    AppUpdateInfo arabicOnly = offered("2.0.3", nullptr);
    arabicOnly.releaseNotesAr = "إصلاحات في الطباعة";
    AppUpdateInfo bothNotes = offered("2.0.4", "20");
    bothNotes.releaseNotesAr = "ملاحظات";
    bothNotes.releaseNotesEn = "Printing fixes";
    AppUpdateInfo noVersion = offered("", "21");
    noVersion.latestVersion.reset();
    const Case cases[] = {
        {arabicOnly, "Current version: 2.0.2+17\nLatest version: 2.0.3", "إصلاحات في الطباعة",
         "no build: the version alone; Arabic notes shown in English too"},
        {bothNotes, "Current version: 2.0.2+17\nLatest version: 2.0.4+20", "Printing fixes",
         "English notes first"},
        {noVersion, "Current version: 2.0.2+17\nLatest version: -", nullptr, "no latest version"},
    };
    for (const Case& c : cases) {
        updates->answers = {c.info};
        updates->checks = 0;
        QString summary, notes;
        check([&] {
            AppDialog* dialog = openDialog("UpdateDialog");
            ASSERT_NE(dialog, nullptr);
            summary = dialog->findChild<QLabel*>("UpdateSummary")->text();
            auto* notesLabel = dialog->findChild<QLabel*>("UpdateReleaseNotes");
            notes = notesLabel ? notesLabel->text() : QString();
            dialog->reject();
        });
        EXPECT_EQ(summary, QString::fromUtf8(c.summary)) << c.why;
        EXPECT_EQ(notes, c.notes ? QString::fromUtf8(c.notes) : QString()) << c.why;
    }
}

TEST_F(AppUpdateGateUi, ADownloadedPatchIsAnnouncedOrRequiresARestart) {
    AppUpdateInfo info = withStatus(AppUpdateStatus::upToDate);
    info.patchEnabled = true;
    updates->answers = {info};
    patches->result = PatchUpdateResult::readyToRestart;
    for (int round = 0; round < 2; ++round) {
        check();
        ASSERT_NE(AppToast::current(), nullptr) << "announced at every check until restarted";
        EXPECT_EQ(AppToast::current()->message(),
                  "The update was downloaded in the background and will apply the next time the app opens.");
        EXPECT_EQ(gate->nextCheckDelay(), 900s);
    }

    info.patchMandatory = true;
    updates->answers = {info};
    updates->checks = 0;
    bool stayed = false;
    check([&] {
        AppDialog* dialog = openDialog("RequiredPatchDialog");
        ASSERT_NE(dialog, nullptr);
        EXPECT_FALSE(dialog->isDismissible());
        dialog->reject();
        stayed = dialog->isVisible();
        dialog->findChild<QPushButton*>("CloseAndReopen")->click();
        delete dialog; // the program closes
    });
    EXPECT_TRUE(stayed);
    EXPECT_EQ(closeRequests, 1);
    EXPECT_EQ(gate->nextCheckDelay(), std::nullopt) << "no timer after the required-patch dialog";
}

TEST_F(AppUpdateGateUi, ChecksAfterTheFirstFrameAndOnEveryReturnToTheForeground) {
    updates->answers = {withStatus(AppUpdateStatus::offline)};
    window.show();
    EXPECT_EQ(updates->checks, 0) << "not before the first frame";
    settleGate();
    EXPECT_EQ(updates->checks, 1);
    EXPECT_EQ(gate->nextCheckDelay(), 20s);

    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive);
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    settleGate();
    EXPECT_EQ(updates->checks, 2) << "back in the foreground: at once";

    // A return during a running check only cancels the timer.
    updates->latency = 30ms;
    auto running = gate->checkForUpdate();
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive);
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    await(std::move(running));
    settleGate();
    EXPECT_EQ(updates->checks, 3) << "checks never overlap";
}

TEST_F(AppUpdateGateUi, AGateThatWentAwayDuringACheckDoesNothingMore) {
    updates->answers = {offered("2.0.3", "18")};
    updates->latency = 20ms;
    auto running = gate->checkForUpdate();
    delete gate;
    gate = nullptr;
    await(std::move(running));
    settleGate();
    EXPECT_EQ(window.findChild<AppDialog*>(), nullptr);
}

TEST_F(AppUpdateGateUi, ADialogGoesAwayWithItsGate) {
    updates->answers = {offered("2.0.3", "18")};
    QPointer<AppDialog> dialog;
    bool found = false;
    QTimer::singleShot(0, [&] {
        dialog = openDialog("UpdateDialog");
        found = !dialog.isNull();
        delete gate;
        gate = nullptr;
    });
    auto running = gate->checkForUpdate();
    await(std::move(running));
    settleGate();
    EXPECT_TRUE(found);
    EXPECT_TRUE(dialog.isNull()) << "no dialog outlives the gate that showed it";
}
