#pragma once

#include "shared/ui/widgets/screen_texts.h"

#include <exception>

namespace tpos {

// The texts of the staff page and the employee editor, from the translation table's screen section,
// in one language.
class EmployeeManagementTexts : public ScreenTexts {
public:
    using ScreenTexts::ScreenTexts;

    QString title() const { return screen("staffPageTitle"); }
    QString refreshFromServer() const { return screen("staffPageRefresh"); }
    QString teamTitle() const { return screen("staffPageTeamTitle"); }
    QString teamLine() const { return screen("staffPageTeamLine"); }
    QString countTotal() const { return screen("staffPageCountTotal"); }
    QString active() const { return screen("staffPageActive"); }
    QString inactive() const { return screen("staffPageInactive"); }
    QString addEmployee() const { return screen("staffPageAddEmployee"); }
    QString signOut() const { return screen("staffPageSignOut"); }
    QString searchHint() const { return screen("staffPageSearchHint"); }
    QString filterAll() const { return screen("staffPageFilterAll"); }
    QString filterActive() const { return screen("staffPageFilterActive"); }
    QString filterInactive() const { return screen("staffPageFilterInactive"); }
    QString roleCashier() const { return screen("staffRoleCashier"); }
    QString roleManager() const { return screen("staffRoleManager"); }
    QString roleAdmin() const { return screen("staffRoleAdmin"); }
    QString roleKitchen() const { return screen("staffRoleKitchen"); }
    QString roleWaiter() const { return screen("staffRoleWaiter"); }
    QString roleDelivery() const { return screen("staffRoleDelivery"); }
    QString shortSell() const { return screen("staffShortSell"); }
    QString shortOpenShift() const { return screen("staffShortOpenShift"); }
    QString shortCloseShift() const { return screen("staffShortCloseShift"); }
    QString shortVoidOrders() const { return screen("staffShortVoidOrders"); }
    QString shortDiscounts() const { return screen("staffShortDiscounts"); }
    QString shortRefunds() const { return screen("staffShortRefunds"); }
    QString shortEditPrices() const { return screen("staffShortEditPrices"); }
    QString shortReports() const { return screen("staffShortReports"); }
    QString shortInventory() const { return screen("staffShortInventory"); }
    QString shortEmployees() const { return screen("staffShortEmployees"); }
    QString shortSettings() const { return screen("staffShortSettings"); }
    QString permissions() const { return screen("staffPagePermissions"); }
    QString noPermissions() const { return screen("staffPageNoPermissions"); }
    QString edit() const { return screen("staffPageEdit"); }
    QString deleteAction() const { return screen("staffPageDelete"); }
    QString noMatchTitle() const { return screen("staffPageNoMatchTitle"); }
    QString noMatchLine() const { return screen("staffPageNoMatchLine"); }
    QString clearFilters() const { return screen("staffPageClearFilters"); }
    QString emptyTitle() const { return screen("staffPageEmptyTitle"); }
    QString emptyLine() const { return screen("staffPageEmptyLine"); }
    QString addNeedsConnection() const { return screen("staffPageAddNeedsConnection"); }
    QString employeeAdded() const { return screen("staffPageEmployeeAdded"); }
    QString employeeSaved() const { return screen("staffPageEmployeeSaved"); }
    QString deleteTitle() const { return screen("staffPageDeleteTitle"); }
    QString deleteMessage(const QString& name) const {
        return screen("staffPageDeleteMessage", "{name}", name);
    }
    QString employeeDeleted() const { return screen("staffPageEmployeeDeleted"); }
    QString syncLeftFailures(const QString& failed, const QString& conflicts) const {
        return screen("staffPageSyncLeftFailures")
            .replace(QStringLiteral("{failed}"), failed)
            .replace(QStringLiteral("{conflicts}"), conflicts);
    }
    QString offlineWarning() const { return screen("staffPageOfflineWarning"); }
    QString syncFailed(const QString& error) const { return screen("staffPageSyncFailed", "{error}", error); }
    QString unsyncedWarning(const QString& count) const {
        return screen("staffPageUnsyncedWarning", "{count}", count);
    }
    QString signOutTitle() const { return screen("staffPageSignOutTitle"); }
    QString sessionWillEnd() const { return screen("staffPageSessionWillEnd"); }
    QString signOutAnyway() const { return screen("staffPageSignOutAnyway"); }
    QString confirmWithPassword() const { return screen("staffPageConfirmWithPassword"); }
    QString passwordWrong() const { return screen("staffPagePasswordWrong"); }
    QString passwordUncheckable() const { return screen("staffPagePasswordUncheckable"); }
    QString serverUnreachable() const { return screen("staffPageServerUnreachable"); }
    // Why a change of staff on the server (save, delete) failed: a wrong account password in the
    // page's language, a server out of reach as such, any other refusal as the server words it.
    QString staffChangeFailure(const std::exception& error) const;
    // Why the account password's check failed: wrong, not checkable offline, or what the server or
    // the connection answered instead (a disabled account is not a wrong password).
    QString passwordCheckFailure(std::exception_ptr error) const;
    QString editorAddTitle() const { return screen("staffEditorAddTitle"); }
    QString editorEditTitle() const { return screen("staffEditorEditTitle"); }
    QString editorSubtitle() const { return screen("staffEditorSubtitle"); }
    QString editorClose() const { return screen("staffEditorClose"); }
    QString detailsSection() const { return screen("staffEditorDetailsSection"); }
    QString roleSection() const { return screen("staffEditorRoleSection"); }
    QString confirmSection() const { return screen("staffEditorConfirmSection"); }
    QString nameLabel() const { return screen("staffEditorName"); }
    QString nameRequired() const { return screen("staffEditorNameRequired"); }
    QString phoneLabel() const { return screen("staffEditorPhone"); }
    QString phoneRequired() const { return screen("staffEditorPhoneRequired"); }
    QString phoneDigits() const { return screen("staffEditorPhoneDigits"); }
    QString emailLabel() const { return screen("staffEditorEmail"); }
    QString pinLabelNew() const { return screen("staffEditorPinNew"); }
    QString pinLabelEdit() const { return screen("staffEditorPinEdit"); }
    QString pinKeepHelp() const { return screen("staffEditorPinKeep"); }
    QString pinRequired() const { return screen("staffEditorPinRequired"); }
    QString pinLength() const { return screen("staffEditorPinLength"); }
    QString jobRole() const { return screen("staffEditorJobRole"); }
    QString accountActive() const { return screen("staffEditorAccountActive"); }
    QString collapse() const { return screen("staffEditorCollapse"); }
    QString expand() const { return screen("staffEditorExpand"); }
    QString permissionsCollapsed() const { return screen("staffEditorCollapsed"); }
    QString switchSell() const { return screen("staffSwitchSell"); }
    QString switchOpenShift() const { return screen("staffSwitchOpenShift"); }
    QString switchCloseShift() const { return screen("staffSwitchCloseShift"); }
    QString switchVoidOrders() const { return screen("staffSwitchVoidOrders"); }
    QString switchDiscounts() const { return screen("staffSwitchDiscounts"); }
    QString switchRefunds() const { return screen("staffSwitchRefunds"); }
    QString switchEditPrices() const { return screen("staffSwitchEditPrices"); }
    QString switchReports() const { return screen("staffSwitchReports"); }
    QString switchInventory() const { return screen("staffSwitchInventory"); }
    QString switchEmployees() const { return screen("staffSwitchEmployees"); }
    QString switchSettings() const { return screen("staffSwitchSettings"); }
    QString accountPassword() const { return screen("staffEditorAccountPassword"); }
    QString accountPasswordRequired() const { return screen("staffEditorAccountPasswordRequired"); }
    QString saveEmployee() const { return screen("staffEditorSave"); }
    QString saving() const { return screen("staffEditorSaving"); }
};

} // namespace tpos
