#include "app/app_router.h"
#include "shared/ui/router/route_table.h"

#include <gtest/gtest.h>

#include <QWidget>

using namespace tpos;

namespace {
QWidget* noPage(const RouteMatch&, QWidget*) {
    return nullptr;
}

// A table shaped like the application's: fixed redirects around pages, one with a parameter.
RouteTable sampleTable() {
    return RouteTable({
        RouteDefinition::redirect("/", "/splash"), RouteDefinition::page("/splash", noPage),
        RouteDefinition::pageWithoutTransition("/pos", noPage), RouteDefinition::page("/pos/retail", noPage),
        RouteDefinition::page("/cart", noPage), RouteDefinition::redirect("/payment", "/cart"),
        RouteDefinition::page("/shift/details/:id", noPage), RouteDefinition::page("/register", noPage),
        RouteDefinition::redirect("/employees", "/employee-selection"),
        RouteDefinition::page("/employee-selection", noPage),
        RouteDefinition::page("/employees/manage", noPage),
        RouteDefinition::page("/:anything", noPage), // a later catch-all never hides an earlier row
    });
}

// A chain of `length` redirects /r0 -> /r1 -> ... -> /end.
RouteTable redirectChain(int length) {
    std::vector<RouteDefinition> rows;
    for (int i = 0; i < length; ++i) {
        rows.push_back(RouteDefinition::redirect(QStringLiteral("/r%1").arg(i),
                                                 i + 1 < length ? QStringLiteral("/r%1").arg(i + 1)
                                                                : QStringLiteral("/end")));
    }
    rows.push_back(RouteDefinition::page("/end", noPage));
    return RouteTable(std::move(rows));
}
} // namespace

TEST(RouteTable, ResolvesLocationsInTableOrder) {
    struct Case {
        const char* location;
        const char* pattern; // the route that must win
        const char* shownAt; // the location on screen after redirects
        const char* why;
    };
    const Case cases[] = {
        {"/", "/splash", "/splash", "start-up goes through the redirect of /"},
        {"", "/splash", "/splash", "an empty location is /"},
        {"/payment?x=1", "/cart", "/cart", "a redirect drops the requested query"},
        {"/employees", "/employee-selection", "/employee-selection", "employees list redirect"},
        {"/employees/manage?source=selection", "/employees/manage", "/employees/manage?source=selection",
         "a page keeps its query"},
        {"/pos/retail", "/pos/retail", "/pos/retail", "no child routes: /pos/retail is its own row"},
        {"/pos/", "/pos", "/pos", "a trailing slash is dropped"},
        {"/shift/details/abc", "/shift/details/:id", "/shift/details/abc", "path parameter"},
        {"/cart", "/cart", "/cart", "an earlier literal row beats the later catch-all"},
        {"/anything-else", "/:anything", "/anything-else",
         "the catch-all still matches what nothing else does"},
        {"payment", "/cart", "/cart", "a location without its leading slash"},
    };
    const RouteTable table = sampleTable();
    for (const Case& c : cases) {
        const RouteResolution resolution = table.resolve(QString::fromUtf8(c.location));
        ASSERT_TRUE(resolution.found()) << c.why << ": " << resolution.error.toStdString();
        EXPECT_EQ(resolution.route->pattern, QString::fromUtf8(c.pattern)) << c.why;
        EXPECT_EQ(resolution.match.location.toString(), QString::fromUtf8(c.shownAt)) << c.why;
    }
}

