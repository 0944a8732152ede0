#pragma once

#include "core/utils/json.h"

#include <QString>
#include <stdexcept>

namespace tpos {

// A refused payment entry; the payment dialog shows the text for the code and lets the cashier
// correct the entry.
class PaymentValidationException : public std::runtime_error {
public:
    explicit PaymentValidationException(QString code)
        : std::runtime_error(toStdString(QStringLiteral("payment refused: ") + code)),
          _code(std::move(code)) {}

    const QString& code() const { return _code; }

private:
    QString _code;
};

} // namespace tpos
