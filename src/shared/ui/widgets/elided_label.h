#pragma once

#include <QLabel>

namespace tpos {

// A one-line label that cuts its text with an ellipsis at the end when the room is too short; the
// whole text stays its text() and its tooltip. It asks for its text's width but takes any width, and
// one line's height.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString& text, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tpos
