#include "core/localization/ui_language.h"
#include "features/register/models/pos_context_validation.h"
#include "features/register/presentation/register_screen.h"
#include "shared/ui/router/route_paths.h"
#include "shared/ui/router/router_view.h"
#include "support/app_route_records.h"
#include "support/bidi_layout.h"
#include "support/root_view_support.h"
#include "support/sync_fixture.h"
#include "support/text_icons.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace tpos;

// The register set-up against the demo store of the test back-office: a signed-in account whose
// terminal is not linked to a register yet.
class RegisterScreenUi : public SyncFixture {
protected:
    void SetUp() override {
        SyncFixture::SetUp();
        backoffice->seedDemoStore();
        repository = std::make_shared<PosBootstrapRepository>(api, store, queue, clock);
        context = std::make_shared<PosBootstrapController>(repository, clock);
        await(context->build());
        std::vector<RouteDefinition> rows;
        rows.push_back(tpos::testing::appRouteWith(
            RoutePaths::registerSetup, [this](const RouteMatch& match, QWidget* parent) -> QWidget* {
                return new RegisterScreen({context, repository}, match.queryParameter("returnTo"), parent);
            }));
        for (const char* path : {"/pos", "/pos/retail", "/dashboard"}) {
            rows.push_back(RouteDefinition::pageWithoutTransition(
                path, [](const RouteMatch&, QWidget* parent) -> QWidget* { return new QLabel(parent); }));
        }
        table = std::make_unique<RouteTable>(std::move(rows));
        router = std::make_unique<RouterView>(*table);
        router->setTransitionsEnabled(false);
        router->resize(1280, 720);
    }
    void TearDown() override {
        router.reset();
        settleUi();
    }
    RegisterScreen* screen() const { return qobject_cast<RegisterScreen*>(router->currentPage()); }
    bool listLoaded() {
        return waitUntil(
            [&] { return screen() && screen()->listState() != RegisterScreen::ListState::loading; });
    }
    QList<QPushButton*> cards() const {
        return screen()->findChildren<QPushButton*>(QStringLiteral("RegisterCard"));
    }
    QPushButton* cardOf(const char* id) const {
        for (QPushButton* card : cards()) {
            if (card->property("registerId").toString() == QLatin1String(id) && !card->isHidden())
                return card;
        }
        return nullptr;
    }
    const BackofficeJson* deviceOf(int registerId) const {
        for (const BackofficeJson& device : backoffice->state().devices) {
            if (device.value("register_id", BackofficeJson()).dump() == std::to_string(registerId) ||
                device.value("register_id", BackofficeJson()).dump() ==
                    "\"" + std::to_string(registerId) + "\"")
                return &device;
        }
        return nullptr;
    }

    std::shared_ptr<PosBootstrapRepository> repository;
    std::shared_ptr<PosBootstrapController> context;
    std::unique_ptr<RouteTable> table;
    std::unique_ptr<RouterView> router;
};

TEST_F(RegisterScreenUi, ListsTheStoresRegistersAndATapLinksThisTerminal) {
    router->go("/register?returnTo=%2Fpos%2Fretail");
    ASSERT_TRUE(listLoaded());
    ASSERT_EQ(screen()->registers().size(), 2u);
    QStringList idLines;
    for (QPushButton* card : cards())
        idLines << card->findChild<QLabel*>(QStringLiteral("RegisterCardId"))
                       ->text()
                       .remove(QChar(0x2066))
                       .remove(QChar(0x2069));
    // The Arabic screen labels the id in Arabic.
    EXPECT_TRUE(idLines.join("|").contains(QStringLiteral("المعرّف: 11 • REG-1")))
        << idLines.join("|").toStdString();
    EXPECT_TRUE(idLines.join("|").contains(QStringLiteral("المعرّف: 12 • REG-2")));
    auto* status = screen()->findChild<QLabel*>(QStringLiteral("CurrentContextStatus"));
    ASSERT_NE(status, nullptr);
    EXPECT_FALSE(status->text().contains(QStringLiteral("سياق نقطة البيع جاهز"))) << "no register yet";
    // What is missing is said once, not twice on the same card.
    ASSERT_TRUE(context->current());
    const QString missing = contextValidation(*context->current()).arabicMessage();
    ASSERT_FALSE(contextValidation(*context->current()).isValid());
    int said = 0;
    for (QLabel* label :
         screen()->findChild<QWidget*>(QStringLiteral("CurrentContextCard"))->findChildren<QLabel*>())
        if (!label->isHidden() && label->text().contains(missing)) ++said;
    EXPECT_EQ(said, 1);
    EXPECT_EQ(tpos::testing::textIcons(screen()), QStringList()) << "icons are kit glyphs";

    backoffice->clearRequests();
    cardOf("11")->click();
    EXPECT_TRUE(screen()->isBusy());
    EXPECT_FALSE(cardOf("12")->isEnabled()) << "a second tap waits for the first";
    ASSERT_TRUE(waitUntil([&] { return router->location() == QLatin1String("/pos/retail"); }, 15000))
        << "returnTo honoured";
    EXPECT_NE(deviceOf(11), nullptr) << "this terminal is linked to REG-1 on the server";
    ASSERT_TRUE(context->current());
    EXPECT_EQ(context->current()->posRegister.id, "11");
    EXPECT_EQ(backoffice->requestsTo(QStringLiteral("/api/pos/bootstrap")).size(), 1)
        << "the new register's context, downloaded once";
}

