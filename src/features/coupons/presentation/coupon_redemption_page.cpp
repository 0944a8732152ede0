#include "features/coupons/presentation/coupon_redemption_page.h"

#include "core/errors/app_exception.h"
#include "core/utils/detached_task.h"
#include "features/coupons/data/coupon_service.h"
#include "features/pos/presentation/selling_texts.h"
#include "shared/ui/router/page_guard.h"
#include "shared/ui/theme/app_theme.h"
#include "shared/ui/widgets/app_button.h"
#include "shared/ui/widgets/app_error.h"
#include "shared/ui/widgets/app_icons.h"
#include "shared/ui/widgets/pos_scaffold.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace tpos {

namespace {

QFrame* couponCard(QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("CouponCard"));
    AppTheme::setSurface(card, AppTheme::Surface::panel);
    return card;
}

// What the page does, and that it needs the internet.
QFrame* couponIntro(const SellingTexts& texts, QWidget* column) {
    QFrame* intro = couponCard(column);
    auto* introLayout = new QVBoxLayout(intro);
    introLayout->setContentsMargins(20, 20, 20, 20);
    auto* icon = new QLabel(intro);
    icon->setPixmap(
        AppIcons::glyph(AppGlyph::ticket, AppTheme::color(AppTheme::Tone::primary)).pixmap(40, 40));
    introLayout->addWidget(icon);
    auto* title = new QLabel(texts.redeemCoupon(), intro);
    AppTheme::setTextRole(title, AppTheme::TextRole::headlineSmall);
    introLayout->addWidget(title);
    auto* hint = new QLabel(texts.redeemCouponHint(), intro);
    hint->setWordWrap(true);
    AppTheme::setTone(hint, AppTheme::Tone::secondary);
    introLayout->addWidget(hint);
    auto* online = new QLabel(texts.requiresInternet(), intro);
    online->setObjectName(QStringLiteral("OnlineOnlyBadge"));
    AppTheme::setSurface(online, AppTheme::Surface::primaryChip);
    AppTheme::setWeight(online, AppTheme::Weight::bold);
    auto* badgeRow = new QHBoxLayout;
    badgeRow->addWidget(online);
    badgeRow->addStretch(1);
    introLayout->addLayout(badgeRow);
    return intro;
}

} // namespace

CouponRedemptionPage::CouponRedemptionPage(Services services, QWidget* parent)
    : QWidget(parent), _s(std::move(services)) {
    setObjectName(QStringLiteral("CouponRedemptionPage"));
    const SellingTexts texts(parent);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* centre = new QWidget(scroll);
    auto* centreRow = new QHBoxLayout(centre);
    auto* column = new QWidget(centre);
    column->setMaximumWidth(620);
    centreRow->addStretch(1);
    centreRow->addWidget(column, 100);
    centreRow->addStretch(1);
    auto* layout = new QVBoxLayout(column);
    layout->setSpacing(16);
    layout->addWidget(couponIntro(texts, column));
    layout->addWidget(buildCodeForm(texts, column));
    _outcome = new QVBoxLayout;
    layout->addLayout(_outcome);
    layout->addStretch(1);
    scroll->setWidget(centre);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(new PosScaffold(scroll, nullptr, {}, this));
    QTimer::singleShot(0, _code, [field = QPointer<QLineEdit>(_code)] {
        if (field) field->setFocus();
    });
    refresh();
}

