#include "features/auth/presentation/login_page.h"

#include "core/localization/app_localizations.h"
#include "core/localization/ui_language.h"
#include "core/utils/detached_task.h"
#include "features/auth/application/friendly_pos_login_error.h"
#include "features/auth/application/login_form.h"
#include "features/auth/presentation/login_texts.h"
#include "shared/ui/router/page_guard.h"
#include "shared/ui/router/route_paths.h"
#include "shared/ui/router/router_view.h"
#include "shared/ui/theme/app_theme.h"
#include "shared/ui/widgets/app_button.h"
#include "shared/ui/widgets/app_icons.h"
#include "shared/ui/widgets/app_language_switcher.h"
#include "shared/ui/widgets/app_logo.h"
#include "shared/ui/widgets/app_spinner.h"
#include "shared/ui/widgets/widget_language.h"

#include "core/sync/connectivity_monitor.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>

namespace tpos {

namespace {

constexpr int cardMaxWidth = 440;

QString progressText(LoginProgress step, const LoginTexts& texts) {
    switch (step) {
    case LoginProgress::preparingData: return texts.verifiedPreparingPosData();
    case LoginProgress::openingLocalData: return texts.serverUnavailableOpeningLocalData();
    }
    return {};
}

// Phone numbers keep their reading order inside Arabic sentences ("+965" and not "965+").
QString withPhoneIslands(QString text) {
    static const QString prefix = QStringLiteral("+965");
    return text.replace(prefix, QChar(0x2066) + prefix + QChar(0x2069));
}

// The theme's error mark: a red circle with an exclamation mark.
QPixmap errorMark(int size, qreal ratio) {
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppTheme::color(AppTheme::Tone::error));
    painter.drawEllipse(QRectF(0, 0, size, size));
    painter.setPen(QPen(Qt::white, size / 9.0, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(size / 2.0, size * 0.26), QPointF(size / 2.0, size * 0.58));
    painter.drawPoint(QPointF(size / 2.0, size * 0.74));
    return pixmap;
}

// The sign-in arrow points into the door in the reading direction: mirrored for right to left.
QIcon signInIcon(bool rightToLeft) {
    const QIcon icon = AppIcons::signIn(AppTheme::color(AppTheme::Tone::onPrimary));
    if (!rightToLeft) return icon;
    QIcon mirrored;
    for (const int size : {16, 20, 24, 32, 48}) {
        mirrored.addPixmap(icon.pixmap(size, size).transformed(QTransform().scale(-1, 1)));
    }
    return mirrored;
}

QLabel* fieldLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    AppTheme::setWeight(label, AppTheme::Weight::bold);
    return label;
}

} // namespace

// The sign-in and the terminal's preparation go on when the page is closed meanwhile; the page is
// touched only while it still exists.
QCoro::Task<> runLoginPageSignIn(LoginPage* page, std::shared_ptr<LoginController> controller,
                                 QString password, QString phoneDigits, LoginTexts texts) {
    const PageGuard guard(page);
    std::function<void(LoginProgress)> progress = [page, guard, texts](LoginProgress step) {
        if (guard) page->setProgress(progressText(step, texts));
    };
    std::exception_ptr failure;
    try {
        auto signingIn = controller->signIn(std::move(password), std::move(phoneDigits), std::move(progress));
        co_await std::move(signingIn);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!guard) co_return;
    if (failure) {
        page->signInFailed(failure);
    } else {
        page->signInSucceeded();
    }
}