// The id line under a register's name keeps the start edge of the reading direction, as the name
// does, although it is all Latin letters and digits. The card's height comes from the theme, as in
// the program.
TEST_F(RegisterScreenUi, TheIdLineKeepsTheStartEdge) {
    const ScopedAppTheme theme;
    router->show();
    for (const Qt::LayoutDirection direction : {Qt::RightToLeft, Qt::LeftToRight}) {
        router->setLayoutDirection(direction);
        router->go(direction == Qt::RightToLeft ? "/register" : "/register?returnTo=%2Fdashboard");
        ASSERT_TRUE(waitUntil([&] { return screen() && cardOf("11") != nullptr; }));
        auto* id = cardOf("11")->findChild<QLabel*>(QStringLiteral("RegisterCardId"));
        ASSERT_TRUE(waitUntil([&] { return id->isVisible() && id->width() > 300; }));
        const auto ink = tpos::testing::inkColumns(id);
        ASSERT_TRUE(ink.has_value());
        if (direction == Qt::RightToLeft) {
            EXPECT_GT(ink->first, id->width() / 2) << "on the right in a right-to-left layout";
        } else {
            EXPECT_LT(ink->second, id->width() / 2) << "on the left in a left-to-right layout";
        }
    }
}

TEST_F(RegisterScreenUi, WithoutReturnToTheSetUpOpensTheSellingEntry) {
    for (const char* location : {"/register", "/register?returnTo="}) {
        backoffice->state().devices = BackofficeJson::array();
        router->go(QString::fromLatin1(location));
        ASSERT_TRUE(listLoaded());
        cardOf("12")->click();
        EXPECT_TRUE(waitUntil([&] { return router->location() == QLatin1String("/pos"); }, 15000))
            << location;
    }
}

TEST_F(RegisterScreenUi, AnEmptyListOffersTheAutomaticCreation) {
    backoffice->state().registers = BackofficeJson::array();
    router->go("/register?returnTo=%2Fdashboard");
    ASSERT_TRUE(listLoaded());
    auto* create = screen()->findChild<QAbstractButton*>(QStringLiteral("RegisterCreateAutomatically"));
    ASSERT_NE(create, nullptr);
    EXPECT_EQ(tpos::testing::textIcons(screen()), QStringList()) << "the empty list's mark is a kit glyph";
    create->click();
    ASSERT_TRUE(waitUntil([&] { return router->location() == QLatin1String("/dashboard"); }, 15000));
    EXPECT_EQ(backoffice->state().registers.size(), 1u) << "a register was created on the server";
    EXPECT_TRUE(context->current() && PosContextValidation::of(*context->current()).isValid());
}

TEST_F(RegisterScreenUi, FailuresAreReportedAndTheListCanBeReloaded) {
    backoffice->script("GET", "/api/pos/registers", TestBackoffice::fail(503, "down", "down"));
    router->go("/register");
    ASSERT_TRUE(listLoaded());
    EXPECT_EQ(screen()->listState(), RegisterScreen::ListState::failed);
    auto* retry = screen()->findChild<QAbstractButton*>(QStringLiteral("RegisterListRetry"));
    ASSERT_NE(retry, nullptr);
    retry->click();
    ASSERT_TRUE(waitUntil([&] { return screen()->listState() == RegisterScreen::ListState::loaded; }, 15000));
    EXPECT_EQ(screen()->registers().size(), 2u);

    backoffice->script("POST", "*", TestBackoffice::fail(422, "refused", "Register disabled"), -1);
    cardOf("11")->click();
    ASSERT_TRUE(waitUntil([&] { return !screen()->isBusy(); }, 15000));
    EXPECT_EQ(router->location(), "/register") << "stays for another try";
}

TEST(RegisterScreenLabels, TitlesAndIdLines) {
    PosRegister bare;
    bare.id = QStringLiteral("7");
    EXPECT_EQ(RegisterScreen::registerLabel(bare, false), "Register 7");
    EXPECT_EQ(RegisterScreen::registerLabel(bare, true), QStringLiteral("صندوق 7"));
    EXPECT_EQ(RegisterScreen::registerIdLine(bare, false), "ID: 7");
    EXPECT_EQ(RegisterScreen::registerIdLine(bare, true), QStringLiteral("المعرّف: 7"))
        << "no Latin label on an Arabic row";
    PosRegister coded;
    coded.id = QStringLiteral("3");
    coded.code = QStringLiteral("R-1");
    coded.name = QStringLiteral("  ");
    EXPECT_EQ(RegisterScreen::registerLabel(coded, false), "R-1");
    EXPECT_EQ(RegisterScreen::registerIdLine(coded, false), "ID: 3 • R-1");
    EXPECT_EQ(RegisterScreen::registerIdLine(coded, true), QStringLiteral("المعرّف: 3 • R-1"));
    PosRegister named = PosRegister::fromJson(Json::parse(
        R"({"id":11,"name":"الكاشير الرئيسي","name_ar":"الكاشير الرئيسي","name_en":"Main Register"})"));
    EXPECT_EQ(RegisterScreen::registerLabel(named, false), "Main Register")
        << "the English name on an English screen";
    EXPECT_EQ(RegisterScreen::registerLabel(named, true), QStringLiteral("الكاشير الرئيسي"));
}
