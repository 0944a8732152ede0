#include "features/auth/data/auth_register_context.h"

#include "core/errors/app_exception.h"

namespace tpos {

const Provider<AuthRegisterContext> authRegisterContextProvider{
    "authRegisterContext", [](ProviderContainer& container) -> std::shared_ptr<AuthRegisterContext> {
        return std::make_shared<StoredRegisterContext>(container.read(offlineStoreProvider));
    }};

namespace {
const QString bootstrapCollection = QStringLiteral("bootstrap");
const QString activeKey = QStringLiteral("active");
} // namespace

QCoro::Task<std::optional<Json>> StoredRegisterContext::loadLocalStoreId() {
    const std::optional<Json> record = co_await _store->get(bootstrapCollection, activeKey);
    if (!record || record->is_null()) co_return std::nullopt;
    if (!record->is_object() || !record->contains("store") || !(*record)["store"].is_object()) {
        throw AppException(QStringLiteral("Stored register context is unreadable"),
                           AppExceptionType::invalidResponse);
    }
    const Json& store = (*record)["store"];
    co_return store.contains("id") ? store["id"] : Json();
}

QCoro::Task<> StoredRegisterContext::restoreEmployeeBootstrap(QString phone) {
    const QString metadataKey = QStringLiteral("active_employee_phone");
    co_await _store->setMetadata(metadataKey, Json(phone));
    const QString employeeKey = QStringLiteral("employee_") + phone;
    const std::optional<Json> kept = co_await _store->get(bootstrapCollection, employeeKey);
    if (kept && kept->is_object()) co_await _store->put(bootstrapCollection, activeKey, *kept);
}

} // namespace tpos
