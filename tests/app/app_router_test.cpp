#include "app/app_router.h"
#include "core/localization/translation_table.h"
#include "features/invoices/data/pos_invoice_local_repository.h"
#include "features/invoices/presentation/invoices_list_page.h"
#include "shared/ui/router/route_paths.h"
#include "shared/ui/widgets/widget_language.h"
#include "support/back_office_page_fixture.h"

#include <QAbstractButton>
#include <QHash>
#include <QListView>
#include <QSet>
#include <QTest>
#include <gtest/gtest.h>
#include <set>
#include <utility>
#include <vector>

using namespace tpos;

namespace {
// A location on `pattern`: a sample value in each parameter segment.
QString samplePath(const QString& pattern) {
    QStringList segments = pattern.split(QLatin1Char('/'));
    for (QString& segment : segments) {
        if (segment.startsWith(QLatin1Char(':'))) segment = QStringLiteral("7");
    }
    return segments.join(QLatin1Char('/'));
}
} // namespace

// Every record is found by its own path, so no earlier pattern shadows it: the router resolves the
// path to that record, the page frame finds it again from the path, and a redirect answers with its
// target. Each page has a builder and names its gates (an open page says so); a path no record
// names is not found.
TEST(AppRouterTable, EveryPathResolvesToItsOwnRecord) {
    const RouteTable& table = AppRouter::router();
    ASSERT_EQ(table.routes().size(), AppRouter::records().size());
    for (const RouteDefinition& record : table.routes()) {
        const QString path = samplePath(record.pattern);
        EXPECT_EQ(table.recordFor(path), &record) << path.toStdString();
        const RouteResolution resolution = table.resolve(path);
        ASSERT_TRUE(resolution.found()) << path.toStdString();
        if (record.kind == RouteKind::redirect) {
            EXPECT_EQ(resolution.route->pattern, RouteLocation::parse(record.redirectTo).path())
                << path.toStdString();
        } else {
            EXPECT_EQ(resolution.route, &record) << path.toStdString() << " is shadowed by an earlier row";
            EXPECT_TRUE(record.build) << path.toStdString() << " has no page";
            EXPECT_TRUE(record.access.has_value()) << path.toStdString() << " names no rules and is closed";
        }
    }
    EXPECT_FALSE(table.resolve(QStringLiteral("/reports")).found());
    EXPECT_EQ(table.recordFor(QStringLiteral("/reports")), nullptr);
    EXPECT_EQ(table.recordFor(QStringLiteral("/invoices/17"))->pattern, RoutePaths::invoices)
        << "a path under a route takes that route's frame and title";
    const RouteResolution login = table.resolve(QStringLiteral("/login?from=expired"));
    ASSERT_TRUE(login.found());
    EXPECT_EQ(login.route->pattern, RoutePaths::login) << "a query does not change the route";
}

// How each screen comes in: the few that slide in, the redirects, and every other one at once.
TEST(AppRouterTable, EachRouteComesInAsItsKindSays) {
    const std::set<QString> slideIn = {"/splash",     "/login", "/register/select", "/pos/restaurant",
                                       "/pos/retail", "/cart",  "/receipt",         "/shift/details/:id",
                                       "/register"};
    const std::set<QString> redirects = {"/", "/payment", "/employees"};
    for (const RouteDefinition& record : AppRouter::router().routes()) {
        const RouteKind expected = slideIn.contains(record.pattern)     ? RouteKind::page
                                   : redirects.contains(record.pattern) ? RouteKind::redirect
                                                                        : RouteKind::pageWithoutTransition;
        EXPECT_EQ(record.kind, expected) << record.pattern.toStdString();
    }
}

// The side navigation's entries: one place each, the sign-out alone below the list, and each on a
// page whose rules can let someone in (a closed route is never offered) and where a tap lands on it.
TEST(AppRouterTable, SideEntriesHaveOnePlaceEachAndOpenRoutes) {
    std::set<SideEntryPosition> positions;
    int footers = 0;
    const RouteTable& table = AppRouter::router();
    for (const RouteDefinition& record : table.routes()) {
        if (!record.sideEntry) continue;
        EXPECT_NE(record.kind, RouteKind::redirect) << record.pattern.toStdString();
        EXPECT_TRUE(record.access.has_value()) << record.pattern.toStdString();
        EXPECT_FALSE(record.pattern.contains(QLatin1Char(':'))) << record.pattern.toStdString();
        EXPECT_EQ(table.resolve(record.entryLocation()).route, &record)
            << "a tap on the entry shows its own route: " << record.pattern.toStdString();
        if (record.sideEntry->footer) {
            ++footers;
            EXPECT_EQ(record.pattern, RoutePaths::employeeSelection);
            continue;
        }
        EXPECT_FALSE(positions.count(record.sideEntry->position)) << record.pattern.toStdString();
        positions.insert(record.sideEntry->position);
        EXPECT_EQ(RouteLocation::parse(record.entryLocation()).path(), record.pattern)
            << "an entry leads to its own route: " << record.pattern.toStdString();
    }
    EXPECT_EQ(footers, 1);
}

