#pragma once

#include "features/catalog/models/pos_product.h"

#include <qcorotask.h>

#include <QHash>
#include <QStyledItemDelegate>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>

class QAbstractButton;
class QBoxLayout;
class QComboBox;
class QFrame;
class QHBoxLayout;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListView;
class QListWidget;
class QPlainTextEdit;
class QStandardItemModel;
class QVBoxLayout;

namespace tpos {

class AppButton;
class InventoryController;
class InventoryTexts;
class LocalStockRepository;
class PosBootstrapController;

// "/inventory-jard": a stock count, a manual adjustment or waste recorded for one catalogue entry
// (a variant entry changes that variant alone), and the movements recorded so far. Only the retail
// selling mode keeps stock; the other modes show a notice. An entry's stock is the ledger's balance
// (as the product grid's badge shows it), else the catalogue's figure: what a count is measured
// against when it is saved, so the difference shown is the one recorded.
class DailyInventoryPage : public QWidget {
    Q_OBJECT
public:
    struct Services {
        std::shared_ptr<PosBootstrapController> context;
        std::shared_ptr<InventoryController> inventory;
        std::shared_ptr<LocalStockRepository> stock;
    };
    static constexpr int sideBySideAbove = 900;

    explicit DailyInventoryPage(Services services, QWidget* parent = nullptr);

    QLineEdit* searchField() const { return _search; }
    QListWidget* results() const { return _results; }
    QComboBox* typeField() const { return _type; }
    QLineEdit* quantityField() const { return _quantity; }
    QPlainTextEdit* notesField() const { return _notes; }
    QLabel* differenceLabel() const { return _difference; }
    QString quantityError() const;
    AppButton* recordButton() const { return _record; }
    const std::optional<PosProduct>& selected() const { return _selected; }
    QListView* log() const { return _log; }

    void selectResult(int row);
    QCoro::Task<> submit();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The text of the movements' error state in the page's language.
    QString failureText() const;
    void rebuild();
    void refreshForm();
    void refreshLog();
    void searchProducts(const QString& text);
    // The results float over the form, under the search field: shown, placed and hidden here.
    void showResults();
    void hideResults();
    void placeResults();
    bool searchKey(QKeyEvent* key);
    QWidget* buildForm();
    QHBoxLayout* buildSearchRow(const InventoryTexts& texts, QWidget* body);
    void buildResults();
    QWidget* buildSelectedPanel(const InventoryTexts& texts, QWidget* body);
    QFrame* buildSelectedInfo(const InventoryTexts& texts);
    QWidget* buildLog();
    QString typeValue() const;
    // The ledger's balance of the entry, else its catalogue figure (0 when it has none).
    std::int64_t stockOf(const PosProduct& item) const;
    // Reads the ledger's balances again; the figures on the page follow when they arrive.
    void refreshLedger();
    void showResultFigures();

    Services _s;
    QVBoxLayout* _outer = nullptr;
    QWidget* _content = nullptr;
    QBoxLayout* _panels = nullptr;
    QWidget* _form = nullptr;
    QWidget* _logPanel = nullptr;
    QWidget* _selectedPanel = nullptr;
    QLabel* _selectHint = nullptr;
    QLabel* _selectedName = nullptr;
    QLabel* _selectedSku = nullptr;
    QLabel* _selectedStock = nullptr;
    QLineEdit* _search = nullptr;
    QAbstractButton* _clearSelection = nullptr;
    QListWidget* _results = nullptr;
    QObject* _outsidePress = nullptr;
    QComboBox* _type = nullptr;
    QLabel* _quantityLabel = nullptr;
    QLineEdit* _quantity = nullptr;
    QLabel* _quantityError = nullptr;
    QLabel* _difference = nullptr;
    QPlainTextEdit* _notes = nullptr;
    AppButton* _record = nullptr;
    QListView* _log = nullptr;
    QStandardItemModel* _logModel = nullptr;
    QLabel* _logEmpty = nullptr;
    QWidget* _state = nullptr;
    std::optional<PosProduct> _selected;
    std::vector<PosProduct> _found;
    QHash<QString, std::int64_t> _ledger; // balances by stock key
    std::uint64_t _ledgerReads = 0;
    bool _wide = false;
    bool _submitting = false;
};

// One search result: the entry's name with its current stock at the end, and its codes under them.
class InventoryResultDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int stockRole = Qt::UserRole + 1;
    static constexpr int codesRole = Qt::UserRole + 2;
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// One recorded movement: the item, a chip with the signed change, its type, time and notes.
class InventoryLogDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int chipRole = Qt::UserRole + 1;   // the signed change as shown
    static constexpr int signRole = Qt::UserRole + 2;   // the change as a number
    static constexpr int detailRole = Qt::UserRole + 3; // type, time and notes
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace tpos
