#pragma once

#include "features/coupons/models/coupon_redemption_result.h"

#include <qcorotask.h>

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QFrame;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace tpos {

class AppButton;
class CouponService;
class SellingTexts;

// "/coupons/redeem": redeems a customer's coupon code on the server (online only). Not linked to
// the cart: a redeemed coupon changes no sale on this terminal.
class CouponRedemptionPage : public QWidget {
    Q_OBJECT
public:
    struct Services {
        std::shared_ptr<CouponService> coupons;
        std::function<QCoro::Task<bool>()> isOnline;
    };
    explicit CouponRedemptionPage(Services services, QWidget* parent = nullptr);

    QLineEdit* codeField() const { return _code; }
    QAbstractButton* redeemButton() const;
    bool isBusy() const { return _busy; }
    QString errorText() const { return _error; }
    const std::optional<CouponRedemptionResult>& result() const { return _result; }
    QCoro::Task<> redeem();

private:
    QFrame* buildCodeForm(const SellingTexts& texts, QWidget* column);
    void refresh();

    Services _s;
    bool _busy = false;
    QString _error;
    std::optional<CouponRedemptionResult> _result;
    QLineEdit* _code = nullptr;
    AppButton* _redeem = nullptr;
    QVBoxLayout* _outcome = nullptr;
    QWidget* _outcomeWidget = nullptr;
};

} // namespace tpos
