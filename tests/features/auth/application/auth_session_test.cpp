#include "core/offline/offline_store.h"
#include "core/storage/app_storage.h"
#include "features/auth/application/auth_session.h"
#include "support/async_test.h"
#include "support/backoffice_fixture.h"

using namespace tpos;

class AuthSessionTest : public BackofficeFixture {};

TEST_F(AuthSessionTest, IsEvaluatedOnFirstReadAndAgainWhenInvalidated) {
    ProviderContainer container;
    container.overrideWith(apiClientProvider, std::shared_ptr<ApiClient>(std::move(client)));
    const std::shared_ptr<AuthSession> session = container.read(authSessionProvider);
    ASSERT_TRUE(waitUntil([&] { return !session->state().isLoading(); }));
    EXPECT_EQ(session->state().value(), false) << "nothing stored: signed out";

    // A stored session with its register context, accepted by the server.
    await(container.read(appStorageProvider)
              ->setSecureString(QStringLiteral("auth_token"), backoffice->issueToken()));
    const Json context = Json::parse(R"({
        "store": {"id": 1}, "user": {"id": 9001},
        "device": {"id": 71, "device_code": "pos-test-device"}, "register": {"id": 11, "code": "REG-1"},
        "offline_settings": {"allow_offline_sales": true}, "_cached_at": "2026-01-01T00:00:00.000Z"
    })");
    await(container.read(offlineStoreProvider)
              ->put(QStringLiteral("bootstrap"), QStringLiteral("active"), context));
    BackofficeJson ok = BackofficeJson::object();
    ok["ok"] = true;
    backoffice->script("GET", QStringLiteral("/api/pos/context"), TestBackoffice::ok(ok));
    session->invalidate();
    EXPECT_TRUE(session->state().isLoading());
    EXPECT_EQ(session->state().value(), false) << "the previous answer stays visible meanwhile";
    ASSERT_TRUE(waitUntil([&] { return !session->state().isLoading(); }));
    EXPECT_EQ(session->state().value(), true);
}
