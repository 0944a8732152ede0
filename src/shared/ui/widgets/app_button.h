#pragma once

#include "shared/ui/widgets/app_icons.h"

#include <QAbstractButton>
#include <QIcon>
#include <functional>
#include <optional>

class QTimer;

namespace tpos {

// The button's colours: background, text and icon, border.
enum class AppButtonVariant {
    primary,   // blue, white text
    secondary, // near-black, white text
    success,   // green, white text
    danger,    // red, white text
    warning,   // orange, dark text
    ghost,     // no fill, blue text
    outline,   // no fill, blue text, blue 1 px border
    soft,      // light blue, blue text
};

// Minimum height and inset at each side: small 44/12, medium 52/16, large 60/24, xl 68/32.
enum class AppButtonSize { small, medium, large, xl };

// The screens' standard button: an icon, a gap of 8 and the label (bold, centred, at most two
// lines, then cut with an ellipsis), on the variant's colours with corners of 6. Without an action
// it is disabled and looks it: a filled variant's fill drops to 45 %, a light variant (soft, ghost,
// outline) turns grey; a tap then shows the disabled reason, when one is set. While busy it shows a turning
// arc in place of its icon and takes no clicks. With `expand` it takes the full width it is given; otherwise
// it is as wide as its content.
class AppButton : public QAbstractButton {
    Q_OBJECT
public:
    AppButton(const QString& label, std::function<void()> action,
              AppButtonVariant variant = AppButtonVariant::primary,
              AppButtonSize size = AppButtonSize::medium, QWidget* parent = nullptr);
    // The same with a kit glyph drawn in the variant's text colour.
    AppButton(const QString& label, std::function<void()> action, AppButtonVariant variant,
              AppButtonSize size, AppGlyph glyph, bool expand = false, QWidget* parent = nullptr);

    static int minimumHeightOf(AppButtonSize size);
    static int sideInsetOf(AppButtonSize size);
    static QColor backgroundOf(AppButtonVariant variant);
    static QColor foregroundOf(AppButtonVariant variant);

    // Replaces the action; none disables the button.
    void setAction(std::function<void()> action);
    // Why the button is disabled, for a touch screen that shows no tooltips: a tap on the disabled
    // button shows it in a red toast. Empty: the tap does nothing.
    void setDisabledReason(const QString& reason);
    QString disabledReason() const;
    bool hasAction() const { return static_cast<bool>(_action); }
    void setLeadingIcon(const QIcon& icon);
    void setGlyph(AppGlyph glyph);
    void setBusy(bool busy);
    bool isBusy() const { return _busy; }
    void setExpand(bool expand);
    bool expands() const { return _expand; }
    AppButtonVariant variant() const { return _variant; }
    AppButtonSize buttonSize() const { return _size; }
    // How many lines the label takes at the current width (1 or 2).
    int labelLineCount() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    QFont labelFont() const;
    // The label broken into at most two lines for a content width; the second is elided.
    QStringList labelLines(int contentWidth) const;
    int iconSpace() const;

    std::function<void()> _action;
    AppButtonVariant _variant;
    AppButtonSize _size;
    QIcon _icon;
    std::optional<AppGlyph> _glyph;
    bool _busy = false;
    bool _expand = false;
    int _angle = 0;
    QTimer* _spin = nullptr;
};

// Gives any control the disabled reason of AppButton::setDisabledReason: while `control` is disabled,
// a tap on it shows `reason` in a red toast (a touch screen shows no tooltips). Empty: nothing.
void setDisabledReason(QWidget* control, const QString& reason);

// The cart's pay button: "Pay" / "دفع", green, large, a payments icon, always the full width.
// No action disables it (an empty cart).
class PayButton : public AppButton {
    Q_OBJECT
public:
    explicit PayButton(std::function<void()> action, QWidget* parent = nullptr);
};

// The cart's discount button: "Discount" / "خصم", soft blue, medium, a percent icon, never expanded.
class DiscountButton : public AppButton {
    Q_OBJECT
public:
    explicit DiscountButton(std::function<void()> action, QWidget* parent = nullptr);
};

} // namespace tpos
