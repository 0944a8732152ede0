#pragma once

#include "shared/ui/widgets/app_dialog.h"

#include <qcorotask.h>

#include <QString>
#include <memory>
#include <optional>

class QAbstractButton;
class QLabel;
class QLineEdit;

namespace tpos {

// The two names of a new payment method, trimmed.
struct NewPaymentMethodNames {
    QString nameAr;
    QString nameEn;
};

// Asks the Arabic and the English name of a new payment method; none when cancelled.
QCoro::Task<std::optional<NewPaymentMethodNames>> showAddPosPaymentMethodDialog(QWidget* context);

// Both names are required: an empty one shows "Required" under its field and nothing is returned.
class AddPosPaymentMethodDialog : public AppDialog {
    Q_OBJECT
public:
    explicit AddPosPaymentMethodDialog(QWidget* context);

    QLineEdit* arabicField() const { return _arabic; }
    QLineEdit* englishField() const { return _english; }
    QString arabicError() const;
    QString englishError() const;
    QAbstractButton* addButton() const { return _add; }
    QAbstractButton* cancelButton() const { return _cancel; }
    void submit();

    std::shared_ptr<std::optional<NewPaymentMethodNames>> resultHolder() const { return _result; }

private:
    QLineEdit* _arabic = nullptr;
    QLineEdit* _english = nullptr;
    QLabel* _arabicError = nullptr;
    QLabel* _englishError = nullptr;
    QAbstractButton* _add = nullptr;
    QAbstractButton* _cancel = nullptr;
    std::shared_ptr<std::optional<NewPaymentMethodNames>> _result =
        std::make_shared<std::optional<NewPaymentMethodNames>>();
};

} // namespace tpos
