#include "features/startup/application/startup_pos_validation.h"

#include "core/api/api_client.h"
#include "core/errors/app_exception.h"
#include "core/errors/app_logger.h"
#include "features/register/data/pos_bootstrap_repository.h"
#include "features/register/models/pos_context_validation.h"
#include "features/startup/application/startup_failure.h"
#include "features/sync/data/sync_service.h"

#include <stdexcept>

namespace tpos {

const Provider<StartupPosValidation> startupPosValidationProvider{
    "startupPosValidation", [](ProviderContainer& container) {
        StartupPosValidation::Collaborators with;
        with.registerContext = container.read(posBootstrapRepositoryProvider);
        with.sync = container.read(syncServiceProvider);
        with.api = container.read(apiClientProvider);
        return std::make_shared<StartupPosValidation>(std::move(with));
    }};

namespace {

// Logged from plain functions: braced lists of literals inside coroutine bodies trip GCC 12.
void logUnusableContext(const std::exception& error) {
    AppLogger::event(QStringLiteral("startup.local_context.unusable"), {{"error", errorDisplayText(error)}});
}

void logUnreachable(const AppException& error) {
    AppLogger::event(
        QStringLiteral("startup.context_check.unreachable"),
        {{"type", appExceptionTypeName(error.type())},
         {"status", error.statusCode() ? QString::number(*error.statusCode()) : QStringLiteral("none")}});
}

// The stored context, or none when it is missing or fails any of the checks applied on reading.
QCoro::Task<std::optional<PosBootstrap>>
readStoredContext(std::shared_ptr<PosBootstrapRepository> repository) {
    try {
        auto reading = repository->loadLocal();
        co_return co_await std::move(reading);
    } catch (const std::exception& error) {
        logUnusableContext(error);
    }
    co_return std::nullopt;
}

} // namespace

StartupPosValidation::StartupPosValidation(Collaborators collaborators) : _c(std::move(collaborators)) {
    if (!_c.registerContext || !_c.sync || !_c.api)
        throw std::invalid_argument("StartupPosValidation needs the register context, sync and client");
}

QCoro::Task<PosBootstrap> StartupPosValidation::validate() {
    auto stored = readStoredContext(_c.registerContext);
    std::optional<PosBootstrap> context = co_await std::move(stored);
    if (!context) throw MissingLocalBootstrapException();

    auto online = _c.sync->isOnline();
    if (co_await std::move(online)) {
        // One step after another: a step that cannot reach the server ends the confirmation there,
        // and the context held before it stays in use.
        try {
            auto confirming = _c.api->validatePosContext();
            co_await std::move(confirming);
            auto synchronizing = _c.sync->synchronize(false);
            co_await std::move(synchronizing);
            auto rereading = _c.registerContext->loadLocal();
            context = co_await std::move(rereading);
        } catch (const AppException& error) {
            if (!error.isUnreachable()) throw;
            logUnreachable(error);
        }
        if (!context) throw MissingLocalBootstrapException();
    }

    const PosContextValidation validation = contextValidation(*context);
    if (!validation.isValid())
        throw StartupContextException(validation.arabicMessage(), validation.englishMessage());
    co_return *context;
}

} // namespace tpos
