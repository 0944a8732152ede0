#pragma once

#include <QColor>
#include <QWidget>

class QTimer;

namespace tpos {

// A small turning arc that shows work in progress, for places too small for AppLoading.
class AppSpinner : public QWidget {
    Q_OBJECT
public:
    explicit AppSpinner(int diameter = 16, QColor color = {}, QWidget* parent = nullptr);

    // One frame of the arc at `angle` degrees, for icons (a busy button).
    static QPixmap frame(int diameter, QColor color, int angle, qreal devicePixelRatio = 1.0);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QColor _color;
    int _angle = 0;
    QTimer* _timer = nullptr;
};

} // namespace tpos
