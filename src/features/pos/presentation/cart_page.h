#pragma once

#include "features/invoices/presentation/payment_dialog.h"

#include <qcorotask.h>

#include <QWidget>
#include <functional>
#include <memory>

class QAbstractButton;
class QVBoxLayout;

namespace tpos {

class CartController;
class CartItemTile;
class CartTotals;

// "/cart" (also "/payment"): the cart as a plain page, its quantities, and the way to payment.
// After a completed sale it moves on to "/receipt".
class CartPage : public QWidget {
    Q_OBJECT
public:
    struct Services {
        std::shared_ptr<CartController> cart;
        PaymentDialog::Services payment;
        std::function<void(const QString&)> navigate; // by default through the router
    };
    explicit CartPage(Services services, QWidget* parent = nullptr);

    QList<CartItemTile*> tiles() const;
    bool showsEmptyState() const;
    CartTotals* totals() const { return _totals; }
    QAbstractButton* payButton() const { return _pay; }
    QCoro::Task<> openPayment();

private:
    void rebuild();

    Services _s;
    QWidget* _lines = nullptr;
    QVBoxLayout* _linesLayout = nullptr;
    QVBoxLayout* _totalsSlot = nullptr;
    CartTotals* _totals = nullptr;
    QAbstractButton* _pay = nullptr;
    bool _paying = false;
};

} // namespace tpos
