#pragma once

#include "shared/ui/theme/app_colors.h"
#include "shared/ui/theme/app_theme.h"

#include <QColor>
#include <QFrame>

class QLabel;
class QTimer;

namespace tpos {

// What a toast reports. The caller says it; the wording never decides.
enum class ToastKind {
    success, // done: green with a tick
    warning, // done, but something needs a look (saved here only, created but not listed yet): orange
    failure, // refused or failed: red with an error mark
};

// The short message at the top of the window. One toast at a time in the whole process: a new one
// replaces the one on screen at once and gets its full time. Clicks pass through it.
class AppToast : public QFrame {
    Q_OBJECT
public:
    static constexpr QRgb errorColor = AppColors::errorDeep;
    static constexpr QRgb successColor = AppColors::successDeep;
    static constexpr QRgb warningColor = AppColors::warningDeep;
    static constexpr int defaultDurationMillis = 3000;

    static QColor colorOf(ToastKind kind);
    // The tone the toast of `kind` is filled in.
    static AppTheme::Tone toneOf(ToastKind kind);
    // Shows `message` on the window that holds `context`, in the colour and with the mark of `kind`.
    static void show(QWidget* context, const QString& message, ToastKind kind);
    // Removes the toast on screen, if any.
    static void dismissCurrent();
    static AppToast* current();
    // How long a toast stays; tests shorten it.
    static void setDurationMillis(int millis);

    QString message() const;
    ToastKind kind() const { return _kind; }
    QColor background() const { return colorOf(_kind); }
    bool showsErrorIcon() const { return _kind == ToastKind::failure; }
    // Milliseconds until this toast goes by itself.
    int remainingMillis() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AppToast(QWidget* window, const QString& message, ToastKind kind);
    void place();

    QLabel* _text = nullptr;
    QTimer* _timer = nullptr;
    ToastKind _kind;
};

} // namespace tpos