LoginPage::LoginPage(std::shared_ptr<LoginController> controller, QWidget* parent,
                     std::shared_ptr<ConnectivityMonitor> connectivity,
                     std::function<void(const QLocale&)> changeLanguage)
    : QWidget(parent), _controller(std::move(controller)), _connectivity(std::move(connectivity)) {
    setObjectName(QStringLiteral("LoginPage"));
    AppTheme::setSurface(this, AppTheme::Surface::page);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    AppTheme::setSurface(scroll, AppTheme::Surface::transparent);
    auto* canvas = new QWidget(scroll);
    auto* canvasLayout = new QVBoxLayout(canvas);
    canvasLayout->setContentsMargins(24, 16, 24, 24);
    _canvasLayout = canvasLayout;
    if (changeLanguage) {
        // The language switch sits at the top, at the end of the reading direction.
        auto* top = new QHBoxLayout;
        top->addStretch(1);
        auto* switcher =
            new AppLanguageSwitcher(QLocale(isArabic() ? QStringLiteral("ar") : QStringLiteral("en")),
                                    std::move(changeLanguage), canvas);
        switcher->setObjectName(QStringLiteral("LoginLanguageSwitcher"));
        top->addWidget(switcher);
        canvasLayout->addLayout(top);
        _topRow = top;
    }
    // The card takes the width it may have, up to its maximum, and stays centred.
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    _card = buildCard();
    row->addWidget(_card, 100);
    row->addStretch(1);
    // Centred in the free room, with room kept above or under it so that its foot, and the sign-in
    // button, stay where they are when a refusal comes or goes (keepButtonInPlace).
    canvasLayout->addStretch(1);
    _aboveCard = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    canvasLayout->addSpacerItem(_aboveCard);
    canvasLayout->addLayout(row);
    _underCard = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    canvasLayout->addSpacerItem(_underCard);
    canvasLayout->addStretch(1);
    _scroll = scroll;
    // A new width wraps the refusal anew; a new height gives other free room.
    _card->installEventFilter(this);
    scroll->viewport()->installEventFilter(this);
    scroll->setWidget(canvas);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

    if (_connectivity) {
        connect(_connectivity.get(), &ConnectivityMonitor::connectionChanged, this,
                &LoginPage::showConnection);
        showConnection(_connectivity->hasConnection());
    }
    // The page takes its window's height once shown; until then the window's tells.
    applyDensity(window() != this ? window()->height() : height());
}

void LoginPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyDensity(event->size().height());
    keepButtonInPlace();
}

bool LoginPage::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == _card || watched == _scroll->viewport()) && event->type() == QEvent::Resize)
        keepButtonInPlace();
    return QWidget::eventFilter(watched, event);
}

void LoginPage::keepButtonInPlace() {
    if (!_underCard || !_scroll) return;
    // What the refusal and the busy row add to the card now, and the card without them (its layout
    // forgets the heights it kept from before a part came or went).
    const QMargins margins = _cardLayout->contentsMargins();
    const int width = _card->width() - margins.left() - margins.right();
    int grown = 0;
    for (QWidget* part : {_errorSlot, _progressRow}) {
        if (part->isHidden()) continue;
        grown += (part->hasHeightForWidth() ? part->heightForWidth(width) : part->sizeHint().height()) +
                 _cardLayout->spacing();
    }
    _cardLayout->invalidate();
    const int card = _cardLayout->totalHeightForWidth(_card->width()) - grown;
    // The free room around the card without them.
    const QMargins page = _canvasLayout->contentsMargins();
    int fixed = page.top() + page.bottom();
    if (_topRow) fixed += _topRow->sizeHint().height() + _canvasLayout->spacing();
    const int free = std::max(0, _scroll->viewport()->height() - fixed - card);
    // Centred, the card's foot stays put for a refusal of two lines as long as twice its height fits
    // in the free room (half of it comes from above the card, half from under it). Where it does not,
    // room is kept above the card for the rest: the card stands that much lower.
    const int refusal = 2 * _password->fontMetrics().lineSpacing() + 16 + _cardLayout->spacing();
    const int kept = std::clamp(2 * refusal - free, 0, free);
    // Kept room above the card that the parts shown now do not fill; or, beyond it, as much again
    // under the card: either way the free room above the card shrinks by what the card grew.
    const int above = std::max(0, kept - grown);
    const int under = std::max(0, grown - kept);
    if (_aboveCard->sizeHint().height() == above && _underCard->sizeHint().height() == under) return;
    _aboveCard->changeSize(0, above, QSizePolicy::Minimum, QSizePolicy::Fixed);
    _underCard->changeSize(0, under, QSizePolicy::Minimum, QSizePolicy::Fixed);
    _canvasLayout->invalidate();
}

