#include "features/pos/presentation/product_grid_view.h"

#include "features/pos/presentation/product_grid_delegate.h"
#include "features/pos/presentation/product_grid_model.h"
#include "shared/ui/theme/app_theme.h"

#include <QHeaderView>
#include <QResizeEvent>
#include <QScrollBar>
#include <QScroller>
#include <cmath>

namespace tpos {

ProductGridView::ProductGridView(ProductGridModel* model, ProductGridDelegate* delegate, QWidget* parent)
    : QTableView(parent), _model(model), _delegate(delegate) {
    setObjectName(QStringLiteral("ProductGrid"));
    setModel(model);
    setItemDelegate(delegate);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setMinimumSectionSize(1);
    setShowGrid(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setCornerButtonEnabled(false);
    setWordWrap(false);
    AppTheme::setSurface(this, AppTheme::Surface::transparent);
    QScroller::grabGesture(viewport(), QScroller::LeftMouseButtonGesture);
    connect(this, &QTableView::clicked, this, [this](const QModelIndex& index) {
        const int position = _model->positionOf(index);
        if (position >= 0) Q_EMIT productTapped(position);
    });
    connect(delegate, &ProductGridDelegate::imageArrived, viewport(), qOverload<>(&QWidget::update));
    connect(model, &QAbstractItemModel::modelReset, this, [this] { relayoutCells(); });
    relayoutCells();
}

void ProductGridView::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    relayoutCells();
}

void ProductGridView::relayoutCells() {
    // The width the cells share: the view's, less the scroll bar's when the rows overflow.
    const int available = std::max(1, width() - verticalScrollBar()->sizeHint().width());
    const auto cellHeightFor = [this, available](int columns) {
        const int tileWidth = std::max(1, available / columns) - ProductGridDelegate::tileGap;
        return static_cast<int>(std::round(tileWidth / _aspect)) + ProductGridDelegate::tileGap;
    };
    // Columns by width; on a low window (a restaurant's 1024 x 600 tablet) narrower ones, as many as
    // it takes to bring two whole rows of tiles into sight, so the cashier never sees a row and a half.
    _columns = ProductGridFilter::columnsFor(available, _columnWidth);
    while (_columns < ProductGridFilter::mostColumns && 2 * cellHeightFor(_columns) > height())
        ++_columns;
    const int cellWidth = std::max(1, available / _columns);
    const int cellHeight = cellHeightFor(_columns);
    _delegate->setCellSize(QSize(cellWidth, cellHeight));
    _model->setColumns(_columns);
    if (horizontalHeader()->defaultSectionSize() != cellWidth)
        horizontalHeader()->setDefaultSectionSize(cellWidth);
    if (verticalHeader()->defaultSectionSize() != cellHeight)
        verticalHeader()->setDefaultSectionSize(cellHeight);
}

void ProductGridView::setTileSizing(double columnWidth, double aspect) {
    _columnWidth = columnWidth;
    _aspect = aspect;
    relayoutCells();
}

QRect ProductGridView::tileRect(int position) const {
    return visualRect(_model->indexOf(position));
}

} // namespace tpos
