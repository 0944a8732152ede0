#pragma once

#include "app/app_router.h"
#include "core/localization/ui_language.h"
#include "features/staff/models/employee.h"
#include "shared/ui/router/route_paths.h"
#include "shared/ui/router/route_table.h"
#include "shared/ui/router/router_view.h"
#include "shared/ui/widgets/overlay_host.h"
#include "shared/ui/widgets/pos_scaffold.h"
#include "shared/ui/widgets/pos_shell.h"
#include "shared/ui/widgets/pos_topbar.h"
#include "shared/ui/widgets/widget_language.h"
#include "support/async_test.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace kit_test {

// How the test routes build their frame.
struct FrameOptions {
    bool topbar = false;
    bool hideSidebar = false;
    bool fullBleed = false;
};

inline FrameOptions& frameOptions() {
    static FrameOptions options;
    return options;
}

inline QWidget* framePage(const tpos::RouteMatch& match, QWidget* parent) {
    using namespace tpos;
    const FrameOptions& options = frameOptions();
    QWidget* header =
        options.topbar ? new PosTopbar(QStringLiteral("Title ") + match.location.path(), {}, true, {}, parent)
                       : nullptr;
    auto* body = new QLabel(QStringLiteral("body"), parent);
    body->setObjectName(QStringLiteral("FrameBody"));
    body->setAlignment(Qt::AlignCenter);
    return new PosScaffold(body, header, {.hideSidebar = options.hideSidebar, .fullBleed = options.fullBleed},
                           parent);
}

// The program's route records, each page (and each redirect, so that "/" and "/payment" can be
// visited) nothing but the frame around a label, plus a detail path under the invoice list.
inline const tpos::RouteTable& frameRoutes() {
    using namespace tpos;
    static const RouteTable table([] {
        std::vector<RouteDefinition> rows;
        for (RouteDefinition row : AppRouter::records()) {
            row.kind = RouteKind::pageWithoutTransition;
            row.redirectTo.clear();
            row.build = framePage;
            rows.push_back(row);
            if (row.pattern == RoutePaths::invoices) {
                row.pattern = RoutePaths::invoices + QStringLiteral("/:id");
                row.sideEntry.reset();
                rows.push_back(row);
            }
        }
        return rows;
    }());
    return table;
}

inline tpos::Employee employeeWith(const QString& role, std::initializer_list<tpos::EmployeeFlag> flags,
                                   bool active = true) {
    tpos::Employee employee;
    employee.id = QStringLiteral("e1");
    employee.name = QStringLiteral("Sara");
    employee.role = role;
    employee.active = active;
    for (tpos::EmployeeFlag flag : flags)
        employee.permissions[static_cast<std::size_t>(flag)] = true;
    return employee;
}

inline void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A window with a router over the frame routes and a shell whose answers the test sets.
class KitWindow {
public:
    explicit KitWindow(const char* language = "en", int width = 1280, int height = 720) {
        using namespace tpos;
        window.resize(width, height);
        WidgetLanguage::apply(&window, QString::fromLatin1(language));
        OverlayHost::install(&window);
        shell = new FixedPosShell;
        PosShell::install(&window, shell);
        shell->sidebar().setCollapsed(false);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        router = new RouterView(frameRoutes(), &window);
        router->setTransitionsEnabled(false);
        layout->addWidget(router);
        window.show();
    }
    ~KitWindow() {
        shell->sidebar().setCollapsed(false);
        frameOptions() = {};
    }

    tpos::PosScaffold* go(const QString& location) {
        router->go(location);
        settle();
        return frame();
    }
    tpos::PosScaffold* frame() const { return qobject_cast<tpos::PosScaffold*>(router->currentPage()); }
    tpos::OverlayHost* overlay() { return tpos::OverlayHost::of(&window); }

    QWidget window;
    tpos::RouterView* router = nullptr;
    tpos::FixedPosShell* shell = nullptr;
};

} // namespace kit_test
