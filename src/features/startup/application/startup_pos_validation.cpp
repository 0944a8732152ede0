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

// The stored context, or none when it is missing or not usable at all. A refusal of the offline
// checks comes back with it: only a start without the server has to heed it.
QCoro::Task<std::optional<StoredPosContext>>
readStoredContext(std::shared_ptr<PosBootstrapRepository> repository) {
    try {
        auto reading = repository->loadLocalForStart();
        co_return co_await std::move(reading);
    } catch (const std::exception& error) {
        logUnusableContext(error);
    }
    co_return std::nullopt;
}

// The stored copy may not serve without the server: the terminal stays signed in and waits for a
// connection (the screen offers a retry) instead of being signed out.
[[noreturn]] void refuseOfflineUse(const OfflineUseRefusal& refusal) {
    AppLogger::event(QStringLiteral("startup.local_context.offline_refused"),
                     {{"reason", refusal.englishMessage}});
    throw StartupContextException(refusal.arabicMessage, refusal.englishMessage);
}

} // namespace

StartupPosValidation::StartupPosValidation(Collaborators collaborators) : _c(std::move(collaborators)) {
    if (!_c.registerContext || !_c.sync || !_c.api)
        throw std::invalid_argument("StartupPosValidation needs the register context, sync and client");
}

QCoro::Task<PosBootstrap> StartupPosValidation::validate() {
    auto reading = readStoredContext(_c.registerContext);
    std::optional<StoredPosContext> stored = co_await std::move(reading);
    if (!stored) throw MissingLocalBootstrapException();
    std::optional<PosBootstrap> context = std::move(stored->record);

    auto online = _c.sync->isOnline();
    if (!co_await std::move(online)) {
        if (stored->offlineRefusal) refuseOfflineUse(*stored->offlineRefusal);
    } else {
        // One step after another: a step that cannot reach the server ends the confirmation there,
        // and the context held before it stays in use, as far as it may serve offline.
        try {
            auto confirming = _c.api->validatePosContext();
            co_await std::move(confirming);
            auto synchronizing = _c.sync->synchronize(false);
            co_await std::move(synchronizing);
            auto rereading = readStoredContext(_c.registerContext);
            std::optional<StoredPosContext> reread = co_await std::move(rereading);
            context = reread ? std::optional<PosBootstrap>(std::move(reread->record)) : std::nullopt;
            stored->offlineRefusal.reset(); // the server has confirmed the context
        } catch (const AppException& error) {
            if (!error.isUnreachable()) throw;
            logUnreachable(error);
        }
        if (!context) throw MissingLocalBootstrapException();
        if (stored->offlineRefusal) refuseOfflineUse(*stored->offlineRefusal);
    }

    const PosContextValidation validation = contextValidation(*context);
    if (!validation.isValid())
        throw StartupContextException(validation.arabicMessage(), validation.englishMessage());
    co_return *context;
}

} // namespace tpos
