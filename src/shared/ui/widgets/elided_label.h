#pragma once

#include <QLabel>
#include <QStringList>

namespace tpos {

// A label that cuts its text with an ellipsis at the end when the room is too short; the whole text
// stays its text() and its tooltip. It asks for its text's width but takes any width. One line by
// default; given more, it breaks the text between words (inside a word only when one is longer than
// a line) and cuts only the last line, growing to the lines the width needs.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString& text, QWidget* parent = nullptr);

    void setMaximumLines(int lines);
    int maximumLines() const { return _maximumLines; }
    // The lines drawn at the label's width, the last one cut when it is.
    QStringList shownLines() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList linesFor(int width) const;
    int heightOf(int lines) const;

    int _maximumLines = 1;
};

} // namespace tpos
