#pragma once

#include <QIcon>
#include <QPushButton>
#include <functional>

class QTimer;

namespace tpos {

// The colours of a button, as the theme's style sheet knows them.
enum class AppButtonVariant { primary, secondary, outline, text, destructive };
// Minimum height and side padding.
enum class AppButtonSize { small, medium, large };

// The screens' filled button. Without an action it is disabled and dimmed; while busy it shows a
// turning arc in place of its icon and takes no clicks.
class AppButton : public QPushButton {
    Q_OBJECT
public:
    AppButton(const QString& label, std::function<void()> action,
              AppButtonVariant variant = AppButtonVariant::primary,
              AppButtonSize size = AppButtonSize::medium, QWidget* parent = nullptr);

    // Replaces the action; none disables the button.
    void setAction(std::function<void()> action);
    void setLeadingIcon(const QIcon& icon);
    void setBusy(bool busy);
    bool isBusy() const { return _busy; }

private:
    void refresh();

    std::function<void()> _action;
    QIcon _icon;
    bool _busy = false;
    int _angle = 0;
    QTimer* _spin = nullptr;
};

} // namespace tpos
