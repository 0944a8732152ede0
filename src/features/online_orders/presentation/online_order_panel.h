#pragma once

#include "features/online_orders/models/online_order.h"

#include <QFrame>
#include <memory>

class QAbstractButton;
class QLabel;

namespace tpos {

class OnlineOrderTexts;
class OnlineOrdersController;

// A website order in place of the cart panel: read-only details, items and total, and the two
// decisions, accept and reject (after a confirmation), carried out by the online orders controller.
class OnlineOrderPanel : public QFrame {
    Q_OBJECT
public:
    OnlineOrderPanel(OnlineOrder order, std::shared_ptr<OnlineOrdersController> orders,
                     QWidget* parent = nullptr);

    const OnlineOrder& order() const { return _order; }
    QAbstractButton* acceptButton() const { return _accept; }
    QAbstractButton* rejectButton() const { return _reject; }
    QLabel* numberLabel() const { return _number; }
    // Every text the panel shows, in reading order (for checks).
    QStringList shownTexts() const;

    void accept();
    void reject();

    // 12500 fils in KWD -> "12.500 KWD" in English, "12.500 د.ك" in Arabic; another currency by its code.
    static QString money(Fils fils, const QString& currency, const QString& languageCode);

private:
    QWidget* buildHead(const OnlineOrderTexts& texts);
    QWidget* buildBody(const OnlineOrderTexts& texts);
    QFrame* itemCard(const OnlineOrderTexts& texts, const OnlineOrderItem& item, QWidget* body);
    QWidget* buildFoot(const OnlineOrderTexts& texts);
    void refreshProcessing();

    OnlineOrder _order;
    std::shared_ptr<OnlineOrdersController> _orders;
    QAbstractButton* _accept = nullptr;
    QAbstractButton* _reject = nullptr;
    QLabel* _number = nullptr;
};

} // namespace tpos
