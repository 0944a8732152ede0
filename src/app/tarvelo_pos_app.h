#pragma once

#include "core/utils/provider_container.h"

#include <QPointer>
#include <QWidget>
#include <qcorotask.h>

namespace tpos {

class AppUpdateGate;
class PrintProblemAnnouncer;
class RouterView;

// The root view: everything the window shows lives inside it. It hosts the router's pages inside
// the one update gate and follows the language state: the whole window is laid out right-to-left
// for Arabic and left-to-right for English, toasts and dialogs included, and the back-office
// client asks for answers in the same language.
class TarveloPosApp : public QWidget {
    Q_OBJECT
public:
    // Starts at "/" (which leads to "/splash") in the current language of `localeStateProvider`.
    explicit TarveloPosApp(ProviderContainer& container, QWidget* parent = nullptr);

    // The window's title in a language ("تارفيلو POS", "Tarvelo POS"); the root view keeps its
    // window's title in the current language.
    static QString title(const QString& languageCode);
    // The container of the root view that shows `widget`; null outside one. Pages built by the
    // route table find their services here.
    static ProviderContainer* containerOf(const QWidget* widget);
    ProviderContainer& container() { return _container; }
    RouterView* router() const { return _router; }
    AppUpdateGate* updateGate() const { return _gate; }
    const QString& languageCode() const { return _languageCode; }
    // 401 answers for the token in use whose sign-out check has not ended yet (with or without a
    // sign-out): zero once every such answer has been dealt with.
    int unauthorizedChecksUnderWay() const { return _unauthorizedChecks; }

private:
    // A 401 answered for the token in use now signs the store account out once and shows "/login".
    void installUnauthorizedHandler();
    void signOutIfCurrent(const QString& authorization);
    static QCoro::Task<> signOutAfterUnauthorized(QPointer<TarveloPosApp> root, ProviderContainer* container,
                                                  QString authorization);

    // The sales start-up finished after a stop, each told once on the window.
    void tellSalesFinishedAtStart(PrintProblemAnnouncer* announcer);

    // Applies a language; the page on screen is built again in it.
    void setLanguageCode(const QString& languageCode);
    void applyLanguage();

    ProviderContainer& _container;
    RouterView* _router = nullptr;
    AppUpdateGate* _gate = nullptr;
    QString _languageCode;
    int _unauthorizedChecks = 0;
};

} // namespace tpos
