#pragma once

#include "features/shift/models/shift_state.h"
#include "features/staff/models/employee.h"
#include "shared/ui/widgets/overlay_host.h"

#include <QFrame>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace tpos {

class AppButton;
class AppLocalizations;
class AuthRepository;
class AuthSession;
class EmployeeController;
class EmployeeRemoteRepository;
class EmployeeSessionController;
class NoticeBoard;
class PosBootstrapController;
class ShiftStatusController;

// What the staff entry screens call.
struct EmployeeSelectionServices {
    std::shared_ptr<EmployeeSessionController> activeEmployee;
    std::shared_ptr<EmployeeController> employees;
    std::shared_ptr<EmployeeRemoteRepository> pins;
    std::shared_ptr<ShiftStatusController> shift;
    std::shared_ptr<PosBootstrapController> context;
    std::shared_ptr<AuthRepository> auth;
    std::shared_ptr<AuthSession> session;
};

// True exactly when an employee is active and a shift is open: switching then leaves that shift
// open under the next employee, which the person is asked about first.
bool requiresOpenShiftSwitchConfirmation(bool employeeActive, const ShiftState& shift);

// The four-digit PIN pad: digits and a backspace key that never take the focus.
class PinPad : public QWidget {
    Q_OBJECT
public:
    // `low`: shorter keys and gaps, for a window too low for the full pad under the PIN boxes.
    PinPad(std::function<void(QChar)> digit, std::function<void()> backspace, QWidget* parent = nullptr,
           bool low = false);
    void setKeysEnabled(bool enabled);
};

// The sheet that asks the tapped employee's PIN and makes them the active employee: a bottom
// sheet on the overlay layer, awaited by the page that opens it. It answers with the location to
// go to ("/dashboard" after the activation, "/login" when the store session has ended); cancel, a
// tap outside or Escape dismiss it, which abandons a verification that is running.
//
// Digits typed on a keyboard (also Arabic-Indic ones), Backspace and Enter work like the pad's keys
// and the enter button.
class PinSheet : public BottomSheet {
    Q_OBJECT
public:
    PinSheet(Employee employee, EmployeeSelectionServices services, QWidget* context);

    void typeDigit(QChar digit);
    void backspace();
    void verify();

    const QString& pin() const { return _pin; }
    const std::optional<QString>& errorText() const { return _error; }
    bool isVerifying() const { return _verifying; }
    const Employee& employee() const { return _employee; }

    // What the sheet shows for a failure in the server's or the transport's own words. A refusal
    // the verification words itself (a wrong PIN, the lock) is shown as the table words it.
    static QString friendlyError(const QString& errorText, bool arabic);

    // How a verification ended (none: the sheet went away meanwhile).
    struct Outcome {
        enum class Kind { none, sessionEnded, declined, activated, failed };
        Kind kind = Kind::none;
        QString failure;
        bool worded = false; // the failure is a row of the table, already in the sheet's language
    };

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The four PIN boxes, left to right in both languages.
    QWidget* buildPinBoxes(QWidget* content, bool low);
    // "Enter POS" and cancel under the pad.
    void addButtons(QVBoxLayout* layout, QWidget* content, const AppLocalizations& texts, bool low);
    void finishVerification(const Outcome& outcome);
    void refresh();
    void verificationFailed(const Outcome& outcome);
    void setVerifying(bool verifying);
    bool isArabic() const;

    Employee _employee;
    EmployeeSelectionServices _s;
    QString _pin;
    std::optional<QString> _error;
    bool _verifying = false;

    QList<QLabel*> _boxes;
    QLabel* _errorLabel = nullptr;
    PinPad* _pad = nullptr;
    AppButton* _enter = nullptr;
    QPushButton* _cancel = nullptr;
};

// The employee grid with its header: who is using the terminal now.
class EmployeeSelectionPage : public QWidget {
    Q_OBJECT
public:
    EmployeeSelectionPage(EmployeeSelectionServices services, QWidget* parent = nullptr);

    // Columns of the grid for the width available to it: 4 from 1050, 3 from 760, 2 from 480, else 1.
    static int columnsFor(int width);
    // The translated label of a role word.
    static QString roleLabel(const QString& role, const QWidget* context);

    // Opens the PIN sheet for `employee` and follows its answer; the sheet on screen, if any, is
    // dismissed first.
    PinSheet* openPinSheet(const Employee& employee);
    PinSheet* pinSheet() const { return _sheet; }

    void fullSync();
    void finalLogout();
    bool isSyncing() const { return _syncing; }
    bool isSigningOut() const { return _signingOut; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The blue header: the actions row, the logo and the page's title.
    QWidget* buildHeader(const AppLocalizations& texts);
    QHBoxLayout* buildHeaderActions(QWidget* header, const AppLocalizations& texts);
    // The body, made again whenever the staff list changes: loading, the load error, or the
    // heading over the active employees' cards (or the empty list's hint).
    void rebuild();
    void enableHeaderActions(bool listed);
    QWidget* buildLoadError(const QString& message);
    QWidget* buildHeading(const AppLocalizations& texts, int count);
    QWidget* buildEmptyList(const AppLocalizations& texts);
    void buildGrid(const std::vector<Employee>& active);
    QWidget* buildCard(const Employee& employee, QWidget* canvas);
    void relayoutGrid();
    void setSyncing(bool syncing);
    void setSigningOut(bool signingOut);
    bool isArabic() const;

    EmployeeSelectionServices _s;
    bool _syncing = false;
    bool _signingOut = false;

    AppButton* _add = nullptr;
    AppButton* _sync = nullptr;
    AppButton* _logout = nullptr;
    QPushButton* _refresh = nullptr;
    NoticeBoard* _notices = nullptr;
    QVBoxLayout* _body = nullptr;
    QScrollArea* _gridScroll = nullptr;
    QGridLayout* _grid = nullptr;
    QList<QWidget*> _cards;
    int _columns = 0;
    QPointer<PinSheet> _sheet;
};

// "/employee-selection": ends the employee session on arrival (after a question when a shift is
// open) and shows the employee grid.
class EmployeeSelectionResetPage : public QWidget {
    Q_OBJECT
public:
    EmployeeSelectionResetPage(EmployeeSelectionServices services, QWidget* parent = nullptr);
    EmployeeSelectionPage* selection() const { return _page; }

private:
    void reset();

    EmployeeSelectionServices _s;
    EmployeeSelectionPage* _page = nullptr;
};

} // namespace tpos
