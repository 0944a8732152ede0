#pragma once

#include "shared/ui/router/route_table.h"

namespace tpos {

// The application's one route table, built on first use and kept for the life of the process.
class AppRouter {
public:
    static const RouteTable& router();
    // The rows in table order; `router` holds exactly these.
    static std::vector<RouteDefinition> routes();
};

} // namespace tpos
