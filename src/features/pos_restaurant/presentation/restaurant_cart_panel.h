#pragma once

#include "features/cart/models/cart.h"
#include "features/pos_restaurant/presentation/restaurant_cart_line_card.h"

#include <QFrame>
#include <QPointer>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>
#include <qcorotask.h>
#include <vector>

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace tpos {

class CartController;
class PosBootstrapController;
class PrintRun;
class ProductModifierRepository;
class RestaurantTexts;

// The parts in display order: every sent part, then (when both kinds exist) the "+ NEW" divider,
// then every new part.
struct RestaurantCartParts {
    std::vector<RestaurantCartPart> sent;
    std::vector<RestaurantCartPart> added;
    bool divider() const { return !sent.empty() && !added.empty(); }
    static RestaurantCartParts of(const Cart& cart);
};

// The restaurant order panel: what the kitchen already has, a "+ NEW" divider, and what is new;
// each line with quantity, delete, options and note; the discount, the totals, "Complete order",
// "Print & hold" and clearing. Every change goes through the cart controller.
class RestaurantCartPanel : public QFrame {
    Q_OBJECT
public:
    struct Services {
        std::shared_ptr<CartController> cart;
        std::shared_ptr<PosBootstrapController> context; // the catalogue (which products have options)
        std::shared_ptr<ProductModifierRepository> modifiers;
        std::function<bool()> mayDiscount; // may the active employee give discounts
        // The print queue: a sent line whose kitchen ticket has not printed says so. Optional.
        std::shared_ptr<PrintRun> printRun;
    };
    RestaurantCartPanel(Services services, bool canSell, std::function<void()> onCheckout,
                        std::function<void()> onPrintAndHold, std::function<void()> onClear,
                        QWidget* parent = nullptr);

    void setCanSell(bool canSell);
    // A button's action: the modifier dialog, the note dialog, the discount editor.
    void editModifiers(const CartItem& line);
    void editNote(const CartItem& line);
    void editDiscount();

    // The first name of a line that is not blank, in the order of the language.
    static QString localizedItemName(const CartItem& line, bool arabic);

    QString headerText() const;
    QAbstractButton* clearButton() const { return _clear; }
    QAbstractButton* checkoutButton() const { return _checkout; }
    QAbstractButton* discountButton() const { return _discount; }
    QAbstractButton* printAndHoldButton() const { return _hold; }
    // The line cards and the divider now shown, top to bottom.
    QList<QFrame*> lineCards() const;
    QWidget* newItemsDivider() const;
    // The empty state's two lines, when it is shown.
    QStringList emptyText() const;
    // Row label -> value of the totals now shown.
    QList<QPair<QString, QString>> totalRows() const;
    const std::optional<QString>& loadingOptionsLine() const { return _loadingOptions; }
    // The line keys of this order whose kitchen ticket waits in the print queue, as last read.
    const QSet<QString>& linesAwaitingKitchen() const { return _awaitingKitchen; }
    // ... and those whose ticket may have printed only in part (its printer stopped taking it).
    const QSet<QString>& linesInDoubt() const { return _kitchenInDoubt; }
    // Whether the print queue is being read for them.
    bool readingKitchenPaper() const { return _readingKitchen; }

private:
    void rebuild();
    void showEmptyOrder(const RestaurantTexts& texts, bool removed);
    void showLines(const Cart& cart, const RestaurantTexts& texts);
    QWidget* newItemsDividerFor(const RestaurantTexts& texts);
    // The totals, "Complete order", the discount and "Print & hold"; none while the order is empty
    // and the kitchen has nothing to learn.
    void rebuildFooter(const Cart& cart, const RestaurantTexts& texts, bool changesWait);
    void addTotals(const Cart& cart, const RestaurantTexts& texts);
    QAbstractButton* completeOrderButton(const Cart& cart, const RestaurantTexts& texts);
    void addDiscountAndHold(const RestaurantTexts& texts, bool hasLines);
    // Reads again which lines' tickets wait in the print queue, and which may have printed only in
    // part; rebuilds when that changed.
    QCoro::Task<> readKitchenPaper();
    QFrame* lineCard(const CartItem& line, const RestaurantCartPart& part, const RestaurantTexts& texts);
    bool lineHasOptions(const CartItem& line) const;

    Services _s;
    bool _canSell;
    std::function<void()> _onCheckout;
    std::function<void()> _onPrintAndHold;
    std::function<void()> _onClear;
    std::optional<QString> _loadingOptions;
    bool _editing = false;
    QSet<QString> _awaitingKitchen;
    QSet<QString> _kitchenInDoubt;
    bool _readingKitchen = false;
    bool _readKitchenAgain = false;

    QLabel* _header = nullptr;
    QAbstractButton* _clear = nullptr;
    QWidget* _linesHost = nullptr;
    QVBoxLayout* _lines = nullptr;
    QWidget* _footer = nullptr;
    QVBoxLayout* _footerLayout = nullptr;
    QAbstractButton* _checkout = nullptr;
    QAbstractButton* _discount = nullptr;
    QAbstractButton* _hold = nullptr;
};

} // namespace tpos
