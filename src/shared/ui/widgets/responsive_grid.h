#pragma once

#include <QList>
#include <QWidget>
#include <functional>

class QGridLayout;

namespace tpos {

// Lays its items out in rows whose number of columns follows its own width (`columnsFor`), with
// `gap` between columns and rows. Items keep their order in reading direction; columns share the
// width by the items' stretch (the stretch of the item in a row's column decides), so two items
// of stretch 1 and 2 take a third and two thirds. Items of one row are as tall as the tallest.
//
//     auto* tiles = new ResponsiveGrid([](int width) { return width >= 520 ? 4 : 2; }, 8, this);
//     tiles->addItem(total);
class ResponsiveGrid : public QWidget {
    Q_OBJECT
public:
    using Columns = std::function<int(int width)>;

    ResponsiveGrid(Columns columnsFor, int gap, QWidget* parent = nullptr);

    // `alignment` places an item within its cell (Qt::AlignTop keeps a short item at the top of a
    // taller row); none fills the cell.
    void addItem(QWidget* item, int stretch = 1, Qt::Alignment alignment = {});
    QList<QWidget*> items() const { return _items; }
    // The columns of the current layout.
    int columns() const { return _columns; }
    // The row and column an item stands in now.
    int rowOf(const QWidget* item) const;
    int columnOf(const QWidget* item) const;
    // Lays the items out for `width` (the grid does this itself whenever it is resized).
    void relayoutFor(int width);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    Columns _columnsFor;
    QGridLayout* _grid = nullptr;
    QList<QWidget*> _items;
    QList<int> _stretches;
    QList<Qt::Alignment> _alignments;
    int _columns = 0;
};

} // namespace tpos
