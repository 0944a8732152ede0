#pragma once

#include "app/app_router.h"

#include <QLabel>
#include <map>
#include <stdexcept>

namespace tpos::testing {

// The program's record of the route `pattern` (its gates, title, page frame and side navigation
// entry) with a test's own page builder and no gates: a page framed and offered as the program
// frames and offers it.
inline RouteDefinition appRouteWith(const QString& pattern, PageBuilder build) {
    for (RouteDefinition row : AppRouter::records()) {
        if (row.pattern != pattern) continue;
        row.kind = RouteKind::pageWithoutTransition;
        row.build = std::move(build);
        return row;
    }
    throw std::logic_error("the program has no route " + pattern.toStdString());
}

// Every record of the program without gates: the pages of `pages` built by the test, every other
// page a label naming its pattern. The side navigation on such a table lists what the program's does.
inline std::vector<RouteDefinition> appRoutesWith(const std::map<QString, PageBuilder>& pages) {
    std::vector<RouteDefinition> rows;
    for (RouteDefinition row : AppRouter::records()) {
        if (row.kind != RouteKind::redirect) {
            row.kind = RouteKind::pageWithoutTransition;
            const auto page = pages.find(row.pattern);
            if (page != pages.end()) {
                row.build = page->second;
            } else {
                row.build = [pattern = row.pattern](const RouteMatch&, QWidget* parent) -> QWidget* {
                    return new QLabel(pattern, parent);
                };
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace tpos::testing
