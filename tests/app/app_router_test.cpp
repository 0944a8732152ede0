#include "app/app_router.h"
#include "shared/ui/router/route_paths.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace tpos;

// Every record is found by its own path: the router resolves the path to that record (a sample id
// standing for a parameter), the page frame finds it again from the path, and a redirect answers
// with its target. A path no record names is not found.
TEST(AppRouterTable, EveryPathResolvesToItsOwnRecord) {
    const RouteTable& table = AppRouter::router();
    ASSERT_EQ(table.routes().size(), AppRouter::records().size());
    for (const RouteDefinition& record : table.routes()) {
        QString path = record.pattern;
        path.replace(QStringLiteral(":id"), QStringLiteral("7"));
        EXPECT_EQ(table.recordFor(path), &record) << path.toStdString();
        const RouteResolution resolution = table.resolve(path);
        ASSERT_TRUE(resolution.found()) << path.toStdString();
        if (record.kind == RouteKind::redirect) {
            EXPECT_EQ(resolution.route->pattern, RouteLocation::parse(record.redirectTo).path())
                << path.toStdString();
        } else {
            EXPECT_EQ(resolution.route, &record) << path.toStdString();
            EXPECT_TRUE(record.access.has_value()) << path.toStdString() << " names no rules and is closed";
        }
    }
    EXPECT_FALSE(table.resolve(QStringLiteral("/reports")).found());
    EXPECT_EQ(table.recordFor(QStringLiteral("/reports")), nullptr);
    EXPECT_EQ(table.recordFor(QStringLiteral("/invoices/17"))->pattern, RoutePaths::invoices)
        << "a path under a route takes that route's frame and title";
}

// The side navigation's entries: one place each, the sign-out alone below the list, and each on a
// page whose rules can let someone in (a closed route is never offered).
TEST(AppRouterTable, SideEntriesHaveOnePlaceEachAndOpenRoutes) {
    QSet<int> positions;
    int footers = 0;
    for (const RouteDefinition& record : AppRouter::router().routes()) {
        if (!record.sideEntry) continue;
        EXPECT_NE(record.kind, RouteKind::redirect) << record.pattern.toStdString();
        EXPECT_TRUE(record.access.has_value()) << record.pattern.toStdString();
        EXPECT_FALSE(record.pattern.contains(QLatin1Char(':'))) << record.pattern.toStdString();
        if (record.sideEntry->footer) {
            ++footers;
            EXPECT_EQ(record.pattern, RoutePaths::employeeSelection);
            continue;
        }
        EXPECT_FALSE(positions.contains(record.sideEntry->position)) << record.pattern.toStdString();
        positions.insert(record.sideEntry->position);
        EXPECT_EQ(RouteLocation::parse(record.entryLocation()).path(), record.pattern)
            << "an entry leads to its own route: " << record.pattern.toStdString();
    }
    EXPECT_EQ(footers, 1);
}

// A record without rules is refused to everyone, whatever else it says; an open one says so.
TEST(AppRouterTable, ARecordWithoutRulesIsNeverOffered) {
    const Employee manager = Employee::fromJson(Json::parse(R"({"id":1,"name":"Boss","role":"manager"})"));
    RouteDefinition record = RouteDefinition::pageWithoutTransition(QStringLiteral("/reports"), {});
    record.sideEntry = SideNavigationEntry{};
    EXPECT_FALSE(record.offeredTo({manager, true, true}));
    record.access = RouteAccess::open();
    EXPECT_TRUE(record.offeredTo({manager, true, true}));
    EXPECT_TRUE(record.offeredTo({std::nullopt, false, false}));
}