// Where back leads from each screen when no page is pushed over it: from the dashboard (and from
// "/payment") to the selling screens, from every other screen to the dashboard.
TEST(AppRouterTable, BackLeadsFromTheDashboardToSellingAndElsewhereHome) {
    const QHash<QString, QString> toSelling{{RoutePaths::dashboard, RoutePaths::pos},
                                            {RoutePaths::payment, RoutePaths::pos}};
    for (const RouteDefinition& record : AppRouter::records()) {
        EXPECT_EQ(record.backTo, toSelling.value(record.pattern, RoutePaths::dashboard))
            << record.pattern.toStdString();
    }
}

// Every title and side entry label of the routes is a text of the translation table in the page's
// language, in both languages: a misspelt key would show the key itself. The selling entry's label
// is the same fixed word in both.
TEST(AppRouterTable, TitlesAndEntryLabelsAreTextsOfTheTable) {
    const QString fixedWord = QStringLiteral("POS");
    for (const QString& language : {QStringLiteral("en"), QStringLiteral("ar")}) {
        const bool arabic = language == QLatin1String("ar");
        QSet<QString> tableTexts;
        for (const QString& text : *TranslationTable::language(language))
            tableTexts.insert(text);
        for (const TranslationEntry& entry : TranslationTable::screenEntries())
            tableTexts.insert(QString::fromUtf8(arabic ? entry.arabic : entry.english));
        QWidget page;
        WidgetLanguage::apply(&page, language);
        int texts = 0;
        for (const RouteDefinition& record : AppRouter::records()) {
            std::vector<std::pair<const char*, RouteText>> shown;
            if (record.title) shown.emplace_back("title", record.title);
            if (record.sideEntry && record.sideEntry->label)
                shown.emplace_back("label", record.sideEntry->label);
            for (const auto& [what, text] : shown) {
                ++texts;
                const QString read = text(&page);
                EXPECT_TRUE(tableTexts.contains(read) || read == fixedWord)
                    << language.toStdString() << " " << what << " of " << record.pattern.toStdString() << ": "
                    << read.toStdString();
            }
        }
        EXPECT_GT(texts, 0);
    }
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

namespace {

// The program on the demo store, on a back-office page (no selling screen shows, so the selling
// screens' periodic synchronisation does not run).
class InvoiceListRouteUi : public BackOfficePageFixture {};

} // namespace

// A void made on the invoice list reaches the back-office at once, with no "Sync now" and no
// selling screen's periodic run: the route hands the change to the synchronisation.
TEST_F(InvoiceListRouteUi, AVoidOnTheInvoiceListReachesTheBackOfficeAtOnce) {
    using namespace tpos;
    startAs(manager, "en");
    Employee voider = *terminal->container.read(activeEmployeeProvider)->current();
    voider.permissions[static_cast<std::size_t>(EmployeeFlag::voidOrders)] = true;
    await(terminal->container.read(activeEmployeeProvider)->activate(voider));
    PosInvoice sale;
    sale.localOfflineUuid = QStringLiteral("00000001-aaaa-4bbb-8ccc-000000000000");
    sale.invoiceNumber = QStringLiteral("INV-2026-0001");
    sale.posMode = PosMode::restaurantCafe;
    sale.totalFils = 1'500;
    sale.subtotalFils = 1'500;
    sale.paidAmountFils = 1'500;
    sale.paymentMethod = QStringLiteral("cash");
    PosPayment cash;
    cash.amountFils = 1'500;
    cash.cashReceivedFils = 1'500;
    sale.payments = {cash};
    sale.status = PosInvoiceStatus::paid;
    sale.syncStatus = SyncStatus::synced;
    sale.createdAt = UtcTime::fromMillis(1'767'600'000'000);
    await(PosInvoiceLocalRepository(store).save(sale));
    go(QStringLiteral("/invoices"));
    auto* list = pageShown<InvoicesListPage>();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !list->isLoading() && list->shownInvoices().size() == 1; }));
    settleUi();
    backoffice->clearRequests();

    const QRect target = list->actionRect(0, InvoiceAction::voidSale);
    QTest::mouseClick(list->listView()->viewport(), Qt::LeftButton, {}, target.center());
    QAbstractButton* confirm = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        QWidget* dialog = dialogNamed("VoidDialog");
        return dialog && (confirm = dialog->findChild<QAbstractButton*>(QStringLiteral("VoidConfirm")));
    }));
    confirm->click();
    ASSERT_TRUE(waitUntil([&] {
        const std::optional<PosInvoice> stored =
            await(PosInvoiceLocalRepository(store).find(sale.localOfflineUuid));
        return stored && stored->status == PosInvoiceStatus::voided;
    }));
    EXPECT_TRUE(waitUntil([&] {
        for (const BackofficeRequest& push : backoffice->requestsTo("/api/pos/sync/push"))
            if (push.body.contains("void")) return true;
        return false;
    })) << "the void is pushed without waiting for Sync now";
}
