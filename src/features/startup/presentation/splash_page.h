#pragma once

#include "features/register/models/pos_bootstrap.h"

#include <QWidget>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <qcorotask.h>

class QVBoxLayout;

namespace tpos {

class AuthRepository;
class AuthSession;
class StartupPosValidation;

// The screen at "/splash", the first one the terminal shows. It restores the saved cart and shift,
// waits for the store account's session check, validates the register context (with the server
// when there is a connection) and opens the staff selection. No session leads to the sign-in page;
// a session that turns out unusable is signed out first; any other failure stays on screen with a
// retry. The screen decides where to go; the services decide everything else.
class SplashPage : public QWidget {
    Q_OBJECT
public:
    struct Services {
        std::shared_ptr<AuthSession> session;
        std::shared_ptr<AuthRepository> auth;
        std::shared_ptr<StartupPosValidation> validation;
        std::function<QCoro::Task<>()> restoreCart;
        std::function<QCoro::Task<>()> restoreShift;
    };

    explicit SplashPage(Services services, QWidget* parent = nullptr);

    // The text on screen: a progress message or the error shown.
    const QString& message() const { return _message; }

Q_SIGNALS:
    void messageChanged(const QString& message);

private:
    friend QCoro::Task<> runStartupValidation(SplashPage* page,
                                              std::shared_ptr<StartupPosValidation> validation, int run);
    friend QCoro::Task<> endUnusableSession(SplashPage* page, std::shared_ptr<AuthRepository> auth,
                                            std::shared_ptr<AuthSession> session);

    void restoreLocalState();
    // Redraws the page for the session check's current answer.
    void followSession();
    // Drops the running validation: its result no longer belongs to anything on screen.
    void leaveValidation();
    void startValidation();
    void validationFinished(int run, std::optional<PosBootstrap> context, std::exception_ptr failure);

    bool isArabic() const;
    // This page is what its router shows (a page being replaced is not).
    bool isShown() const;
    // Runs after the current event, only while the page is still shown.
    void afterFrame(std::function<void()> action);
    void showLoading(const QString& message = {});
    void showError(const QString& message, std::function<void()> retry);
    void replaceBody(QWidget* body, const QString& message);

    Services _s;
    QVBoxLayout* _body = nullptr;
    QString _message;
    bool _validationShown = false;
    int _run = 0; // the validation whose result the page waits for
    bool _loginQueued = false;
};

} // namespace tpos
