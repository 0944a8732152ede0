#pragma once

#include "shared/ui/theme/app_theme.h"

#include <QColor>
#include <QFrame>

class QLabel;
class QTimer;

namespace tpos {

// What a result in the bottom message bar means; the colour says it.
enum class MessageBarTone {
    success, // green
    failure, // red
    warning, // orange: saved, or done with failures to look at
    neutral, // dark grey: plain information
};

// The message bar at the bottom of the window that pages use to report the result of an action
// (the toast at the top is the other way). One at a time in the whole process: a new one replaces
// the one on screen. It stays `defaultDurationMillis` and lets clicks through.
class AppMessageBar : public QFrame {
    Q_OBJECT
public:
    static constexpr int defaultDurationMillis = 4000;

    static QColor colorOf(MessageBarTone tone);
    // The theme tone the bar of `tone` is filled in.
    static AppTheme::Tone toneOf(MessageBarTone tone);
    // Shows `message` over the window that holds `context`.
    static void show(QWidget* context, const QString& message, MessageBarTone tone);
    static void dismissCurrent();
    static AppMessageBar* current();
    static void setDurationMillis(int millis);

    QString message() const;
    MessageBarTone tone() const { return _tone; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AppMessageBar(QWidget* surface, const QString& message, MessageBarTone tone);
    void place();

    QLabel* _text = nullptr;
    MessageBarTone _tone;
};

// Shorthand for AppMessageBar::show.
inline void showMessageBar(QWidget* context, const QString& message, MessageBarTone tone) {
    AppMessageBar::show(context, message, tone);
}

} // namespace tpos
