#include "features/inventory/presentation/daily_inventory_page.h"

#include "core/utils/detached_task.h"
#include "features/inventory/application/inventory_controller.h"
#include "features/inventory/application/inventory_entry.h"
#include "features/inventory/data/local_stock_repository.h"
#include "features/inventory/models/stock_key.h"
#include "features/inventory/presentation/inventory_texts.h"
#include "features/register/application/pos_bootstrap_controller.h"
#include "shared/ui/router/page_guard.h"
#include "shared/ui/theme/app_theme.h"
#include "shared/ui/widgets/app_button.h"
#include "shared/ui/widgets/app_card.h"
#include "shared/ui/widgets/app_error.h"
#include "shared/ui/widgets/app_icons.h"
#include "shared/ui/widgets/app_loading.h"
#include "shared/ui/widgets/app_toast.h"
#include "shared/ui/widgets/bidi_text.h"
#include "shared/ui/widgets/page_parts.h"
#include "shared/ui/widgets/pos_scaffold.h"
#include "shared/ui/widgets/pos_topbar.h"
#include "shared/ui/widgets/widget_language.h"

#include <QApplication>
#include <QComboBox>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScroller>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <functional>

namespace tpos {

namespace {

// An item in the screen's language where the catalogue names it so (a variant's name after its
// product's); what is recorded keeps the item's own name.
QString inventoryItemShownName(const PosProduct& item, const QWidget* page) {
    return item.displayName(QLocale(WidgetLanguage::of(page)));
}

QString inventoryMovementKey(const QString& productId, const std::optional<QString>& variantId) {
    return productId + QChar(0x1f) + variantId.value_or(QString());
}

constexpr int resultsMaxHeight = 250;
constexpr int resultRowHeight = 56;

// Stock moves in whole units, so a whole figure reads without decimals ("-2"); a fraction kept from
// older records keeps them.
QString quantityText(double value, int decimals) {
    const double whole = std::round(value);
    const QString number = std::abs(value - whole) < 1e-9 ? QString::number(static_cast<qint64>(whole))
                                                          : QString::number(value, 'f', decimals);
    return value > 0 ? QStringLiteral("+") + number : number;
}

AppTheme::Tone inventoryDifferenceTone(double value) {
    if (value > 0) return AppTheme::Tone::successText;
    if (value < 0) return AppTheme::Tone::error;
    return AppTheme::Tone::onSurface;
}

// Watches the whole program while the results are open: a press outside them and the search field
// closes them, as with a drop-down.
class InventoryOutsidePress : public QObject {
public:
    InventoryOutsidePress(QWidget* field, QWidget* list, std::function<void()> close)
        : QObject(list), _field(field), _list(list), _close(std::move(close)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::TouchBegin) return false;
        auto* target = qobject_cast<QWidget*>(watched);
        if (!target || _list->isHidden()) return false;
        const bool inside = target == _field || target == _list || _list->isAncestorOf(target) ||
                            _field->isAncestorOf(target);
        if (!inside) _close();
        return false;
    }

private:
    QWidget* _field;
    QWidget* _list;
    std::function<void()> _close;
};

} // namespace

DailyInventoryPage::DailyInventoryPage(Services services, QWidget* parent)
    : QWidget(parent), _s(std::move(services)) {
    setObjectName(QStringLiteral("DailyInventoryPage"));
    const InventoryTexts texts(this);
    QVBoxLayout* column = nullptr;
    QScrollArea* scroll = PageParts::scrollingColumn(this, &column);
    _outer = column;
    _content = new QWidget(this);
    _panels = new QBoxLayout(QBoxLayout::LeftToRight, _content);
    _panels->setContentsMargins(0, 0, 0, 0);
    _panels->setSpacing(16);
    _form = buildForm();
    _logPanel = buildLog();
    _panels->addWidget(_form, 4, Qt::AlignTop);
    _panels->addWidget(_logPanel, 5, Qt::AlignTop);
    _outer->addWidget(_content);
    _outer->addStretch(1);
    // Above the panels in the scrolled canvas: the drop-down scrolls with the field it hangs from.
    _results->setParent(_content->parentWidget());
    _results->hide();
    for (QWidget* link = _search; link && link != _results->parentWidget(); link = link->parentWidget())
        if (link != _search) link->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(
        new PosScaffold(scroll, new PosTopbar(texts.title(), {}, true, {}, this), {.fullBleed = true}, this));
    connect(_s.context.get(), &StateNotifierBase::changed, this, &DailyInventoryPage::rebuild);
    connect(_s.inventory.get(), &StateNotifierBase::changed, this, &DailyInventoryPage::rebuild);
    rebuild();
    refreshForm();
}

