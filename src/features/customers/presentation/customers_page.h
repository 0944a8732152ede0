#pragma once

#include "core/sync/sync_result.h"
#include "features/customers/models/pos_customer.h"
#include "shared/ui/widgets/app_dialog.h"

#include <qcorotask.h>

#include <QPushButton>
#include <QStyledItemDelegate>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAbstractButton;
class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListView;
class QPlainTextEdit;
class QStackedLayout;
class QStandardItemModel;

namespace tpos {

class AppButton;
class AppLocalizations;
class CustomersTexts;
class PosCustomerRepository;

// "/customers": the customers stored on this register, searched by name, phone or address, an
// editor to add or change one, and a synchronisation run so changes reach the server.
class CustomersPage : public QWidget {
    Q_OBJECT
public:
    struct Services {
        std::shared_ptr<PosCustomerRepository> customers;
        // One synchronisation run (the terminal's, not only the customers').
        std::function<QCoro::Task<SyncResult>()> synchronize;
    };
    enum class ListState { loading, loaded, failed };

    explicit CustomersPage(Services services, QWidget* parent = nullptr);

    QLineEdit* searchField() const { return _search; }
    QListView* list() const { return _list; }
    ListState listState() const { return _state; }
    const std::vector<PosCustomer>& shownCustomers() const { return _shown; }
    bool isSyncing() const { return _syncing; }

    // The list for the current query (stale answers of earlier queries are dropped).
    QCoro::Task<> search();
    QCoro::Task<> syncCustomers();
    // Opens the editor (for a new customer without one) and reloads the list after a save.
    QCoro::Task<> editCustomer(std::optional<PosCustomer> customer);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildHeader(const AppLocalizations& shared, QWidget* body);
    QHBoxLayout* buildSearchRow(const AppLocalizations& shared, const CustomersTexts& texts, QWidget* body);
    QWidget* buildListArea(QWidget* body);
    void showList();
    void placeHeader();

    Services _s;
    QLineEdit* _search = nullptr;
    QAbstractButton* _clear = nullptr;
    QListView* _list = nullptr;
    QStandardItemModel* _model = nullptr;
    QLabel* _status = nullptr;
    QStackedLayout* _stack = nullptr;
    AppButton* _syncButton = nullptr;
    QWidget* _header = nullptr;
    QBoxLayout* _headerLayout = nullptr;
    ListState _state = ListState::loading;
    std::vector<PosCustomer> _shown;
    int _generation = 0;
    bool _syncing = false;
};

// Paints one customer as a card: avatar, name (or phone), phone, edit mark and address chips.
class CustomerCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The editor of one customer: phone, name, one address at a time. For a new customer, typing a
// stored phone leads to that customer: its blank fields and its addresses as chips, with a notice
// saying so. Editing a stored customer changes that customer alone: a phone another customer has
// is refused with a message naming them.
class CustomerEditorDialog : public AppDialog {
    Q_OBJECT
public:
    CustomerEditorDialog(std::optional<PosCustomer> customer,
                         std::shared_ptr<PosCustomerRepository> customers, QWidget* context);

    QLineEdit* phoneField() const { return _phone; }
    QLineEdit* nameField() const { return _name; }
    QLineEdit* labelField() const { return _label; }
    QPlainTextEdit* addressField() const { return _address; }
    QAbstractButton* saveButton() const { return _save; }
    QAbstractButton* closeButton() const { return _close; }
    QString errorText() const;
    QString noticeText() const;
    const std::optional<PosCustomer>& matched() const { return _matched; }
    QList<QAbstractButton*> addressChips() const;

    QCoro::Task<> matchByPhone();
    QCoro::Task<> save();

private:
    void addButtons(const AppLocalizations& shared);
    void showAddressChips();
    void showError(const QString& text);
    // The name a person knows another customer by: the name, else the phone.
    static QString knownAs(const PosCustomer& customer);

    std::shared_ptr<PosCustomerRepository> _customers;
    std::optional<PosCustomer> _matched;
    std::optional<QString> _editedUuid; // the stored customer being edited; none for a new one
    QLabel* _notice = nullptr;
    bool _phoneTaken = false; // the error shown is the phone-taken refusal
    QLineEdit* _phone = nullptr;
    QLineEdit* _name = nullptr;
    QLineEdit* _label = nullptr;
    QPlainTextEdit* _address = nullptr;
    QWidget* _chips = nullptr;
    QLabel* _error = nullptr;
    QPushButton* _save = nullptr;
    QAbstractButton* _cancel = nullptr;
    QAbstractButton* _close = nullptr;
    bool _saving = false;
};

} // namespace tpos
