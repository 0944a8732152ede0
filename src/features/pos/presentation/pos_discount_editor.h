#pragma once

#include "core/money/fils_money.h"
#include "features/cart/application/pos_discount.h"

#include <qcorotask.h>

#include <optional>

class QWidget;

namespace tpos {

class AppDialog;

// The discount the cashier gives the whole cart: first the kind (a percentage of the subtotal or a
// fixed amount), then the keypad. Completes with the discount in fils, or none when the cashier
// gives up or `context` goes away. The editor does not cap a fixed amount; the cart does.
QCoro::Task<std::optional<Fils>> showPosDiscountEditor(QWidget* context, Fils currentDiscountFils,
                                                       Fils subtotalFils);

// The open "Discount type" dialog over `context`'s window, or null.
AppDialog* openDiscountTypeDialog(const QWidget* context);

} // namespace tpos