std::int64_t DailyInventoryPage::stockOf(const PosProduct& item) const {
    const auto balance = _ledger.constFind(StockKey::of(item.id(), item.selectedVariantId()));
    if (balance != _ledger.constEnd()) return *balance;
    return item.stockQuantity().value_or(0);
}

void DailyInventoryPage::refreshLedger() {
    if (!_s.stock) return;
    const std::uint64_t read = ++_ledgerReads;
    const PageGuard guard(this);
    std::shared_ptr<LocalStockRepository> stock = _s.stock;
    runDetached(QStringLiteral("inventory.ledger"), [this, guard, stock, read]() -> QCoro::Task<> {
        auto reading = stock->quantities();
        QHash<QString, std::int64_t> quantities = co_await std::move(reading);
        // A later read wins.
        if (!guard || read != _ledgerReads) co_return;
        _ledger = std::move(quantities);
        showResultFigures();
        refreshForm();
    });
}

void DailyInventoryPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool wide = event->size().width() > sideBySideAbove;
    if (wide != _wide) {
        _wide = wide;
        _panels->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    }
    placeResults();
}

QString DailyInventoryPage::typeValue() const {
    return _type->currentData().toString();
}

QString DailyInventoryPage::quantityError() const {
    return _quantityError->isHidden() ? QString() : _quantityError->text();
}

QWidget* DailyInventoryPage::buildForm() {
    const InventoryTexts texts(this);
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(PageParts::heading(texts.formTitle(), body));
    layout->addWidget(PageParts::note(texts.searchLine(), body));
    layout->addLayout(buildSearchRow(texts, body));
    buildResults();

    _selectHint = PageParts::note(texts.selectHint(), body);
    _selectHint->setObjectName(QStringLiteral("InventorySelectHint"));
    layout->addWidget(_selectHint);
    layout->addWidget(buildSelectedPanel(texts, body));
    auto* card = new AppCard(body, 18, {}, std::nullopt, this);
    card->setObjectName(QStringLiteral("InventoryForm"));
    return card;
}

// The search field and the button that clears the chosen product.
QHBoxLayout* DailyInventoryPage::buildSearchRow(const InventoryTexts& texts, QWidget* body) {
    auto* searchRow = new QHBoxLayout;
    _search = new QLineEdit(body);
    _search->setObjectName(QStringLiteral("InventorySearch"));
    _search->setMinimumHeight(48);
    _search->addAction(AppIcons::glyph(AppGlyph::search, AppTheme::color(AppTheme::Tone::secondary)),
                       QLineEdit::LeadingPosition);
    searchRow->addWidget(_search, 1);
    auto* clear = new QToolButton(body);
    clear->setObjectName(QStringLiteral("InventoryClearSelection"));
    clear->setIcon(AppIcons::glyph(AppGlyph::close, AppTheme::color(AppTheme::Tone::secondary)));
    clear->setToolTip(texts.clearSelection());
    clear->setMinimumSize(44, 44);
    clear->setAutoRaise(true);
    _clearSelection = clear;
    searchRow->addWidget(clear);
    connect(clear, &QToolButton::clicked, this, [this] {
        _selected.reset();
        hideResults();
        refreshForm();
    });
    connect(_search, &QLineEdit::textChanged, this, &DailyInventoryPage::searchProducts);

    return searchRow;
}