void LoginPage::applyDensity(int height) {
    const bool compact = height < compactBelowHeight;
    if (_compact == compact) return;
    _compact = compact;
    _canvasLayout->setContentsMargins(24, compact ? 8 : 16, 24, compact ? 8 : 24);
    _cardLayout->setContentsMargins(compact ? 22 : 28, compact ? 18 : 28, compact ? 22 : 28,
                                    compact ? 18 : 28);
    _cardLayout->setSpacing(compact ? 6 : 10);
    _logo->setFixedSize(compact ? QSize(112, 56) : QSize(180, 92));
}

void LoginPage::showConnection(bool connected) {
    _offlineNotice->setVisible(!connected);
}

bool LoginPage::isArabic() const {
    return WidgetLanguage::of(this).trimmed().toLower() == QLatin1String(UiLanguage::arabic);
}

QWidget* LoginPage::buildCard() {
    const AppLocalizations texts = WidgetLanguage::texts(this);
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("LoginCard"));
    card->setProperty("card", true);
    card->setMaximumWidth(cardMaxWidth);
    card->setMinimumWidth(300);
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    AppTheme::setShadow(card, AppTheme::Shadow::card);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(28, 28, 28, 28);
    layout->setSpacing(10);

    _cardLayout = layout;
    _logo = new AppLogo(180, 92, card);
    layout->addWidget(_logo, 0, Qt::AlignHCenter);
    layout->addSpacing(4);
    auto* title = new QLabel(texts.appTitle(), card);
    title->setObjectName(QStringLiteral("LoginTitle"));
    title->setAlignment(Qt::AlignCenter);
    AppTheme::setTextRole(title, AppTheme::TextRole::headline);
    layout->addWidget(title);
    auto* subtitle = new QLabel(LoginTexts(this).subtitle(), card);
    subtitle->setObjectName(QStringLiteral("LoginSubtitle"));
    subtitle->setProperty("role", "secondary");
    subtitle->setAlignment(Qt::AlignCenter);
    subtitle->setWordWrap(true);
    layout->addWidget(subtitle);
    _offlineNotice = new QLabel(LoginTexts(this).offlineNotice(), card);
    _offlineNotice->setObjectName(QStringLiteral("LoginOfflineNotice"));
    _offlineNotice->setWordWrap(true);
    _offlineNotice->setAlignment(Qt::AlignCenter);
    AppTheme::setSurface(_offlineNotice, AppTheme::Surface::warningNotice);
    AppTheme::setTone(_offlineNotice, AppTheme::Tone::onWarningContainer);
    AppTheme::setWeight(_offlineNotice, AppTheme::Weight::bold);
    _offlineNotice->hide();
    layout->addWidget(_offlineNotice);
    layout->addSpacing(8);

    layout->addWidget(fieldLabel(texts.phone(), card));
    _phone = buildPhoneField(card);
    layout->addWidget(_phone);
    layout->addSpacing(6);
    layout->addWidget(fieldLabel(LoginTexts(this).storeAccountPassword(), card));
    _password = buildPasswordField(card);
    layout->addWidget(_password);

    _errorSlot = new QWidget(card);
    _errorSlot->setObjectName(QStringLiteral("LoginErrorSlot"));
    auto* errorLayout = new QVBoxLayout(_errorSlot);
    errorLayout->setContentsMargins(0, 0, 0, 0);
    _errorSlot->hide();
    layout->addWidget(_errorSlot);

    _progressRow = new QWidget(card);
    _progressRow->setObjectName(QStringLiteral("LoginProgress"));
    auto* progressLayout = new QHBoxLayout(_progressRow);
    progressLayout->setContentsMargins(0, 4, 0, 4);
    progressLayout->setSpacing(10);
    progressLayout->addWidget(new AppSpinner(16, {}, _progressRow));
    _progressLabel = new QLabel(_progressRow);
    _progressLabel->setObjectName(QStringLiteral("LoginProgressText"));
    _progressLabel->setWordWrap(true);
    progressLayout->addWidget(_progressLabel, 1);
    _progressRow->hide();
    layout->addWidget(_progressRow);

    layout->addSpacing(8);
    _submit = new AppButton(
        texts.login(), [this] { submit(); }, AppButtonVariant::primary, AppButtonSize::medium, card);
    _submit->setObjectName(QStringLiteral("LoginSubmit"));
    _submit->setLeadingIcon(signInIcon(isRightToLeft()));
    layout->addWidget(_submit);
    return card;
}

