#pragma once

#include <QTableView>

namespace tpos {

class ProductGridDelegate;
class ProductGridModel;

// The product grid: model/view, columns by width (2 to 7; more on a low window, until two whole rows
// show), cells 0.85 as wide as high, 8 apart. A table of fixed-size cells, so laying out 100,000 rows
// costs no more than laying out ten.
class ProductGridView : public QTableView {
    Q_OBJECT
public:
    ProductGridView(ProductGridModel* model, ProductGridDelegate* delegate, QWidget* parent = nullptr);
    int columns() const { return _columns; }
    QRect tileRect(int position) const;
    // The width one column asks for and the tiles' width / height (140 and 0.85 unless told).
    void setTileSizing(double columnWidth, double aspect);

Q_SIGNALS:
    void productTapped(int position);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayoutCells();

    ProductGridModel* _model;
    ProductGridDelegate* _delegate;
    int _columns = 2;
    double _columnWidth = 140.0;
    double _aspect = 0.85;
};

} // namespace tpos
