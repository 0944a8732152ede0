#pragma once

#include "features/staff/application/employee_list_filter.h"
#include "features/staff/models/employee.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <qcorotask.h>

class QBoxLayout;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace tpos {

class AppButton;
class AuthRepository;
class AuthSession;
class EmployeeController;
class EmployeeManagementTexts;
class EmployeeRemoteRepository;
class EmployeeSessionController;
class SyncService;

// What the staff page calls.
struct EmployeeManagementServices {
    std::shared_ptr<EmployeeController> employees;
    std::shared_ptr<EmployeeRemoteRepository> remote;
    std::shared_ptr<SyncService> sync;
    std::shared_ptr<AuthRepository> auth;
    std::shared_ptr<EmployeeSessionController> activeEmployee;
    std::shared_ptr<AuthSession> session;
};

// "/employees/manage": the store's employees as cards with their role, status and permissions,
// searched and filtered, added and changed in the employee editor, deleted, and the store account
// signed out. Deleting and signing out ask for the management account's password, as saving does.
class EmployeeManagementPage : public QWidget {
    Q_OBJECT
public:
    EmployeeManagementPage(EmployeeManagementServices services, bool openedFromSelection,
                           QWidget* parent = nullptr);

    // Card columns for the width available: 3 from 1060, 2 from 690, else 1.
    static int columnsFor(int width);
    // Header buttons stand beside the text from this width, under it below.
    static constexpr int headerRowFrom = 720;
    // Search box and filter chips share one row from this width.
    static constexpr int toolbarRowFrom = 660;
    // An error's text without the first "AppException: ", "StateError: ", "FormatException: " and
    // "Exception: ", in that order.
    static QString cleanError(QString text);
    // The role's label in the texts' language; any unknown role reads as a cashier.
    static QString roleLabel(const EmployeeManagementTexts& texts, const QString& role);
    // The short label of a permission on the cards.
    static QString shortPermissionLabel(const EmployeeManagementTexts& texts, EmployeeFlag flag);

    EmployeeFilter filter() const { return _filter; }
    QString searchText() const { return _search; }
    void setFilter(EmployeeFilter filter);
    bool openedFromSelection() const { return _fromSelection; }
    int columns() const { return _columns; }
    // The employees the grid shows now.
    const std::vector<Employee>& shownEmployees() const { return _shown; }

    // True while adding, editing, deleting or signing out runs; a second one is ignored meanwhile.
    bool isBusy() const { return _busy; }

    void openEditor(std::optional<Employee> employee = std::nullopt);
    void deleteEmployee(const Employee& employee);
    void logout();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<> runOpenEditor(std::optional<Employee> employee);
    QCoro::Task<> runDelete(Employee employee);
    QCoro::Task<> runLogout();
    void refreshFromServer();
    void followState();
    void rebuildGrid();
    void relayout();
    void updateCounts();
    void showError(const QString& text);
    void showSuccess(const QString& text);
    QWidget* buildHeader();
    QWidget* buildToolbar();
    QWidget* buildCard(const Employee& employee, QWidget* parent);
    // The card's edit and delete buttons.
    QHBoxLayout* buildCardActions(const EmployeeManagementTexts& texts, const Employee& employee,
                                  QWidget* card);
    QWidget* buildEmptyState(QWidget* parent);

    EmployeeManagementServices _s;
    bool _fromSelection;
    EmployeeFilter _filter = EmployeeFilter::all;
    QString _search;
    std::vector<Employee> _shown;
    int _columns = 0;
    bool _busy = false;

    QPushButton* _refresh = nullptr;
    QStackedWidget* _states = nullptr;
    QWidget* _loading = nullptr;
    QWidget* _errorHolder = nullptr;
    QWidget* _content = nullptr;
    QBoxLayout* _headerRow = nullptr;
    QBoxLayout* _headerButtons = nullptr;
    QBoxLayout* _toolbarRow = nullptr;
    QLabel* _total = nullptr;
    QLabel* _active = nullptr;
    QLabel* _inactive = nullptr;
    QLineEdit* _searchBox = nullptr;
    QList<QPushButton*> _chips;
    QWidget* _gridHost = nullptr;
    QGridLayout* _grid = nullptr;
    QList<QWidget*> _gridItems;
};

} // namespace tpos
