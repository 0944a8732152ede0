#pragma once

#include "features/staff/application/employee_editor_form.h"
#include "shared/ui/widgets/overlay_host.h"

#include <QAbstractButton>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QStackedWidget;

namespace tpos {

class AppButton;
class EmployeeController;

// A sliding on/off switch, 52 x 30 inside a 44 px high touch area; it mirrors in right to left.
class StaffToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit StaffToggleSwitch(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The employee editor, a tall sheet from the bottom of the window: details, role and account
// status, the eleven permissions and the management account password that every save carries.
// Answers true after a save, false from its close button and "Cancel", nothing when dismissed.
class EmployeeEditorSheet : public BottomSheet {
    Q_OBJECT
public:
    EmployeeEditorSheet(std::optional<Employee> employee, std::shared_ptr<EmployeeController> employees,
                        QWidget* context);

    // The details stand two per row from this width of their section.
    static constexpr int twoPerRowFrom = 620;

    const EmployeeEditorForm& form() const { return _form; }
    bool isSaving() const { return _saving; }
    bool permissionsExpanded() const { return _expanded; }
    // Checks the fields and, when they pass and no save is running, saves.
    void save();
    void chooseRole(const QString& role);
    void togglePermissions();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildDetails(QWidget* parent);
    QWidget* buildRole(QWidget* parent);
    QWidget* buildPermissions(QWidget* parent);
    QWidget* buildConfirm(QWidget* parent);
    void showProblems(const EmployeeEditorForm::Problems& problems);
    void setSaving(bool saving);
    void syncSwitches();
    void placeDetails();

    EmployeeEditorForm _form;
    std::shared_ptr<EmployeeController> _employees;
    bool _saving = false;
    bool _expanded = true;
    bool _twoPerRow = false;

    QWidget* _details = nullptr;
    QList<QWidget*> _detailFields;
    QLabel* _nameError = nullptr;
    QLabel* _phoneError = nullptr;
    QLabel* _pinError = nullptr;
    QLabel* _passwordError = nullptr;
    QWidget* _roles = nullptr;
    StaffToggleSwitch* _active = nullptr;
    QLabel* _activeMark = nullptr;
    QList<StaffToggleSwitch*> _switches;
    QStackedWidget* _permissionViews = nullptr;
    QAbstractButton* _collapse = nullptr;
    QAbstractButton* _close = nullptr;
    QAbstractButton* _cancel = nullptr;
    AppButton* _save = nullptr;
};

} // namespace tpos
