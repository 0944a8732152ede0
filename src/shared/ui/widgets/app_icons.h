#pragma once

#include <QColor>
#include <QIcon>

namespace tpos {

// Line glyphs of the screen kit.
enum class AppGlyph {
    menu,
    sidebar,
    back,
    chevronLeft,
    chevronRight,
    home,
    cart,
    creditCard,
    ticket,
    document,
    people,
    box,
    group,
    clock,
    sync,
    printer,
    handheld,
    gear,
    signOut,
    cloudCheck,
    cloudOff,
    warning,
    globe,
    percent,
    payments,
    backspace,
    shift,
    shiftFilled,
    clearAll,
    check,
    checkCircle,
    refresh,
    errorOutline,
    close,
    download,
    search,
    inbox,
    edit,
    location,
    plus,
    minus,
    info,
    lock,
    monitor,
    restaurant,
    store,
    star,
    starFilled,
    kitchen,
    dot,
    tune,
    newLine,
};

// The line icons the screens draw themselves, painted at any size in the given colour so they stay
// sharp on every screen and never depend on the fonts a machine has (no character serves as an icon).
class AppIcons {
public:
    static QIcon phone(QColor color);
    static QIcon lock(QColor color);
    static QIcon eye(QColor color);
    static QIcon eyeOff(QColor color);
    static QIcon signIn(QColor color);
    // The kit's glyphs, drawn in `color`. Direction glyphs (back, chevrons, cursor) point the way
    // their name says; callers flip them for right to left where the direction is a reading one.
    static QIcon glyph(AppGlyph glyph, QColor color);
};

} // namespace tpos