// The code field and the redeem button; Enter in the field redeems too.
QFrame* CouponRedemptionPage::buildCodeForm(const SellingTexts& texts, QWidget* column) {
    QFrame* form = couponCard(column);
    auto* formLayout = new QVBoxLayout(form);
    formLayout->setContentsMargins(20, 20, 20, 20);
    auto* label = new QLabel(texts.couponCode(), form);
    AppTheme::setWeight(label, AppTheme::Weight::bold);
    formLayout->addWidget(label);
    _code = new QLineEdit(form);
    _code->setObjectName(QStringLiteral("CouponCodeField"));
    _code->setPlaceholderText(texts.couponCodeHint());
    _code->setMinimumHeight(48);
    _code->setLayoutDirection(Qt::LeftToRight);
    _code->addAction(AppIcons::glyph(AppGlyph::document, AppTheme::color(AppTheme::Tone::muted)),
                     QLineEdit::LeadingPosition);
    AppTheme::setShape(_code, AppTheme::Shape::codeField);
    AppTheme::setTextRole(_code, AppTheme::TextRole::titleSmall, AppTheme::Weight::regular);
    connect(_code, &QLineEdit::textEdited, this, [this](const QString& text) {
        const int cursor = _code->cursorPosition();
        _code->setText(text.toUpper());
        _code->setCursorPosition(cursor);
    });
    auto start = [this] {
        const PageGuard guard(this);
        runDetached(QStringLiteral("coupon.redeem"), [this, guard]() -> QCoro::Task<> {
            if (guard) co_await redeem();
        });
    };
    connect(_code, &QLineEdit::returnPressed, this, start);
    formLayout->addWidget(_code);
    _redeem = new AppButton(texts.redeemCoupon(), start, AppButtonVariant::primary, AppButtonSize::large,
                            AppGlyph::check, true, form);
    _redeem->setObjectName(QStringLiteral("RedeemCouponButton"));
    formLayout->addWidget(_redeem);
    return form;
}

QAbstractButton* CouponRedemptionPage::redeemButton() const {
    return _redeem;
}

void CouponRedemptionPage::refresh() {
    const SellingTexts texts(this);
    _redeem->setEnabled(!_busy);
    _redeem->setBusy(_busy);
    _redeem->setText(_busy ? texts.redeemingCoupon() : texts.redeemCoupon());
    if (_outcomeWidget) _outcomeWidget->deleteLater();
    _outcomeWidget = nullptr;
    if (!_error.isEmpty()) {
        _outcomeWidget = new AppError(_error);
        _outcomeWidget->setObjectName(QStringLiteral("CouponError"));
    } else if (_result) {
        QFrame* card = couponCard(this);
        auto* column = new QVBoxLayout(card);
        column->setContentsMargins(20, 20, 20, 20);
        auto* icon = new QLabel(card);
        icon->setPixmap(
            AppIcons::glyph(AppGlyph::checkCircle, AppTheme::color(AppTheme::Tone::success)).pixmap(40, 40));
        column->addWidget(icon);
        auto* done = new QLabel(texts.couponRedeemed(), card);
        AppTheme::setTextRole(done, AppTheme::TextRole::title);
        column->addWidget(done);
        auto* code = new QLabel(_result->code, card);
        code->setObjectName(QStringLiteral("RedeemedCode"));
        code->setTextInteractionFlags(Qt::TextSelectableByMouse);
        AppTheme::setShape(code, AppTheme::Shape::codeText);
        AppTheme::setTextRole(code, AppTheme::TextRole::titleLarge, AppTheme::Weight::bold);
        column->addWidget(code);
        _outcomeWidget = card;
    }
    if (_outcomeWidget) _outcome->addWidget(_outcomeWidget);
}

QCoro::Task<> CouponRedemptionPage::redeem() {
    if (_busy) co_return;
    const PageGuard guard(this);
    if (QWidget* focused = focusWidget()) focused->clearFocus();
    _busy = true;
    _error.clear();
    _result.reset();
    refresh();
    const SellingTexts texts(this);
    const QString code = _code->text();
    std::shared_ptr<CouponService> coupons = _s.coupons;
    std::function<QCoro::Task<bool>()> isOnline = _s.isOnline;
    QString error;
    std::optional<CouponRedemptionResult> result;
    try {
        bool online = true;
        if (isOnline) online = co_await isOnline();
        if (!online) {
            throw AppException(texts.couponNeedsInternet(), AppExceptionType::offline, std::nullopt,
                               QStringLiteral("coupon_redemption_requires_online"));
        }
        result = co_await coupons->redeem(code);
    } catch (const AppException& failure) {
        error = errorDisplayText(failure, texts.languageCode());
    } catch (const std::exception& failure) {
        error = QString::fromUtf8(failure.what());
        error.replace(error.indexOf(QStringLiteral("Exception: ")) >= 0
                          ? error.indexOf(QStringLiteral("Exception: "))
                          : 0,
                      error.contains(QStringLiteral("Exception: ")) ? 11 : 0, QString());
    }
    if (!guard) co_return;
    if (result) {
        _code->clear();
        _result = result;
    }
    _error = error;
    _busy = false;
    refresh();
}

} // namespace tpos