// The results drop down over whatever lies under the field; the form does not move. Their parent is
// set once the form sits in the page's scrolling column (see the constructor).
void DailyInventoryPage::buildResults() {
    _results = new QListWidget(this);
    _results->setObjectName(QStringLiteral("InventoryResults"));
    _results->setFocusPolicy(Qt::NoFocus);
    _results->setItemDelegate(new InventoryResultDelegate(_results));
    _results->setMouseTracking(true);
    _results->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _results->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    AppTheme::setSurface(_results, AppTheme::Surface::popupPanel);
    auto* shadow = new QGraphicsDropShadowEffect(_results);
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 6);
    shadow->setColor(QColor(0, 0, 0, 60));
    _results->setGraphicsEffect(shadow);
    QScroller::grabGesture(_results->viewport(), QScroller::LeftMouseButtonGesture);
    _results->hide();
    _outsidePress = new InventoryOutsidePress(_search, _results, [this] { hideResults(); });
    connect(_results, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { selectResult(_results->row(item)); });
    _search->installEventFilter(this);
}

// The chosen product's figures, the kind of entry, the quantity, the difference, the notes and the
// button that records them.
QWidget* DailyInventoryPage::buildSelectedPanel(const InventoryTexts& texts, QWidget* body) {
    _selectedPanel = new QWidget(body);
    auto* selected = new QVBoxLayout(_selectedPanel);
    selected->setContentsMargins(0, 0, 0, 0);
    selected->setSpacing(10);
    selected->addWidget(buildSelectedInfo(texts));
    selected->addWidget(new QLabel(texts.typeLabel(), _selectedPanel));
    _type = new QComboBox(_selectedPanel);
    _type->setObjectName(QStringLiteral("InventoryType"));
    _type->setMinimumHeight(44);
    _type->addItem(texts.typeCountList(), InventoryAdjustment::stockCount);
    _type->addItem(texts.typeAdjustmentList(), InventoryAdjustment::adjustment);
    _type->addItem(texts.typeWasteList(), InventoryAdjustment::waste);
    // The wheel scrolls the form: turned over the list it would change the kind and empty the count.
    PageParts::leaveWheelToPage(_type);
    selected->addWidget(_type);
    connect(_type, &QComboBox::currentIndexChanged, this, [this] {
        _quantity->clear();
        refreshForm();
    });
    _quantityLabel = new QLabel(_selectedPanel);
    selected->addWidget(_quantityLabel);
    auto* quantityRow = new QHBoxLayout;
    _quantity = new QLineEdit(_selectedPanel);
    _quantity->setObjectName(QStringLiteral("InventoryQuantity"));
    _quantity->setMinimumHeight(44);
    _quantity->setLayoutDirection(Qt::LeftToRight);
    _quantity->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    quantityRow->addWidget(_quantity, 1);
    quantityRow->addWidget(new QLabel(texts.units(), _selectedPanel));
    selected->addLayout(quantityRow);
    connect(_quantity, &QLineEdit::textChanged, this, [this](const QString& text) {
        const QString kept = InventoryEntry::keepNumberPrefix(text);
        if (kept != text) {
            _quantity->setText(kept);
            return;
        }
        _quantityError->hide();
        refreshForm();
    });
    _quantityError = PageParts::note({}, _selectedPanel, AppTheme::Tone::error);
    _quantityError->setObjectName(QStringLiteral("InventoryQuantityError"));
    _quantityError->hide();
    selected->addWidget(_quantityError);
    auto* differenceRow = new QHBoxLayout;
    differenceRow->addWidget(new QLabel(texts.difference(), _selectedPanel));
    _difference = new QLabel(_selectedPanel);
    _difference->setObjectName(QStringLiteral("InventoryDifference"));
    differenceRow->addWidget(_difference, 1);
    selected->addLayout(differenceRow);
    selected->addWidget(new QLabel(texts.notes(), _selectedPanel));
    _notes = new QPlainTextEdit(_selectedPanel);
    _notes->setObjectName(QStringLiteral("InventoryNotes"));
    _notes->setPlaceholderText(texts.notesHint());
    _notes->setFixedHeight(_notes->fontMetrics().lineSpacing() * 2 + 18);
    selected->addWidget(_notes);
    _record = new AppButton(
        texts.record(),
        [this] {
            runDetached(QStringLiteral("inventory.submit"), [this]() -> QCoro::Task<> { co_await submit(); });
        },
        AppButtonVariant::primary, AppButtonSize::large, AppGlyph::check, true, _selectedPanel);
    _record->setObjectName(QStringLiteral("InventoryRecord"));
    selected->addWidget(_record);
    return _selectedPanel;
}

