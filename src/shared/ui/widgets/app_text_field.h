#pragma once

#include <QLabel>
#include <QWidget>

class QLineEdit;

namespace tpos {

// A field label in the theme's label style, with a gap of 8 below it.
class AppLabel : public QLabel {
    Q_OBJECT
public:
    explicit AppLabel(const QString& text, QWidget* parent = nullptr);
};

// A label above a one-line text field that shows `hint` while empty, then a gap of 8. The caller
// owns the field's text through `field()` (the field is a child of this widget).
class AppTextField : public QWidget {
    Q_OBJECT
public:
    AppTextField(const QString& label, const QString& hint = {}, QWidget* parent = nullptr);

    QLineEdit* field() const { return _field; }
    AppLabel* label() const { return _label; }

private:
    AppLabel* _label;
    QLineEdit* _field;
};

} // namespace tpos
