#pragma once

#include "features/auth/application/login_controller.h"
#include "features/auth/presentation/login_texts.h"

#include <QLocale>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <qcorotask.h>

class QAction;
class QLabel;
class QLayout;
class QLineEdit;
class QScrollArea;
class QSpacerItem;
class QVBoxLayout;

namespace tpos {

class AppButton;
class ConnectivityMonitor;

// The screen at "/login": the store account signs the terminal in with its Kuwaiti phone number and
// password, and the terminal is prepared before anyone picks an employee. Laid out in the screen's
// language (Arabic right to left by default); the phone and password fields always read left to
// right.
class LoginPage : public QWidget {
    Q_OBJECT
public:
    // Without `connectivity` the page does not say whether the terminal is offline; without
    // `changeLanguage` it offers no language switch.
    explicit LoginPage(std::shared_ptr<LoginController> controller, QWidget* parent = nullptr,
                       std::shared_ptr<ConnectivityMonitor> connectivity = nullptr,
                       std::function<void(const QLocale&)> changeLanguage = {});

    // Validates the form and, when it passes, signs in; does nothing while a sign-in runs.
    void submit();

    bool isLoading() const { return _loading; }
    const std::optional<QString>& errorText() const { return _error; }
    const std::optional<QString>& progressText() const { return _progress; }

private:
    // Runs one sign-in for a page that may be closed while it waits.
    friend QCoro::Task<> runLoginPageSignIn(LoginPage* page, std::shared_ptr<LoginController> controller,
                                            QString password, QString phoneDigits, LoginTexts texts);

    bool isArabic() const;
    QWidget* buildCard();
    // Below this height (a 1024x600 or 1280x720 screen) the card draws tighter: a smaller logo,
    // narrower margins and gaps, so that it and its button fit without scrolling.
    static constexpr int compactBelowHeight = 760;
    void applyDensity(int height);
    QLineEdit* buildPhoneField(QWidget* parent);
    QLineEdit* buildPasswordField(QWidget* parent);

    void onPhoneEdited(const QString& text);
    void showConnection(bool connected);
    void togglePasswordVisibility();
    void setLoading(bool loading);
    void setError(std::optional<QString> text);
    void setProgress(std::optional<QString> text);
    // The sign-in button stays where the finger that tapped it is: the card's foot keeps its place
    // and the card grows upwards by the refusal and the busy row above the button.
    void keepButtonInPlace();
    // The end of a sign-in, when the page is still shown.
    void signInSucceeded();
    void signInFailed(std::exception_ptr failure);

    std::shared_ptr<LoginController> _controller;
    std::shared_ptr<ConnectivityMonitor> _connectivity;
    bool _loading = false;
    bool _passwordHidden = true;
    std::optional<QString> _error;
    std::optional<QString> _progress;

    QLineEdit* _phone = nullptr;
    QLineEdit* _password = nullptr;
    QAction* _visibility = nullptr;
    QWidget* _errorSlot = nullptr;
    QLabel* _offlineNotice = nullptr;
    QWidget* _progressRow = nullptr;
    QLabel* _progressLabel = nullptr;
    AppButton* _submit = nullptr;
    QWidget* _logo = nullptr;
    QVBoxLayout* _canvasLayout = nullptr;
    QVBoxLayout* _cardLayout = nullptr;
    QWidget* _card = nullptr;
    QLayout* _topRow = nullptr;
    QSpacerItem* _aboveCard = nullptr;
    QSpacerItem* _underCard = nullptr;
    QScrollArea* _scroll = nullptr;
    std::optional<bool> _compact;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace tpos
