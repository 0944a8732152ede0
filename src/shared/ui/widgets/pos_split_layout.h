#pragma once

#include "core/utils/state_notifier.h"
#include "features/cart/models/cart.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;
class QStackedLayout;

namespace tpos {

class OverlayPanel;

// The compact cart bar under the products on a narrow window: the item count, the total and a way
// to open the cart. Below 340 px a label column and an arrow button; from 340 px a cart icon with a
// count badge, the labels and a "View cart" button. The whole bar is tappable.
class PosMobileCartBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int wideFrom = 340;

    PosMobileCartBar(std::int64_t count, QString totalText, std::function<void()> onTap,
                     QWidget* parent = nullptr);

    void setCart(std::int64_t count, const QString& totalText);
    std::int64_t count() const { return _count; }
    QString totalText() const { return _totalText; }
    // The badge's text: none for 0, the number up to 99, "99+" from 100.
    static QString badgeText(std::int64_t count);
    // Whether the wide form (icon, badge, "View cart" button) is shown.
    bool isWideForm() const;
    QLabel* badge() const { return _badge; } // the count badge of the wide form

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshTexts();
    void placeBadge();

    std::int64_t _count;
    QString _totalText;
    std::function<void()> _onTap;
    QStackedLayout* _forms = nullptr;
    QWidget* _narrow = nullptr;
    QWidget* _wide = nullptr;
    QList<QLabel*> _cartLabels;
    QList<QLabel*> _totalLabels;
    QWidget* _icon = nullptr;
    QLabel* _badge = nullptr;
    QWidget* _viewButton = nullptr;
};

// The products beside the cart panel. From 700 px of offered width: a row centred and limited to
// `maxWidth` of the main area, a gap of 12 and the side panel `sideWidth` wide. Narrower: the main
// area above a gap of 8 and `PosMobileCartBar`, which opens the side panel in a bottom sheet (90 %
// of the window's height, 96 % below a window height of 650). Only the narrow form follows `cart`.
class PosSplitLayout : public QWidget {
    Q_OBJECT
public:
    static constexpr int breakpoint = 700;

    PosSplitLayout(QWidget* main, QWidget* side, int sideWidth, int maxWidth, const StateNotifier<Cart>* cart,
                   QWidget* parent = nullptr);
    // An open cart sheet outlives the layout's own part of its destruction (the overlay layer owns
    // it): its "finished" must not reach a layout that is already half gone.
    ~PosSplitLayout() override;

    bool isWide() const { return width() >= breakpoint; }
    QWidget* mainArea() const { return _main; }
    QWidget* sidePanel() const { return _side; }
    PosMobileCartBar* cartBar() const { return _bar; }
    // The open cart sheet, if any.
    OverlayPanel* cartSheet() const { return _sheet; }
    // The sheet's share of a window `windowHeight` high.
    static double sheetHeightFactor(int windowHeight) { return windowHeight >= 650 ? 0.9 : 0.96; }

    // Opens the side panel in the cart sheet (what the bar's tap does).
    void showMobileCart();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();
    void refreshBar();

    QPointer<QWidget> _main;
    QPointer<QWidget> _side;
    int _sideWidth;
    int _maxWidth;
    QPointer<const StateNotifier<Cart>> _cart;
    PosMobileCartBar* _bar = nullptr;
    QPointer<OverlayPanel> _sheet;
};

} // namespace tpos