// The chosen product's name, SKU and recorded stock.
QFrame* DailyInventoryPage::buildSelectedInfo(const InventoryTexts& texts) {
    auto* info = new QFrame(_selectedPanel);
    AppTheme::setSurface(info, AppTheme::Surface::inset);
    auto* infoRows = new QVBoxLayout(info);
    const auto infoRow = [&](const QString& label, QLabel** value, const char* name) {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(label, info));
        *value = new QLabel(info);
        (*value)->setObjectName(QString::fromLatin1(name));
        AppTheme::setWeight(*value, AppTheme::Weight::bold);
        (*value)->setWordWrap(true);
        row->addWidget(*value, 1);
        infoRows->addLayout(row);
    };
    infoRow(texts.selectedItem(), &_selectedName, "InventorySelectedName");
    infoRow(texts.sku(), &_selectedSku, "InventorySelectedSku");
    infoRow(texts.recordedStock(), &_selectedStock, "InventorySelectedStock");
    return info;
}

QWidget* DailyInventoryPage::buildLog() {
    const InventoryTexts texts(this);
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PageParts::heading(texts.logTitle(), body));
    _logEmpty = PageParts::note(texts.logEmpty(), body);
    _logEmpty->setObjectName(QStringLiteral("InventoryLogEmpty"));
    _logEmpty->setAlignment(Qt::AlignCenter);
    _logEmpty->setMinimumHeight(80);
    layout->addWidget(_logEmpty);
    _log = new QListView(body);
    _log->setObjectName(QStringLiteral("InventoryLog"));
    _log->setFrameShape(QFrame::NoFrame);
    _log->setSelectionMode(QAbstractItemView::NoSelection);
    _log->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _log->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _log->setItemDelegate(new InventoryLogDelegate(_log));
    _log->setMinimumHeight(420);
    QScroller::grabGesture(_log->viewport(), QScroller::LeftMouseButtonGesture);
    _logModel = new QStandardItemModel(this);
    _log->setModel(_logModel);
    layout->addWidget(_log, 1);
    auto* card = new AppCard(body, 18, {}, std::nullopt, this);
    card->setObjectName(QStringLiteral("InventoryLogPanel"));
    return card;
}

void DailyInventoryPage::rebuild() {
    // The context (a pull brings server figures) or the movements changed: so may the balances.
    if (!_s.inventory->state().isLoading()) refreshLedger();
    if (_state) {
        _state->hide();
        _state->deleteLater();
        _state = nullptr;
    }
    const InventoryTexts texts(this);
    const std::optional<PosBootstrap> context = _s.context->state().value();
    QWidget* state = nullptr;
    if (!context) {
        state = new AppLoading({}, this);
    } else if (!PosModeRules::tracksInventory(context->posMode)) {
        auto* notice = PageParts::note(texts.retailOnly(), this);
        notice->setObjectName(QStringLiteral("InventoryRetailOnly"));
        notice->setAlignment(Qt::AlignCenter);
        notice->setMinimumHeight(240);
        state = notice;
    } else {
        const InventoryAdjustmentsState& movements = _s.inventory->state();
        if (movements.hasError() && !_submitting) {
            const std::weak_ptr<InventoryController> weak = _s.inventory;
            state = new AppError(
                failureText(),
                [weak] {
                    runDetached(QStringLiteral("inventory.reload"), [weak]() -> QCoro::Task<> {
                        if (auto inventory = weak.lock()) co_await inventory->load();
                    });
                },
                this);
        } else if (!movements.hasValue() && !movements.hasError()) {
            state = new AppLoading({}, this);
        }
    }
    _content->setVisible(state == nullptr);
    if (state) {
        hideResults();
        _state = state;
        _outer->insertWidget(0, state, 1);
    }
    refreshLog();
}

