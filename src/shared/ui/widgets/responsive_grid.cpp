#include "shared/ui/widgets/responsive_grid.h"

#include <QGridLayout>
#include <QResizeEvent>
#include <algorithm>

namespace tpos {

ResponsiveGrid::ResponsiveGrid(Columns columnsFor, int gap, QWidget* parent)
    : QWidget(parent), _columnsFor(std::move(columnsFor)) {
    _grid = new QGridLayout(this);
    _grid->setContentsMargins(0, 0, 0, 0);
    _grid->setSpacing(gap);
}

void ResponsiveGrid::addItem(QWidget* item, int stretch, Qt::Alignment alignment) {
    item->setParent(this);
    _items << item;
    _stretches << stretch;
    _alignments << alignment;
    _columns = 0; // lay out again, with the new item
    relayoutFor(width());
}

int ResponsiveGrid::rowOf(const QWidget* item) const {
    const int index = _grid->indexOf(item);
    if (index < 0) return -1;
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    _grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
    return row;
}

int ResponsiveGrid::columnOf(const QWidget* item) const {
    const int index = _grid->indexOf(item);
    if (index < 0) return -1;
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    _grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
    return column;
}

void ResponsiveGrid::relayoutFor(int width) {
    const int columns = std::max(1, _columnsFor(width));
    if (columns == _columns) return;
    for (int c = 0; c < std::max(_columns, 1); ++c)
        _grid->setColumnStretch(c, 0);
    _columns = columns;
    for (QWidget* item : std::as_const(_items))
        _grid->removeWidget(item);
    for (int i = 0; i < _items.size(); ++i) {
        _grid->addWidget(_items[i], i / columns, i % columns, _alignments[i]);
        _items[i]->show();
    }
    for (int c = 0; c < columns; ++c)
        _grid->setColumnStretch(c, c < _stretches.size() ? _stretches[c] : 1);
}

void ResponsiveGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayoutFor(event->size().width());
}

} // namespace tpos
