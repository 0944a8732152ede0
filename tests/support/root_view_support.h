#pragma once

#include "core/api/api_client.h"
#include "core/storage/app_storage.h"
#include "core/update/app_update_service.h"
#include "core/update/patch_update_service.h"
#include "core/utils/provider_container.h"
#include "shared/ui/theme/app_theme.h"
#include "test_backoffice.h"

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// Lets queued calls and deferred deletions run.
inline void settleUi() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Waits until two frames of `window` in a row are the same: fades, layouts and deferred work that
// were still under way have ended. False when the picture still moves after `timeoutMs`.
inline bool waitForAStillFrame(QWidget* window, int timeoutMs = 15000) {
    QImage last;
    return QTest::qWaitFor(
        [&] {
            settleUi();
            const QImage now = window->grab().toImage();
            const bool still = now == last;
            last = now;
            return still;
        },
        timeoutMs);
}

// The root view's update check, switched off for widget tests.
inline void disableUpdateChecks(tpos::ProviderContainer& container) {
    using namespace tpos;
    container.overrideWith(appUpdateServiceProvider,
                           std::make_shared<AppUpdateService>(AppUpdateService::defaultCollaborators("")));
    container.overrideWith(patchUpdateServiceProvider,
                           std::make_shared<PatchUpdateService>(std::make_shared<UnavailablePatchUpdater>()));
}

// The root view's back-office client as the program makes it, but pointed at a test back-office on
// 127.0.0.1: a widget test never looks up the production server (the loopback guard fails a test
// that tries). Call it before anything reads the client.
inline void pointAtBackoffice(tpos::ProviderContainer& container, const TestBackoffice& backoffice) {
    using namespace tpos;
    ApiClient::Options options;
    options.baseUrl = backoffice.baseUrl();
    auto client = std::make_shared<ApiClient>(options);
    std::shared_ptr<AppStorage> storage = container.read(appStorageProvider);
    client->setTokenReader([storage]() { return storage->getSecureString(QStringLiteral("auth_token")); });
    container.overrideWith(apiClientProvider, client);
}

// Where the Screenshots tests write: TPOS_SCREENSHOT_DIR (docs/ when run by hand), otherwise a
// temporary folder, so that every run still draws and saves the pictures.
inline QString screenshotFolder() {
    const QString chosen = qEnvironmentVariable("TPOS_SCREENSHOT_DIR");
    if (!chosen.isEmpty()) return chosen;
    static const QTemporaryDir scratch;
    return scratch.path();
}

// The application's theme and typeface for the screenshots, taken off again afterwards so the
// other widget tests keep Qt's plain look.
class ScopedAppTheme {
public:
    ScopedAppTheme() : _font(QApplication::font()), _palette(QApplication::palette()) {
        tpos::AppTheme::apply(*qobject_cast<QApplication*>(QCoreApplication::instance()));
    }
    ~ScopedAppTheme() {
        qobject_cast<QApplication*>(QCoreApplication::instance())->setStyleSheet({});
        QApplication::setFont(_font);
        QApplication::setPalette(_palette);
    }
    ScopedAppTheme(const ScopedAppTheme&) = delete;
    ScopedAppTheme& operator=(const ScopedAppTheme&) = delete;

private:
    QFont _font;
    QPalette _palette;
};

// What the person sees: the window, and a dialog that is a window of its own centred over it on
// the dimmed page (a dialog on the window's overlay layer is in the window's own picture already).
inline QPixmap grabWithDialog(QWidget* window, QWidget* dialog) {
    QPixmap shot = window->grab();
    if (!dialog || !dialog->isWindow()) return shot;
    QPainter painter(&shot);
    painter.fillRect(shot.rect(), QColor(0, 0, 0, 138));
    const QPixmap card = dialog->grab();
    painter.drawPixmap((shot.width() - card.width()) / 2, (shot.height() - card.height()) / 2, card);
    return shot;
}
