#pragma once

#include "features/register/models/pos_bootstrap.h"

#include <QString>
#include <QStringList>

namespace tpos {

// Whether a register context names a store, a device and a register: the terminal may sell only
// when all three are present. The screens show the codes' texts.
struct PosContextValidation {
    bool hasStore = false;
    bool hasDevice = false;
    bool hasRegister = false;

    static PosContextValidation of(const PosBootstrap& record);

    bool isValid() const { return hasStore && hasDevice && hasRegister; }
    // "missing_store_context", "missing_device_context", "missing_register_context", in that order.
    QStringList errors() const;
    // The first failing check's text, or the ready text.
    // The row of the translation table that words the message.
    const char* textKey() const;
    QString englishMessage() const;
    QString arabicMessage() const;

    friend bool operator==(const PosContextValidation&, const PosContextValidation&) = default;
};

inline PosContextValidation contextValidation(const PosBootstrap& record) {
    return PosContextValidation::of(record);
}

} // namespace tpos
