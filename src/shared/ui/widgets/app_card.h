#pragma once

#include <QColor>
#include <QFrame>
#include <functional>
#include <optional>

namespace tpos {

// A white card with a 1 px border (the outline grey unless a colour is given) and corners of 8,
// holding `child` inside `inset`. With a tap action the whole card reacts to a tap and runs it;
// without one it ignores taps.
class AppCard : public QFrame {
    Q_OBJECT
public:
    explicit AppCard(QWidget* child, int inset = 16, std::function<void()> onTap = {},
                     std::optional<QColor> borderColor = std::nullopt, QWidget* parent = nullptr);

    QWidget* child() const { return _child; }
    bool isTappable() const { return static_cast<bool>(_onTap); }
    void setBorderColor(std::optional<QColor> color);
    QColor borderColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QWidget* _child;
    std::function<void()> _onTap;
    std::optional<QColor> _border;
    bool _pressed = false;
};

} // namespace tpos