TEST(RouteTable, DecodesParametersAndKeepsTheEncodedReturnPath) {
    const RouteTable table = sampleTable();
    struct Case {
        const char* location;
        const char* id;
        const char* matchedPath;
        const char* why;
    };
    const Case cases[] = {
        {"/shift/details/abc?from=list", "abc", "/shift/details/abc", "the return path has no query"},
        {"/shift/details/a%2Fb", "a/b", "/shift/details/a%2Fb",
         "an encoded slash stays inside the one segment"},
        {"/shift/details/%D9%88%D8%B1%D8%AF%D9%8A%D8%A9", "وردية",
         "/shift/details/%D9%88%D8%B1%D8%AF%D9%8A%D8%A9", "non-ASCII ids are decoded"},
    };
    for (const Case& c : cases) {
        const RouteResolution resolution = table.resolve(QString::fromUtf8(c.location));
        ASSERT_TRUE(resolution.found()) << c.why;
        EXPECT_EQ(resolution.match.pathParameter("id"), QString::fromUtf8(c.id)) << c.why;
        EXPECT_EQ(resolution.match.matchedPath, QString::fromUtf8(c.matchedPath)) << c.why;
    }
    EXPECT_EQ(table.resolve("/register").match.pathParameter("id"), QString())
        << "a missing parameter is empty";
}

TEST(RouteTable, ReturnToRoundTripsThroughTheQuery) {
    // A gate sends "/pos/retail" to set-up as returnTo; the register screen reads it back.
    const QString location = RouteLocation::withQuery("/register", "returnTo", "/pos/retail");
    EXPECT_EQ(location, "/register?returnTo=%2Fpos%2Fretail");
    const auto table = sampleTable(); // the resolution points into the table
    const RouteResolution resolution = table.resolve(location);
    ASSERT_TRUE(resolution.found());
    EXPECT_EQ(resolution.route->pattern, "/register");
    EXPECT_EQ(resolution.match.queryParameter("returnTo"), "/pos/retail");

    // A return location that itself carries a query survives as one value.
    const QString nested = RouteLocation::withQuery("/shift", "returnTo", "/pos?source=sidebar&x=a b");
    EXPECT_EQ(RouteLocation::parse(nested).queryParameter("returnTo"), "/pos?source=sidebar&x=a b");
    EXPECT_EQ(RouteLocation::parse("/invoices?source=sidebar").queryParameter("source"), "sidebar");
    EXPECT_FALSE(RouteLocation::parse("/invoices").hasQueryParameter("source"));
}

TEST(RouteTable, UnknownLocationsAndLongRedirectChainsEndInTheErrorPage) {
    const RouteResolution unknown = sampleTable().resolve("/unknown/deeper");
    EXPECT_FALSE(unknown.found());
    EXPECT_EQ(unknown.error, "no routes for location: /unknown/deeper");

    EXPECT_TRUE(redirectChain(RouteTable::redirectLimit).resolve("/r0").found()) << "5 redirects are allowed";
    const RouteResolution tooMany = redirectChain(RouteTable::redirectLimit + 1).resolve("/r0");
    EXPECT_FALSE(tooMany.found()) << "the sixth redirect ends in the error page";
    EXPECT_TRUE(tooMany.error.startsWith("too many redirects"));

    const RouteTable loop({RouteDefinition::redirect("/a", "/b"), RouteDefinition::redirect("/b", "/a")});
    EXPECT_FALSE(loop.resolve("/a").found()) << "a loop ends instead of spinning";
}

TEST(RouteTable, ApplicationTableHoldsItsFixedRedirects) {
    const RouteTable& table = AppRouter::router();
    EXPECT_EQ(&table, &AppRouter::router()) << "built once";
    struct Case {
        const char* from;
        const char* to;
    };
    for (const Case& c :
         {Case{"/", "/splash"}, Case{"/payment", "/cart"}, Case{"/employees", "/employee-selection"}}) {
        const auto it = std::find_if(table.routes().begin(), table.routes().end(),
                                     [&](const RouteDefinition& row) { return row.pattern == c.from; });
        ASSERT_NE(it, table.routes().end()) << c.from;
        EXPECT_EQ(it->kind, RouteKind::redirect) << c.from;
        EXPECT_EQ(it->redirectTo, c.to) << c.from;
    }
}
