#pragma once

#include <QFrame>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace tpos {

class CartController;
struct Cart;
struct CartItem;

// One cart line: the name over the unit price, minus / quantity / plus, the line total and a delete
// button. Shared by the retail cart panel and the cart page.
class CartItemTile : public QFrame {
    Q_OBJECT
public:
    CartItemTile(const QString& title, const QString& quantity, const QString& subtitle,
                 const QString& lineTotal, std::function<void()> increase, std::function<void()> decrease,
                 std::function<void()> remove, QWidget* parent = nullptr);
    QString title() const;
    QString quantity() const;
    QString subtitle() const;
    QString lineTotal() const;
    QAbstractButton* increaseButton() const { return _increase; }
    QAbstractButton* decreaseButton() const { return _decrease; }
    QAbstractButton* removeButton() const { return _remove; }

private:
    QLabel* _title = nullptr;
    QLabel* _subtitle = nullptr;
    QLabel* _quantity = nullptr;
    QLabel* _total = nullptr;
    QAbstractButton* _increase = nullptr;
    QAbstractButton* _decrease = nullptr;
    QAbstractButton* _remove = nullptr;
};

// The tiles and empty state a cart list shows now (the ones being replaced are left out).
QList<CartItemTile*> currentCartTiles(const QWidget* host);
bool showsCartEmptyState(const QWidget* host);
// Empties a cart list; its widgets are hidden, marked retired and deleted later.
void retireCartList(QLayout* list);

// The discount chosen in the editor, or, when the cart refuses it (the employee at the terminal may
// not give discounts), a toast that says so.
void applyChosenDiscount(QWidget* panel, CartController& cart, std::int64_t discountFils);

// Subtotal, the discount when there is one (shown without a sign), tax, a divider and the total.
class CartTotals : public QWidget {
    Q_OBJECT
public:
    CartTotals(const QString& subtotal, const QString& tax, const QString& total,
               const std::optional<QString>& discount, QWidget* parent = nullptr);
    // The totals of a cart, the discount row only when there is a discount.
    static CartTotals* of(const Cart& cart, QWidget* parent);
    // The value shown beside a label, or none when that row is not shown.
    std::optional<QString> valueOf(const QString& label) const;
};

// "Cart is empty" with a cart icon.
class CartEmptyState : public QWidget {
    Q_OBJECT
public:
    explicit CartEmptyState(QWidget* parent = nullptr);
};

// The cart beside the product grid: its lines with quantity controls, the totals, the discount
// button (for an employee who may give discounts) and the pay button (when selling is allowed).
class RetailCartPanel : public QFrame {
    Q_OBJECT
public:
    struct Services {
        std::shared_ptr<CartController> cart;
        // Whether the active employee may give discounts.
        std::function<bool()> mayDiscount;
    };
    RetailCartPanel(Services services, bool canSell, std::function<void()> pay, QWidget* parent = nullptr);

    void setCanSell(bool canSell);
    // Opens the discount editor and applies its answer (what the discount button does).
    void editDiscount();

    QList<CartItemTile*> tiles() const;
    bool showsEmptyState() const;
    CartTotals* totals() const { return _totals; }
    QAbstractButton* discountButton() const { return _discount; }
    QAbstractButton* payButton() const { return _pay; }

    // The tile texts of a line in the panel's language: name, quantity, unit price, line total.
    static QString lineTitle(const CartItem& line, bool arabic);
    static QString lineTotalText(const CartItem& line, const QString& languageCode);

private:
    void rebuild();
    void refreshButtons();

    Services _s;
    bool _canSell;
    std::function<void()> _payAction;
    QVBoxLayout* _lines = nullptr;
    QWidget* _linesHost = nullptr;
    QVBoxLayout* _totalsSlot = nullptr;
    CartTotals* _totals = nullptr;
    QAbstractButton* _discount = nullptr;
    QAbstractButton* _pay = nullptr;
    bool _editingDiscount = false;
};

} // namespace tpos
