#pragma once

#include "features/payments/models/pos_payment_method.h"

#include <qcorotask.h>

#include <QWidget>
#include <memory>
#include <vector>

class QVBoxLayout;

namespace tpos {

class AppButton;
class PosBootstrapController;
class PosPaymentMethodRepository;

// "/payment-methods": the payment methods the register context offers (the three system methods
// when it offers no active one), and adding a method on the server, which needs a connection.
class PaymentMethodsPage : public QWidget {
    Q_OBJECT
public:
    struct Services {
        std::shared_ptr<PosBootstrapController> context;
        std::shared_ptr<PosPaymentMethodRepository> methods;
    };

    explicit PaymentMethodsPage(Services services, QWidget* parent = nullptr);

    // The active methods of the context, in its order; the system methods when none is active.
    static std::vector<PosPaymentMethod> shownMethods(const PosBootstrapController& context);

    bool isAdding() const { return _adding; }
    AppButton* addButton() const { return _add; }
    QCoro::Task<> add();

private:
    void rebuild();

    Services _s;
    QVBoxLayout* _rows = nullptr;
    AppButton* _add = nullptr;
    bool _adding = false;
};

} // namespace tpos