QLineEdit* LoginPage::buildPhoneField(QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(QStringLiteral("LoginPhoneField"));
    // A phone number reads left to right in either language.
    field->setLayoutDirection(Qt::LeftToRight);
    field->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    field->setPlaceholderText(QStringLiteral("50000000"));
    field->setInputMethodHints(Qt::ImhDialableCharactersOnly | Qt::ImhNoPredictiveText);

    // The fixed prefix sits inside the field, before the typed digits.
    auto* prefixLayout = new QHBoxLayout(field);
    prefixLayout->setContentsMargins(14, 0, 0, 0);
    prefixLayout->setSpacing(6);
    auto* icon = new QLabel(field);
    icon->setPixmap(AppIcons::phone(AppTheme::color(AppTheme::Tone::secondary))
                        .pixmap(QSize(18, 18), devicePixelRatioF()));
    auto* code = new QLabel(QStringLiteral("+965"), field);
    code->setObjectName(QStringLiteral("LoginPhonePrefix"));
    AppTheme::setWeight(code, AppTheme::Weight::bold);
    prefixLayout->addWidget(icon);
    prefixLayout->addWidget(code);
    prefixLayout->addStretch(1);
    const int prefixWidth = 18 + 6 + code->fontMetrics().horizontalAdvance(code->text()) + 10;
    field->setTextMargins(prefixWidth, 0, 0, 0);

    connect(field, &QLineEdit::textChanged, this, &LoginPage::onPhoneEdited);
    connect(field, &QLineEdit::returnPressed, this, [this] { _password->setFocus(); });
    return field;
}

QLineEdit* LoginPage::buildPasswordField(QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(QStringLiteral("LoginPasswordField"));
    field->setLayoutDirection(Qt::LeftToRight);
    field->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    field->setEchoMode(QLineEdit::Password);
    field->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    field->addAction(AppIcons::lock(AppTheme::color(AppTheme::Tone::secondary)), QLineEdit::LeadingPosition);
    _visibility = field->addAction(AppIcons::eye(AppTheme::color(AppTheme::Tone::secondary)),
                                   QLineEdit::TrailingPosition);
    _visibility->setObjectName(QStringLiteral("LoginPasswordToggle"));
    _visibility->setToolTip(LoginTexts(this).showPassword());
    connect(_visibility, &QAction::triggered, this, &LoginPage::togglePasswordVisibility);
    connect(field, &QLineEdit::textChanged, this, [this] { setError(std::nullopt); });
    connect(field, &QLineEdit::returnPressed, this, &LoginPage::submit);
    return field;
}

void LoginPage::onPhoneEdited(const QString& text) {
    const QString kept = LoginForm::localPhoneDigits(text);
    if (kept != text) {
        // Setting the kept text edits the field again; that second pass changes nothing.
        _phone->setText(kept);
        _phone->setCursorPosition(static_cast<int>(kept.size()));
        return;
    }
    _phone->setCursorPosition(static_cast<int>(kept.size()));
    setError(std::nullopt);
}