void DailyInventoryPage::refreshLog() {
    const InventoryTexts texts(this);
    _logModel->clear();
    const std::optional<std::vector<InventoryAdjustment>> list = _s.inventory->state().value();
    const bool empty = !list || list->empty();
    _logEmpty->setVisible(empty);
    _log->setVisible(!empty);
    if (empty) return;
    // A movement reads in the screen's language too where the catalogue still has its item under
    // the name it was recorded with; an item renamed or gone since keeps the recorded name.
    QHash<QString, const PosProduct*> items;
    const std::optional<PosBootstrap> context = _s.context->state().value();
    if (context) {
        for (const PosProduct& row : context->products)
            items.insert(inventoryMovementKey(row.id(), row.selectedVariantId()), &row);
    }
    for (const InventoryAdjustment& adjustment : *list) {
        const PosProduct* known =
            items.value(inventoryMovementKey(adjustment.productId, adjustment.productVariantId));
        const bool sameItem = known && InventoryEntry::itemName(*known) == adjustment.productName;
        auto* item =
            new QStandardItem(sameItem ? inventoryItemShownName(*known, this) : adjustment.productName);
        item->setData(leftToRightIsland(quantityText(adjustment.quantityAdjusted, 1)),
                      InventoryLogDelegate::chipRole);
        item->setData(adjustment.quantityAdjusted, InventoryLogDelegate::signRole);
        const QString type = adjustment.type == InventoryAdjustment::stockCount ? texts.typeCountLog()
                             : adjustment.type == InventoryAdjustment::waste    ? texts.typeWasteLog()
                                                                                : texts.typeAdjustmentLog();
        QString detail =
            texts.logType() + QStringLiteral(": ") + type + QStringLiteral(" • ") +
            leftToRightIsland(adjustment.createdAt.toLocal().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
        if (adjustment.notes && !adjustment.notes->isEmpty())
            detail += QStringLiteral(" (") + *adjustment.notes + QStringLiteral(")");
        item->setData(detail, InventoryLogDelegate::detailRole);
        _logModel->appendRow(item);
    }
}

void DailyInventoryPage::searchProducts(const QString& text) {
    _results->clear();
    _found.clear();
    if (text.trimmed().isEmpty()) {
        hideResults();
        return;
    }
    const InventoryTexts texts(this);
    const std::optional<PosBootstrap> context = _s.context->state().value();
    if (context) {
        for (const PosProduct& row : InventoryEntry::search(context->products, text)) {
            _found.push_back(row);
            const QString codes = QStringLiteral("SKU: ") +
                                  leftToRightIsland(row.sku().value_or(QStringLiteral("-"))) +
                                  QStringLiteral(" • ") + texts.barcode() + QStringLiteral(": ") +
                                  leftToRightIsland(row.barcode().value_or(QStringLiteral("-")));
            auto* item = new QListWidgetItem(inventoryItemShownName(row, this), _results);
            item->setData(InventoryResultDelegate::codesRole, codes);
            item->setSizeHint(QSize(0, resultRowHeight));
        }
    }
    if (_found.empty()) {
        hideResults();
        return;
    }
    showResultFigures();
    _results->setCurrentRow(-1);
    showResults();
}

void DailyInventoryPage::showResultFigures() {
    const InventoryTexts texts(this);
    for (int row = 0; row < _results->count() && row < static_cast<int>(_found.size()); ++row) {
        _results->item(row)->setData(
            InventoryResultDelegate::stockRole,
            texts.currentStock() + QStringLiteral(": ") +
                leftToRightIsland(QString::number(stockOf(_found[static_cast<std::size_t>(row)]))));
    }
}

void DailyInventoryPage::showResults() {
    if (_results->isHidden()) {
        qApp->installEventFilter(_outsidePress);
        _results->show();
    }
    placeResults();
}

void DailyInventoryPage::hideResults() {
    if (_results->isHidden()) return;
    qApp->removeEventFilter(_outsidePress);
    _results->hide();
}

void DailyInventoryPage::placeResults() {
    if (_results->isHidden()) return;
    QWidget* canvas = _results->parentWidget();
    const QPoint under = _search->mapTo(canvas, QPoint(0, _search->height() + 4));
    const int rows = static_cast<int>(_found.size());
    const int height = std::min(resultsMaxHeight, rows * resultRowHeight + 2 * _results->frameWidth() + 4);
    _results->setGeometry(under.x(), under.y(), _search->width(), height);
    _results->raise();
}

bool DailyInventoryPage::searchKey(QKeyEvent* key) {
    if (key->key() == Qt::Key_Escape && !_results->isHidden()) {
        hideResults();
        return true;
    }
    if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) {
        if (_results->isHidden()) {
            if (key->key() == Qt::Key_Down && !_search->text().trimmed().isEmpty())
                searchProducts(_search->text());
            return !_results->isHidden();
        }
        const int last = _results->count() - 1;
        const int row = key->key() == Qt::Key_Down ? std::min(_results->currentRow() + 1, last)
                                                   : std::max(_results->currentRow() - 1, 0);
        _results->setCurrentRow(row);
        _results->scrollToItem(_results->item(row));
        return true;
    }
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !_results->isHidden()) {
        // A scanned barcode ends with Enter: the one match, or the row moved to, is taken.
        const int row =
            _results->currentRow() >= 0 ? _results->currentRow() : (_results->count() == 1 ? 0 : -1);
        if (row < 0) return false;
        selectResult(row);
        return true;
    }
    return false;
}

