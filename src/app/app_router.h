#pragma once

#include "shared/ui/router/route_table.h"

namespace tpos {

// The application's one route table, built on first use and kept for the life of the process.
class AppRouter {
public:
    static const RouteTable& router();
    // The program's screens, one record each in table order, with their own page builders (the
    // gates not yet around them).
    static std::vector<RouteDefinition> records();
    // The rows of `router`: the records, each page wrapped in the gates its record names.
    static std::vector<RouteDefinition> routes();
};

} // namespace tpos
