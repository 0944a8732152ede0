#pragma once

#include <QString>

class QWidget;

namespace tpos {

// The texts of the staff page and the employee editor, from the translation table's screen section,
// in one language.
class EmployeeManagementTexts {
public:
    explicit EmployeeManagementTexts(QString languageCode) : _language(std::move(languageCode)) {}
    // The texts in the language of a widget's tree.
    static EmployeeManagementTexts of(const QWidget* context);

    bool isArabic() const;
    QString title() const { return text("staffPageTitle"); }
    QString refreshFromServer() const { return text("staffPageRefresh"); }
    QString teamTitle() const { return text("staffPageTeamTitle"); }
    QString teamLine() const { return text("staffPageTeamLine"); }
    QString countTotal() const { return text("staffPageCountTotal"); }
    QString active() const { return text("staffPageActive"); }
    QString inactive() const { return text("staffPageInactive"); }
    QString addEmployee() const { return text("staffPageAddEmployee"); }
    QString signOut() const { return text("staffPageSignOut"); }
    QString searchHint() const { return text("staffPageSearchHint"); }
    QString filterAll() const { return text("staffPageFilterAll"); }
    QString filterActive() const { return text("staffPageFilterActive"); }
    QString filterInactive() const { return text("staffPageFilterInactive"); }
    QString roleCashier() const { return text("staffRoleCashier"); }
    QString roleManager() const { return text("staffRoleManager"); }
    QString roleAdmin() const { return text("staffRoleAdmin"); }
    QString roleKitchen() const { return text("staffRoleKitchen"); }
    QString roleWaiter() const { return text("staffRoleWaiter"); }
    QString roleDelivery() const { return text("staffRoleDelivery"); }
    QString shortSell() const { return text("staffShortSell"); }
    QString shortOpenShift() const { return text("staffShortOpenShift"); }
    QString shortCloseShift() const { return text("staffShortCloseShift"); }
    QString shortVoidOrders() const { return text("staffShortVoidOrders"); }
    QString shortDiscounts() const { return text("staffShortDiscounts"); }
    QString shortRefunds() const { return text("staffShortRefunds"); }
    QString shortEditPrices() const { return text("staffShortEditPrices"); }
    QString shortReports() const { return text("staffShortReports"); }
    QString shortInventory() const { return text("staffShortInventory"); }
    QString shortEmployees() const { return text("staffShortEmployees"); }
    QString shortSettings() const { return text("staffShortSettings"); }
    QString permissions() const { return text("staffPagePermissions"); }
    QString noPermissions() const { return text("staffPageNoPermissions"); }
    QString edit() const { return text("staffPageEdit"); }
    QString deleteAction() const { return text("staffPageDelete"); }
    QString noMatchTitle() const { return text("staffPageNoMatchTitle"); }
    QString noMatchLine() const { return text("staffPageNoMatchLine"); }
    QString clearFilters() const { return text("staffPageClearFilters"); }
    QString emptyTitle() const { return text("staffPageEmptyTitle"); }
    QString emptyLine() const { return text("staffPageEmptyLine"); }
    QString addNeedsConnection() const { return text("staffPageAddNeedsConnection"); }
    QString employeeAdded() const { return text("staffPageEmployeeAdded"); }
    QString employeeSaved() const { return text("staffPageEmployeeSaved"); }
    QString deleteTitle() const { return text("staffPageDeleteTitle"); }
    QString deleteMessage(const QString& name) const {
        return text("staffPageDeleteMessage").replace(QStringLiteral("{name}"), name);
    }
    QString employeeDeleted() const { return text("staffPageEmployeeDeleted"); }
    QString syncLeftFailures(const QString& failed, const QString& conflicts) const {
        return text("staffPageSyncLeftFailures")
            .replace(QStringLiteral("{failed}"), failed)
            .replace(QStringLiteral("{conflicts}"), conflicts);
    }
    QString offlineWarning() const { return text("staffPageOfflineWarning"); }
    QString syncFailed(const QString& error) const {
        return text("staffPageSyncFailed").replace(QStringLiteral("{error}"), error);
    }
    QString unsyncedWarning(const QString& count) const {
        return text("staffPageUnsyncedWarning").replace(QStringLiteral("{count}"), count);
    }
    QString signOutTitle() const { return text("staffPageSignOutTitle"); }
    QString sessionWillEnd() const { return text("staffPageSessionWillEnd"); }
    QString signOutAnyway() const { return text("staffPageSignOutAnyway"); }
    QString confirmWithPassword() const { return text("staffPageConfirmWithPassword"); }
    QString passwordWrong() const { return text("staffPagePasswordWrong"); }
    QString passwordUncheckable() const { return text("staffPagePasswordUncheckable"); }
    QString editorAddTitle() const { return text("staffEditorAddTitle"); }
    QString editorEditTitle() const { return text("staffEditorEditTitle"); }
    QString editorSubtitle() const { return text("staffEditorSubtitle"); }
    QString editorClose() const { return text("staffEditorClose"); }
    QString detailsSection() const { return text("staffEditorDetailsSection"); }
    QString roleSection() const { return text("staffEditorRoleSection"); }
    QString confirmSection() const { return text("staffEditorConfirmSection"); }
    QString nameLabel() const { return text("staffEditorName"); }
    QString nameRequired() const { return text("staffEditorNameRequired"); }
    QString phoneLabel() const { return text("staffEditorPhone"); }
    QString phoneRequired() const { return text("staffEditorPhoneRequired"); }
    QString phoneDigits() const { return text("staffEditorPhoneDigits"); }
    QString emailLabel() const { return text("staffEditorEmail"); }
    QString pinLabelNew() const { return text("staffEditorPinNew"); }
    QString pinLabelEdit() const { return text("staffEditorPinEdit"); }
    QString pinKeepHelp() const { return text("staffEditorPinKeep"); }
    QString pinRequired() const { return text("staffEditorPinRequired"); }
    QString pinLength() const { return text("staffEditorPinLength"); }
    QString jobRole() const { return text("staffEditorJobRole"); }
    QString accountActive() const { return text("staffEditorAccountActive"); }
    QString collapse() const { return text("staffEditorCollapse"); }
    QString expand() const { return text("staffEditorExpand"); }
    QString permissionsCollapsed() const { return text("staffEditorCollapsed"); }
    QString switchSell() const { return text("staffSwitchSell"); }
    QString switchOpenShift() const { return text("staffSwitchOpenShift"); }
    QString switchCloseShift() const { return text("staffSwitchCloseShift"); }
    QString switchVoidOrders() const { return text("staffSwitchVoidOrders"); }
    QString switchDiscounts() const { return text("staffSwitchDiscounts"); }
    QString switchRefunds() const { return text("staffSwitchRefunds"); }
    QString switchEditPrices() const { return text("staffSwitchEditPrices"); }
    QString switchReports() const { return text("staffSwitchReports"); }
    QString switchInventory() const { return text("staffSwitchInventory"); }
    QString switchEmployees() const { return text("staffSwitchEmployees"); }
    QString switchSettings() const { return text("staffSwitchSettings"); }
    QString accountPassword() const { return text("staffEditorAccountPassword"); }
    QString accountPasswordRequired() const { return text("staffEditorAccountPasswordRequired"); }
    QString saveEmployee() const { return text("staffEditorSave"); }
    QString saving() const { return text("staffEditorSaving"); }

private:
    QString text(const char* key) const;

    QString _language;
};

} // namespace tpos
