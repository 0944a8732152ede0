#pragma once

#include "features/cart/models/cart.h"

#include <QFrame>
#include <cstdint>
#include <functional>

class QHBoxLayout;
class QVBoxLayout;

namespace tpos {

class ElidedLabel;
class RestaurantTexts;

// How one cart line is shown: a part the kitchen already has and a part that is new since the
// last print and hold.
struct RestaurantCartPart {
    std::size_t line = 0;      // index into the cart's lines
    std::int64_t quantity = 0; // shown
    std::int64_t change = 0;   // negative for a reduction of a sent line
    bool showsChangeLabel = false;
    bool sent = false;
};

// A part of a line of the restaurant order, in one row of touch height: the name over the part's
// total and what the kitchen has of it, then minus / quantity / plus, notes, options and delete;
// the chosen options and the note follow in one short line each.
//
// Its name stands beside the buttons while it fits there in one line; a longer one takes the card's
// whole width above them (two lines at most, cut only past the second), so the buttons never take a
// name's end away. The room beside the buttons is that of the figures' column, which holds the total
// and the kitchen status either way; a name that stays there leaves a gap before the quantity
// control, so the two never read as one. The kitchen status stands beside the total while it fits
// there whole, else on its own line under it.
class RestaurantCartLineCard : public QFrame {
    Q_OBJECT
public:
    struct State {
        bool awaitingKitchen = false; // a sent part whose kitchen ticket waits in the print queue
        bool kitchenInDoubt = false;  // ... whose ticket may have printed only in part
        bool hasOptions = false;      // the product offers options: the options button shows
        bool loadingOptions = false;  // its options are being read: the button turns
    };
    // What the buttons do; each acts on the whole line (+ on a sent part raises the new part).
    struct Actions {
        std::function<void()> decrease;
        std::function<void()> increase;
        std::function<void()> editNote;
        std::function<void()> editOptions;
        std::function<void()> remove;
    };

    RestaurantCartLineCard(const CartItem& line, const RestaurantCartPart& part, const State& state,
                           const Actions& actions, const RestaurantTexts& texts, QWidget* parent);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The name, and under it the total, the kitchen status and the unit price.
    QVBoxLayout* nameAndFigures(const CartItem& line, const RestaurantCartPart& part, const State& state,
                                const RestaurantTexts& texts);
    QFrame* quantityStepper(const RestaurantCartPart& part, const Actions& actions);
    void addButtons(QHBoxLayout* row, const State& state, const Actions& actions,
                    const RestaurantTexts& texts);
    void addModifierChips(const CartItem& line, bool arabic);
    void addNote(const CartItem& line);

    void placeNameIn(int room);
    void placeStatusIn(int room);

    static constexpr int nameGap = 8;
    QVBoxLayout* _column = nullptr;
    ElidedLabel* _name = nullptr;
    QVBoxLayout* _beside = nullptr;
    bool _above = false;
    ElidedLabel* _status = nullptr;
    QWidget* _total = nullptr;
    QHBoxLayout* _figures = nullptr;
    bool _statusBelow = false;
};

} // namespace tpos
