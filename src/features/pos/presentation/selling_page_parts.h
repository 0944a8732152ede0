#pragma once

#include "core/utils/utc_time.h"
#include "features/invoices/presentation/payment_dialog.h"
#include "features/staff/models/employee.h"
#include "features/staff/models/employee_permission.h"
#include "shared/ui/widgets/app_icons.h"

#include <qcorotask.h>

#include <QColor>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QKeyEvent;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace tpos {

class BottomSheet;
class CartController;
struct HeldCart;
class OnlineOrdersController;
class PosBootstrapController;
class PosReceiptActions;
class PosInvoiceController;
class PosInvoiceLocalRepository;
class ShiftStatusController;

// Pieces both selling screens (retail and restaurant) build with: the category chips, the rows and
// frame of their list sheets, and the refund list of recent receipts.
namespace SellingPageParts {

// A category's chip colour from its colour key (orange when it has none).
QColor categoryChipColor(const QString& categoryId);
// A category chip: filled with its colour when selected, a light tint of it otherwise.
QPushButton* categoryChip(const QString& label, QColor color, bool selected, QWidget* parent);
// Local time as year-month-day hours:minutes, as a cashier reads it.
QString heldTime(UtcTime time);
// A held cart's title in a language: the number its paper carries when it has one, else what it
// holds ("Water", "Coffee +2").
QString heldCartTitle(const HeldCart& held, const QString& languageCode);
// One row of a list sheet: an icon, a title over a subtitle, an amount at the end (its properties
// "rowTitle" and "rowSubtitle" hold the two texts).
QPushButton* sheetRow(AppGlyph glyph, const QString& title, const QString& subtitle, const QString& amount,
                      QWidget* parent);
// A bottom sheet with a title over a scrolling column of rows, returned in `rows`.
BottomSheet* listSheet(QWidget* context, const QString& objectName, const QString& title, QVBoxLayout** rows);
// F8: the recent refundable receipts; the one chosen and confirmed is refunded in full.
QCoro::Task<> showRefundEntry(QWidget* context, std::shared_ptr<PosInvoiceLocalRepository> records,
                              std::shared_ptr<PosInvoiceController> invoices);

// The whole screen while the register context loads or failed to load (a retry reloads it from
// `context`, logged as `what`); none once it has data, when the page builds its selling screen.
QWidget* contextStateScreen(std::shared_ptr<PosBootstrapController> context, const QString& loadingText,
                            const QString& what, QWidget* parent);

// F4 and the pay buttons: the payment dialog for the current cart (its register context read from
// `context`); after a sale, "/receipt" through `navigate` when the register has no customer
// printer to print the receipt on.
QCoro::Task<> payCurrentCart(QWidget* page, PaymentDialog::Services services,
                             std::shared_ptr<PosBootstrapController> context,
                             std::shared_ptr<CartController> cart,
                             std::shared_ptr<PosReceiptActions> receipts,
                             std::function<void(const QString&)> navigate);

// Whether the register may sell now: one that requires a shift needs an open one.
// The server's answer that no product has the scanned code (404 "product_not_found").
bool isProductNotFound(const std::exception& error);

bool canSell(const PosBootstrapController& context, const ShiftStatusController& shift);
// Whether a website order is selected (null: there are none on this screen).
bool websiteOrderSelected(const OnlineOrdersController* onlineOrders);
// Whether the active employee holds `permission` (none active: no).
bool mayDo(const std::function<std::optional<Employee>()>& activeEmployee, EmployeePermission permission);
// The pages of the header's navigation that the active employee may open: each as the record of its
// route lets them in (`RouteTable::letsIn` of the router that shows `page`), as the side navigation
// and the dashboard offer theirs. A page that no router shows offers none of them.
struct SellingNavigation {
    bool shift = false;
    bool invoices = false;
    bool sync = false;
    bool settings = false;
};
SellingNavigation navigationOffered(const QWidget* page,
                                    const std::function<std::optional<Employee>()>& activeEmployee,
                                    const std::shared_ptr<ShiftStatusController>& shift);
// Goes to `location` through `navigate`, or, without it, through the router that shows `page`.
void navigate(QWidget* page, const std::function<void(const QString&)>& navigate, const QString& location);
// F4, F6 and F8 without modifiers run `f4`, `f6` and `f8`, unless a dialog or sheet has the screen.
// True when the key was one of them (it is then taken).
bool handleFunctionKeys(QWidget* page, QKeyEvent* event, const std::function<void()>& f4,
                        const std::function<void()>& f6, const std::function<void()>& f8);
// The held carts, newest first, in a list sheet; the id of the one chosen, none when the sheet was
// closed or the page has gone. `titleOf` names a held cart in a language (`heldCartTitle` when
// empty).
using HeldCartTitle = std::function<QString(const HeldCart& held, const QString& languageCode)>;
QCoro::Task<std::optional<QString>> chooseHeldCart(QWidget* page, std::shared_ptr<CartController> cart,
                                                   HeldCartTitle titleOf = {});

} // namespace SellingPageParts
} // namespace tpos
