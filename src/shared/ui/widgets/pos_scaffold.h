#pragma once

#include <QPointer>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;

namespace tpos {

class PosSidebar;
struct RouteDefinition;

// The page frame of every screen. From the record of its route (RouteDefinition: root or not, side
// navigation or not, default bar or not, title), the store-account sign-in and its own width it
// decides where the side navigation goes:
// - wanted when signed in, on a route that is not a root route and allows the side navigation (not
//   the staff selection, the register set-up, the receipt, the selling pages), and not `hideSidebar`;
// - beside the body at 760 wide and more; below that in a drawer (252 wide, from the leading edge)
//   behind a menu button;
// Above the body: `header` (as a rule a PosTopbar), with the menu button before it in drawer mode;
// without a header, a default navigation bar titled after the route, except on root routes and
// routes without one (the selling routes). The body fills the rest: with `fullBleed` as it is,
// otherwise centred, at most 1080 wide, inset 12 (8 when the body area is narrower than 700).
//
//     auto* frame = new PosScaffold(body, new PosTopbar(title), {.fullBleed = true}, this);
struct PosScaffoldOptions {
    // Never show the side navigation, even where the route allows it.
    bool hideSidebar = false;
    // The body fills the whole area below the header, neither centred nor inset.
    bool fullBleed = false;
};

class PosScaffold : public QWidget {
    Q_OBJECT
public:
    using Options = PosScaffoldOptions;

    static constexpr int narrowBelow = 760;
    static constexpr int maxBodyWidth = 1080;

    PosScaffold(QWidget* body, QWidget* header = nullptr, Options options = {}, QWidget* parent = nullptr);

    // The default bar's title on `route` (the program's name without a route or a title).
    static QString titleForRoute(const RouteDefinition* route, const QWidget* context);

    QWidget* body() const { return _body; }
    QWidget* header() const { return _header; }
    QString path() const { return _path; }
    // The side navigation is wanted on this page (signed in, a shell path, not hidden).
    bool sidebarWanted() const;
    // The rail stands beside the body (wide and wanted).
    bool sidebarBeside() const { return _sidebar != nullptr; }
    // Narrow and wanted: the navigation sits in the drawer behind a menu button.
    bool drawerMode() const { return _drawerMode; }
    PosSidebar* sidebar() const { return _sidebar; }
    QToolButton* menuButton() const { return _menuButton; }
    // The default navigation bar, when the page shows one.
    QWidget* navigationBar() const { return _navigationBar; }
    // The inset around the body (0 with fullBleed).
    int bodyInset() const;

    // The menu action: expands the shared rail state, then opens the drawer.
    void openDrawer();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    QToolButton* buildMenuButton(QWidget* parent);

    QPointer<QWidget> _body;
    QPointer<QWidget> _header;
    bool _hideSidebar;
    bool _fullBleed;
    QString _path;
    bool _drawerMode = false;
    bool _built = false;
    bool _builtNarrow = false;
    bool _builtWanted = false;
    QVBoxLayout* _column = nullptr;
    QWidget* _top = nullptr;
    QWidget* _navigationBar = nullptr;
    QToolButton* _menuButton = nullptr;
    PosSidebar* _sidebar = nullptr;
    QWidget* _bodyArea = nullptr;
    QHBoxLayout* _row = nullptr;
};

} // namespace tpos