bool DailyInventoryPage::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Escape closes the open list before any shortcut of the window sees it.
        if (watched == _search && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
            !_results->isHidden())
            event->accept();
        break;
    case QEvent::KeyPress:
        if (watched == _search) return searchKey(static_cast<QKeyEvent*>(event));
        break;
    case QEvent::FocusOut:
        if (watched == _search) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) hideResults();
        }
        break;
    case QEvent::Move:
    case QEvent::Resize: placeResults(); break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

void DailyInventoryPage::selectResult(int row) {
    if (row < 0 || row >= static_cast<int>(_found.size())) return;
    const PosProduct& chosen = _found[static_cast<std::size_t>(row)];
    // The kind of entry and the quantity were typed for the product chosen before: another one (or
    // the next one after a saved entry) opens on the count with no quantity, so neither a count is
    // recorded as that product's waste nor its count as this one's.
    const bool sameProduct = _selected && _selected->id() == chosen.id() &&
                             _selected->selectedVariantId() == chosen.selectedVariantId();
    if (!sameProduct) {
        {
            // The form is refreshed below, for the product chosen.
            const QSignalBlocker quiet(_type);
            _type->setCurrentIndex(_type->findData(InventoryAdjustment::stockCount));
        }
        _quantity->clear();
    }
    _selected = chosen;
    hideResults();
    _results->clear();
    _found.clear();
    refreshForm();
}

void DailyInventoryPage::refreshForm() {
    const InventoryTexts texts(this);
    const bool chosen = _selected.has_value();
    _selectHint->setVisible(!chosen);
    _selectedPanel->setVisible(chosen);
    _clearSelection->setVisible(chosen);
    _search->setPlaceholderText(chosen ? inventoryItemShownName(*_selected, this) : texts.searchHint());
    const QString type = typeValue();
    _quantityLabel->setText(type == InventoryAdjustment::stockCount ? texts.quantityCount()
                            : type == InventoryAdjustment::waste    ? texts.quantityWaste()
                                                                    : texts.quantityAdjustment());
    if (!chosen) return;
    // Values stand next to their labels whatever their script (a Latin SKU would otherwise go to
    // the far end of an Arabic row).
    for (QLabel* value : {_selectedName, _selectedSku, _selectedStock})
        value->setAlignment(Qt::AlignAbsolute | Qt::AlignVCenter |
                            (isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft));
    _selectedName->setText(inventoryItemShownName(*_selected, this));
    _selectedSku->setText(_selected->sku().value_or(QStringLiteral("-")));
    const std::int64_t stock = stockOf(*_selected);
    // Stock sold beyond what was recorded is below zero: a figure keeps its sign before it.
    _selectedStock->setText(leftToRightIsland(QString::number(stock)) + QLatin1Char(' ') + texts.units());
    // No quantity yet, no difference: an empty count is not a count of zero.
    const std::optional<double> difference = InventoryEntry::difference(type, _quantity->text(), stock);
    _difference->setText(difference ? leftToRightIsland(quantityText(*difference, 2)) + QLatin1Char(' ') +
                                          texts.units()
                                    : QStringLiteral("\u2014"));
    AppTheme::setWeight(_difference, AppTheme::Weight::heavy);
    AppTheme::setTone(_difference, inventoryDifferenceTone(difference.value_or(0)));
}

