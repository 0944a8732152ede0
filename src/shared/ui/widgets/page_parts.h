#pragma once

#include "shared/ui/theme/app_theme.h"

#include <QColor>
#include <QString>
#include <optional>

class QFrame;
class QIcon;
class QLabel;
class QLayout;
class QMargins;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace tpos {

// Small pieces the back-office pages share: headings, wrapped notes, a scrolling column.
namespace PageParts {

// A heavy heading line in the text colour, in `role`'s size.
QLabel* heading(const QString& text, QWidget* parent,
                AppTheme::TextRole role = AppTheme::TextRole::titleMedium);
// A wrapped line of text in `tone` (the secondary text colour unless told).
QLabel* note(const QString& text, QWidget* parent, AppTheme::Tone tone = AppTheme::Tone::secondary);
// The blue panel at the head of a page (a shift's state, an invoice's number): rounded, a diagonal
// gradient, every label on it white. Styled through `objectName`, which must be unique on the page.
QFrame* heroPanel(const QString& objectName, QWidget* parent);
// A rounded choice at touch height: dark text on a light blue fill with a leading `icon` when one
// is given; blue with white text when it is checkable and checked. It never takes the focus, so
// the field being typed in keeps it.
QPushButton* chip(const QString& text, QWidget* parent, const QIcon& icon);
// Removes and deletes every item of the layout (nested layouts too).
void clear(QLayout* layout);
// A touch scroll area whose content is a column: frameless, see-through, without a sideways bar,
// scrolled by dragging; the column is returned in `column` (its widget is the area's widget()).
QScrollArea* scrollingColumn(QWidget* parent, QVBoxLayout** column, int margin = 16, int spacing = 12);
// The same with margins that differ by side.
QScrollArea* scrollingColumn(QWidget* parent, QVBoxLayout** column, const QMargins& margins, int spacing);
// Adds `card` to `column`, centred and as wide as the column allows up to `maxWidth`. Centred by
// stretches rather than by alignment, so wrapped text in the card is measured at the card's own
// width and no line is cut off.
void addCentred(QVBoxLayout* column, QWidget* card, int maxWidth);
// A control that turns its value with the mouse wheel (a drop-down list, a slider) inside a
// scrolling page or dialog leaves the wheel to what scrolls: turned over the control, the wheel
// scrolls the page and the value the person never looked at stays; the wheel no longer gives the
// control the focus, and a control being worked (focused by a tap) still takes it.
void leaveWheelToPage(QWidget* control);
// Where an action is refused for a field of a long form: scrolls every scroll area around `field`
// until it and `message` (its reason, below or beside it; may be null) are in view, then gives
// `field` the focus, so the reason is seen without scrolling and the field is ready to type in.
void revealAndFocus(QWidget* field, QWidget* message = nullptr);

} // namespace PageParts
} // namespace tpos
