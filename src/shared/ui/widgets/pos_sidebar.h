#pragma once

#include "shared/ui/router/route_table.h"
#include "shared/ui/widgets/app_icons.h"

#include <QAbstractButton>
#include <QPointer>
#include <functional>
#include <optional>

class QScrollArea;
class QVariantAnimation;
class QVBoxLayout;

namespace tpos {

// One entry of the side navigation. It counts as active when the current route path equals
// `route` (or starts with it, with `prefix`). Active: the primary blue on light blue,
// bold; inactive: the secondary grey. Compact (the icon rail): the icon above a small label; full: an
// icon tile, then the label. The label is also the tooltip. Tapping runs `action`.
class SidebarNavButton : public QAbstractButton {
    Q_OBJECT
public:
    SidebarNavButton(AppGlyph icon, const QString& label, const QString& route, std::function<void()> action,
                     bool prefix = false, bool compact = false, QWidget* parent = nullptr);

    // An entry equal to this one with only the compact flag replaced.
    SidebarNavButton* copyWith(bool compact, QWidget* parent = nullptr) const;
    void setCompact(bool compact);
    bool isCompact() const { return _compact; }

    // The active rule, on `path`.
    static bool matches(const QString& route, bool prefix, const QString& path);
    bool isActive() const;
    const QString& route() const { return _route; }
    QString label() const { return text(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppGlyph _icon;
    QString _route;
    std::function<void()> _action;
    bool _prefix;
    bool _compact;
};

// The side navigation rail: a header, the scrolling list of entries and a footer entry. 252 wide,
// or the 76 wide icon rail when collapsed (the shared state, forced while the window is narrower
// than 760); the width changes over 220 ms. `inDrawer` lays it out as if the window were wide.
class PosSidebar : public QWidget {
    Q_OBJECT
public:
    static constexpr int expandedWidth = 252;
    static constexpr int collapsedWidth = 76;

    // `origin` is the page frame that the rail serves (its router, path and shell); the rail itself
    // when null.
    PosSidebar(QList<QWidget*> entries, SidebarNavButton* footer, bool inDrawer = false,
               QWidget* origin = nullptr, QWidget* parent = nullptr);

    bool isCollapsed() const;
    // Entries show their compact form (collapsed, or narrower than 180 while animating).
    bool isCompact() const { return _compact; }
    bool isInDrawer() const { return _inDrawer; }
    QList<SidebarNavButton*> navButtons() const;
    SidebarNavButton* footer() const { return _footer; }
    QAbstractButton* headerButton() const { return _headerButton; }
    // The width the rail is heading for.
    int targetWidth() const { return isCollapsed() ? collapsedWidth : expandedWidth; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    QWidget* origin() const { return _origin ? _origin.data() : const_cast<PosSidebar*>(this); }

private:
    void follow(bool animate);
    void applyWidth(int width);
    void buildHeader();
    bool windowIsNarrow() const;

    QList<QWidget*> _entries;
    SidebarNavButton* _footer;
    bool _inDrawer;
    QPointer<QWidget> _origin;
    bool _compact = false;
    QWidget* _header = nullptr;
    QAbstractButton* _headerButton = nullptr;
    QVBoxLayout* _layout = nullptr;
    QVariantAnimation* _animation = nullptr;
};

// One entry of the terminal's side navigation, as its route's record describes it.
struct SidebarEntrySpec {
    AppGlyph icon;
    QString label;
    QString route;    // active for
    bool prefix;      // active for paths under `route` too
    QString location; // where a tap goes
    bool footer;      // the entry below the list
};
// The entries that the routes of `table` offer to `viewer` (RouteDefinition::offeredTo: exactly
// where the route lets the person in), in their order, the footer last, labelled in the language of
// `context`.
QList<SidebarEntrySpec> defaultSidebarEntries(const RouteTable& table, const QWidget* context,
                                              const RouteViewer& viewer);

// The terminal's side navigation: the entries of the table of `origin`'s router, offered to the
// employee, register and shift of `origin`'s shell.
class DefaultPosSidebar : public PosSidebar {
    Q_OBJECT
public:
    DefaultPosSidebar(bool inDrawer, QWidget* origin, QWidget* parent = nullptr);

private:
    static QList<QWidget*> buildEntries(QWidget* origin, bool inDrawer);
    static SidebarNavButton* buildFooter(QWidget* origin, bool inDrawer);
};

} // namespace tpos