void LoginPage::togglePasswordVisibility() {
    if (_loading) return;
    _passwordHidden = !_passwordHidden;
    _password->setEchoMode(_passwordHidden ? QLineEdit::Password : QLineEdit::Normal);
    const QColor color = AppTheme::color(AppTheme::Tone::secondary);
    _visibility->setIcon(_passwordHidden ? AppIcons::eye(color) : AppIcons::eyeOff(color));
    const LoginTexts texts(this);
    _visibility->setToolTip(_passwordHidden ? texts.showPassword() : texts.hidePassword());
}

void LoginPage::submit() {
    if (_loading) return;
    const bool arabic = isArabic();
    if (const std::optional<QString> invalid =
            LoginForm::validate(_phone->text(), _password->text(), arabic)) {
        setError(*invalid);
        setProgress(std::nullopt);
        return;
    }
    const LoginTexts texts(this);
    setLoading(true);
    setError(std::nullopt);
    setProgress(texts.checkingAccountAndStore());

    const std::shared_ptr<LoginController> controller = _controller;
    const QString password = _password->text();
    const QString digits = LoginForm::localPhoneDigits(_phone->text());
    runDetached(QStringLiteral("auth.login.sign_in"), [this, controller, password, digits, texts]() {
        return runLoginPageSignIn(this, controller, password, digits, texts);
    });
}

void LoginPage::signInSucceeded() {
    if (RouterView* router = RouterView::of(this)) router->go(RoutePaths::employeeSelection);
    // The router deletes this page later; until then it shows its last progress text.
    setLoading(false);
}

void LoginPage::signInFailed(std::exception_ptr failure) {
    setError(friendlyPosLoginError(failure, isArabic()));
    setProgress(std::nullopt);
    setLoading(false);
}

void LoginPage::setLoading(bool loading) {
    _loading = loading;
    _phone->setEnabled(!loading);
    _password->setEnabled(!loading);
    _visibility->setEnabled(!loading);
    const AppLocalizations texts = WidgetLanguage::texts(this);
    _submit->setText(loading ? texts.loading() : texts.login());
    _submit->setBusy(loading);
}

void LoginPage::setError(std::optional<QString> text) {
    if (text == _error) return;
    _error = std::move(text);
    QLayout* layout = _errorSlot->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (_error) {
        // Compact, inside the card: a long message wraps instead of pushing the button out of view.
        auto* block = new QFrame(_errorSlot);
        block->setObjectName(QStringLiteral("LoginError"));
        AppTheme::setSurface(block, AppTheme::Surface::errorNotice);
        auto* row = new QHBoxLayout(block);
        row->setContentsMargins(10, 8, 10, 8);
        row->setSpacing(10);
        auto* mark = new QLabel(block);
        mark->setPixmap(errorMark(20, devicePixelRatioF()));
        mark->setFixedSize(20, 20);
        row->addWidget(mark, 0, Qt::AlignTop);
        auto* text = new QLabel(withPhoneIslands(*_error), block);
        text->setObjectName(QStringLiteral("AppErrorMessage"));
        text->setWordWrap(true);
        AppTheme::setTone(text, AppTheme::Tone::onErrorContainer);
        AppTheme::setWeight(text, AppTheme::Weight::semibold);
        row->addWidget(text, 1);
        layout->addWidget(block);
    }
    _errorSlot->setVisible(_error.has_value());
    keepButtonInPlace();
}

void LoginPage::setProgress(std::optional<QString> text) {
    _progress = std::move(text);
    _progressLabel->setText(_progress.value_or(QString()));
    _progressRow->setVisible(_progress.has_value());
    keepButtonInPlace();
}

} // namespace tpos
