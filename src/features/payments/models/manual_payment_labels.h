#pragma once

#include "core/localization/app_localizations.h"

#include <QString>

namespace tpos {

// The texts of the manual card/KNET fields of the payment dialog and the on-screen receipt:
// Arabic for an Arabic interface, English for any other.
class ManualPaymentLabels {
public:
    static QString invalidLast4(const AppLocalizations& texts);
    static QString last4(const AppLocalizations& texts);
    static QString note(const AppLocalizations& texts);
    static QString noteHint(const AppLocalizations& texts);
    static QString last4Receipt(const AppLocalizations& texts);
};

} // namespace tpos
