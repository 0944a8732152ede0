#pragma once

#include "core/utils/json.h"

#include <QFrame>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QComboBox;
class QToolButton;

namespace tpos {

class OnlineOrdersController;
struct OnlineOrder;
class PosReceiptActions;
class SellingTexts;
struct PosBootstrap;

// One entry of the restaurant screen's held-orders list.
struct PosHeaderHeldOrder {
    QString id;
    QString title;
    QString tag;

    // How the list names the entry: "Ali (Table 5)".
    QString caption() const { return title + QStringLiteral(" (") + tag + QLatin1Char(')'); }
};

// The top bar of the selling screens: website-order bell, held orders, receipt actions (restaurant
// mode), navigation (settings, close shift, recent receipts, sync, home; a "more" menu
// when the bar is compact) and the product search field. It checks no permission itself: a
// navigation entry shows only when its action is given, and the selling pages give only the
// actions whose pages the active employee may open.
class PosHeader : public QFrame {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const QString&)> searchChanged;
        std::function<void()> closeShift;
        std::function<void()> heldInvoices;
        std::function<void()> recentReceipts;
        std::function<void()> sync;
        std::function<void()> printerSettings;
        std::function<void()> home;
        std::function<void(const QString&)> heldOrderChosen; // restaurant mode; may be empty
    };
    struct Services {
        std::shared_ptr<OnlineOrdersController> onlineOrders; // may be null
        std::function<std::optional<PosBootstrap>()> registerContext;
        std::shared_ptr<PosReceiptActions> receipts;
    };
    // `mode` is "retail" or "restaurant".
    PosHeader(QString mode, QString searchQuery, Actions actions, Services services,
              QWidget* parent = nullptr);

    void setHeldCount(int count);
    void setShowsHeldInvoicesButton(bool shows);
    void setHeldOrders(std::vector<PosHeaderHeldOrder> orders);
    // A new query from the screen; the field follows it when it differs from what the field shows.
    void setSearchQuery(const QString& query);

    bool isCompact() const;
    bool isNarrow() const;
    QLineEdit* searchField() const { return _search; }
    QToolButton* onlineOrdersBell() const { return _bell; }
    QAbstractButton* heldInvoicesButton() const { return _held; }
    QAbstractButton* moreButton() const { return _more; }
    QAbstractButton* invoiceLanguageButton() const { return _language; }
    QAbstractButton* printLastInvoiceButton() const { return _printLast; }
    QLabel* heldCountBadge() const { return _heldBadge; }
    // The menu values of the "more" menu, in order, for this mode and the actions given.
    QStringList menuValues() const;
    // The texts of the bell's menu entries (one disabled "No new orders" when there is none).
    QStringList onlineOrderEntries() const;
    // One entry: the order's number, then its service and who ordered (the name, else the phone), on
    // one line that reads in the screens' direction.
    static QString onlineOrderEntry(const OnlineOrder& order, const QString& languageCode);
    QString invoiceLanguage() const { return _invoiceLanguage; }
    bool isPrintingLastInvoice() const { return _printing; }
    bool isSavingLanguage() const { return _languageSaving; }

    // What the entries and buttons run.
    void handleMenuAction(const QString& value);
    void chooseOnlineOrder(std::int64_t id);
    // Prints the last invoice again at once; the header's icon and menu entry ask first
    // (askToPrintLastInvoice), so a stray tap costs no paper.
    void printLastInvoice();
    void askToPrintLastInvoice();
    void toggleInvoiceLanguage();
    void loadInvoiceLanguage();

    // The room of the bar's narrowest form, whichever form it shows now.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* buildLanguageButton(const SellingTexts& texts);
    void addNavigationButtons(const SellingTexts& texts, QHBoxLayout* row);
    void buildSearchField(const SellingTexts& texts, const QString& searchQuery);
    void buildHeldOrdersList();
    bool restaurant() const;
    void relayout();
    void refreshBell();
    void refreshLanguageButton();
    void showOnlineOrdersMenu();
    void showMoreMenu();
    void run(const std::function<void()>& action) const;
    // Whether the navigation entry of a menu value is offered (its action was given).
    bool offers(const QString& value) const;

    QString _mode;
    Actions _actions;
    Services _s;
    QString _invoiceLanguage = QStringLiteral("ar");
    bool _languageLoaded = false;
    bool _languageLoading = false;
    bool _languageSaving = false;
    bool _printing = false;
    bool _askingToPrint = false; // the reprint question is open
    int _heldCount = 0;
    bool _showsHeld = true;
    std::vector<PosHeaderHeldOrder> _heldOrders;

    QToolButton* _bell = nullptr;
    QLabel* _bellBadge = nullptr;
    QAbstractButton* _language = nullptr;
    QAbstractButton* _printLast = nullptr;
    QAbstractButton* _held = nullptr;
    QLabel* _heldBadge = nullptr;
    QAbstractButton* _more = nullptr;
    QList<QAbstractButton*> _navigation;
    QLineEdit* _search = nullptr;
    QComboBox* _heldOrdersList = nullptr;
    QPointer<QMenu> _menu;
};

} // namespace tpos
