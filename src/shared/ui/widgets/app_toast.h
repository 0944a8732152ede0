#pragma once

#include <QColor>
#include <QFrame>
#include <optional>

class QLabel;
class QTimer;

namespace tpos {

// The short message at the top of the window. One toast at a time in the whole process: a new one
// replaces the one on screen at once and gets its full time. Clicks pass through it.
class AppToast : public QFrame {
    Q_OBJECT
public:
    static constexpr QRgb errorColor = 0xFFB42318;
    static constexpr QRgb successColor = 0xFF166534;
    static constexpr int defaultDurationMillis = 3000;

    // Shows `message` on the window that holds `context`. Red when the text reads as an error, green
    // otherwise, unless `background` is given (orange for "saved here, waiting for synchronisation").
    // The icon always follows the wording.
    static void show(QWidget* context, const QString& message,
                     std::optional<QColor> background = std::nullopt);
    // True when the lower-cased message contains one of the error words (Arabic or English).
    static bool looksLikeError(const QString& message);
    // Removes the toast on screen, if any.
    static void dismissCurrent();
    static AppToast* current();
    // How long a toast stays; tests shorten it.
    static void setDurationMillis(int millis);

    QString message() const;
    QColor background() const { return _background; }
    bool showsErrorIcon() const { return _error; }
    // Milliseconds until this toast goes by itself.
    int remainingMillis() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AppToast(QWidget* window, const QString& message, QColor background, bool error);
    void place();

    QLabel* _text = nullptr;
    QTimer* _timer = nullptr;
    QColor _background;
    bool _error = false;
};

} // namespace tpos
