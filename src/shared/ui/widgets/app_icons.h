#pragma once

#include <QColor>
#include <QIcon>

namespace tpos {

// The few line icons the screens draw themselves (the platform's icon theme has no phone, lock or
// eye), painted at any size in the given colour so they stay sharp on every screen.
class AppIcons {
public:
    static QIcon phone(QColor color);
    static QIcon lock(QColor color);
    static QIcon eye(QColor color);
    static QIcon eyeOff(QColor color);
    static QIcon signIn(QColor color);
};

} // namespace tpos