QString DailyInventoryPage::failureText() const {
    // A refusal the page knows reads in its language; any other failure as it was reported.
    const InventoryTexts texts(this);
    const std::optional<QString>& code = _s.inventory->failureCode();
    if (code == InventoryController::permissionRequired) return texts.notAllowed();
    if (code == InventoryController::wholeUnitsRequired) return texts.wholeUnits();
    return ownDirectionIsland(_s.inventory->state().errorMessage());
}

QCoro::Task<> DailyInventoryPage::submit() {
    if (_submitting || !_selected) co_return;
    const InventoryTexts texts(this);
    const QString type = typeValue();
    QString problem;
    switch (InventoryEntry::check(type, _quantity->text())) {
    case InventoryEntry::QuantityProblem::empty: problem = texts.enterQuantity(); break;
    case InventoryEntry::QuantityProblem::invalid: problem = texts.invalidQuantity(); break;
    case InventoryEntry::QuantityProblem::negativeCount: problem = texts.negativeCount(); break;
    case InventoryEntry::QuantityProblem::fraction: problem = texts.wholeUnits(); break;
    case InventoryEntry::QuantityProblem::none: break;
    }
    _quantityError->setText(problem);
    _quantityError->setVisible(!problem.isEmpty());
    if (!problem.isEmpty()) co_return;
    const InventorySubmission entry = InventoryEntry::submission(*_selected, stockOf(*_selected), type,
                                                                 _quantity->text(), _notes->toPlainText());
    if (entry.quantity == 0 && type != InventoryAdjustment::stockCount) {
        AppToast::show(this, texts.zeroQuantity(), ToastKind::failure);
        co_return;
    }
    const PageGuard guard(this);
    _submitting = true;
    _record->setBusy(true);
    std::shared_ptr<InventoryController> inventory = _s.inventory;
    auto recording = inventory->submitAdjustment(entry);
    co_await std::move(recording);
    if (!guard) co_return;
    _submitting = false;
    _record->setBusy(false);
    if (inventory->state().hasError()) {
        AppToast::show(this, texts.saveFailed() + failureText(), ToastKind::failure);
        rebuild();
        co_return;
    }
    AppToast::show(this, texts.recorded(), ToastKind::success);
    _selected.reset();
    _quantity->clear();
    _notes->clear();
    hideResults();
    // The entry's balance moved: the page reads the ledger again when the movements settle.
    refreshForm();
}

void InventoryResultDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    painter->save();
    const bool rtl = option.direction == Qt::RightToLeft;
    if (option.state & (QStyle::State_Selected | QStyle::State_MouseOver)) {
        QColor wash = AppTheme::color(AppTheme::Tone::primary);
        wash.setAlpha(option.state & QStyle::State_Selected ? 30 : 14);
        painter->fillRect(option.rect, wash);
    }
    const QRect inner = option.rect.adjusted(12, 7, -12, -7);
    const QFont bold = AppTheme::font(AppTheme::TextRole::body, AppTheme::Weight::bold, option.font);
    const QFontMetrics boldMetrics(bold);
    const QFont small = AppTheme::font(AppTheme::TextRole::caption, option.font);
    const QFontMetrics smallMetrics(small);
    const QString stock = index.data(stockRole).toString();
    const int stockWidth = smallMetrics.horizontalAdvance(stock) + 4;
    const Qt::Alignment start = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop;
    const Qt::Alignment end = (rtl ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignTop;
    const QRect nameBox = QStyle::visualRect(
        option.direction, inner,
        QRect(inner.left(), inner.top(), inner.width() - stockWidth - 12, boldMetrics.height()));
    painter->setFont(bold);
    painter->setPen(AppTheme::color(AppTheme::Tone::onSurface));
    painter->drawText(
        nameBox, start | Qt::AlignAbsolute,
        boldMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, nameBox.width()));
    painter->setFont(small);
    painter->setPen(AppTheme::color(AppTheme::Tone::secondary));
    const QRect stockBox(inner.left(), inner.top() + (boldMetrics.height() - smallMetrics.height()) / 2,
                         inner.width(), smallMetrics.height());
    painter->drawText(stockBox, end | Qt::AlignAbsolute, stock);
    const QRect codesBox(inner.left(), inner.bottom() - smallMetrics.height(), inner.width(),
                         smallMetrics.height());
    painter->drawText(
        codesBox, start | Qt::AlignAbsolute,
        smallMetrics.elidedText(index.data(codesRole).toString(), Qt::ElideRight, codesBox.width()));
    painter->setPen(AppTheme::color(AppTheme::Paint::outline));
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->restore();
}

QSize InventoryResultDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    // As wide as the list: the rows elide, they never scroll sideways.
    return {0, resultRowHeight};
}

void InventoryLogDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const bool rtl = option.direction == Qt::RightToLeft;
    const QRect inner = option.rect.adjusted(4, 8, -4, -8);
    const double sign = index.data(signRole).toDouble();
    const QFont chipFont = AppTheme::font(AppTheme::TextRole::body, AppTheme::Weight::bold, option.font);
    const QFontMetrics chipMetrics(chipFont);
    const QString chip = index.data(chipRole).toString();
    const int chipWidth = chipMetrics.horizontalAdvance(chip) + 20;
    const QRect chipBox = QStyle::visualRect(
        option.direction, inner,
        QRect(inner.right() - chipWidth, inner.top(), chipWidth, chipMetrics.height() + 8));
    QColor chipColour = AppTheme::color(inventoryDifferenceTone(sign));
    QColor chipFill = chipColour;
    chipFill.setAlpha(30);
    QPainterPath pill;
    pill.addRoundedRect(chipBox, chipBox.height() / 2.0, chipBox.height() / 2.0);
    painter->fillPath(pill, chipFill);
    painter->setFont(chipFont);
    painter->setPen(chipColour);
    painter->drawText(chipBox, Qt::AlignCenter, chip);

    const Qt::Alignment lead = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop;
    const QRect text =
        QStyle::visualRect(option.direction, inner,
                           QRect(inner.left(), inner.top(), inner.width() - chipWidth - 10, inner.height()));
    const QFont bold = AppTheme::font(AppTheme::TextRole::body, AppTheme::Weight::bold, option.font);
    painter->setFont(bold);
    painter->setPen(AppTheme::color(AppTheme::Tone::onSurface));
    const QFontMetrics boldMetrics(bold);
    painter->drawText(
        text, lead,
        boldMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, text.width()));
    const QFont detailFont = AppTheme::font(AppTheme::TextRole::caption, option.font);
    painter->setFont(detailFont);
    painter->setPen(AppTheme::color(AppTheme::Tone::secondary));
    const QFontMetrics detailMetrics(detailFont);
    const QRect detail(text.left(), text.top() + boldMetrics.height() + 4, text.width(),
                       detailMetrics.height());
    painter->drawText(
        detail, lead,
        detailMetrics.elidedText(index.data(detailRole).toString(), Qt::ElideRight, detail.width()));
    painter->setPen(AppTheme::color(AppTheme::Paint::outline));
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->restore();
}

QSize InventoryLogDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    // As wide as the list: the rows elide, they never scroll sideways.
    return {0, 62};
}

} // namespace tpos
