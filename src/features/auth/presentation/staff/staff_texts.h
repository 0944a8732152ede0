#pragma once

#include "shared/ui/widgets/screen_texts.h"

namespace tpos {

// The texts of the staff pages (employee selection, the PIN sheet, the reset on switching
// employees), from the table's "Staff" block. The employee words the shared table already holds
// (who is using the device, incorrect PIN...) stay AppLocalizations'.
class StaffTexts : public ScreenTexts {
public:
    using ScreenTexts::ScreenTexts;

    QString enterFourDigitPinPrompt() const { return screen("staffEnterPinPrompt"); }
    // "1 employee", "3 employees", in each language's number forms.
    QString employeeCount(int count) const {
        return counted(count, {"staffEmployeeCountOne", "staffEmployeeCountTwo", "staffEmployeeCountFew",
                               "staffEmployeeCount"});
    }
    QString finalSignOutTitle() const { return screen("staffFinalSignOutTitle"); }
    QString signOut() const { return screen("staffSignOut"); }
    QString sessionWillEnd() const { return screen("staffSessionWillEnd"); }
    QString unsyncedWarning(int count) const {
        return screen("staffUnsyncedWarning", "{count}", QString::number(count));
    }
    QString fullSyncDone() const { return screen("staffFullSyncDone"); }
    QString openShiftTitle() const { return screen("staffOpenShiftTitle"); }
    QString openShiftStaysOpen(const QString& name) const {
        return screen("staffOpenShiftStaysOpen", "{name}", name);
    }
    QString currentEmployee() const { return screen("staffCurrentEmployee"); }
    QString continueSwitching() const { return screen("staffContinueSwitching"); }
};

} // namespace tpos
