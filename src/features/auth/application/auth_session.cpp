#include "features/auth/application/auth_session.h"

#include "core/errors/app_exception.h"
#include "core/utils/detached_task.h"
#include "features/auth/data/auth_repository.h"

#include <QPointer>

namespace tpos {

const Provider<AuthSession> authSessionProvider{"authSession", [](ProviderContainer& container) {
                                                    return std::make_shared<AuthSession>(
                                                        container.read(authRepositoryProvider));
                                                }};

namespace {

QCoro::Task<> evaluate(QPointer<AuthSession> session, std::shared_ptr<AuthRepository> repository,
                       std::function<void(AsyncValue<bool>)> finish) {
    AsyncValue<bool> result = AsyncValue<bool>::loading();
    try {
        auto restoring = repository->restoreSession();
        const bool restored = co_await std::move(restoring);
        result = AsyncValue<bool>::data(restored);
    } catch (const std::exception& error) {
        result = AsyncValue<bool>::error(errorDisplayText(error));
    }
    if (session) finish(std::move(result));
}

} // namespace

AuthSession::AuthSession(std::shared_ptr<AuthRepository> repository)
    : StateNotifier(AsyncValue<bool>::loading()), _repository(std::move(repository)) {
    invalidate();
}

void AuthSession::invalidate() {
    const int generation = ++_generation;
    if (!state().isLoading()) setState(AsyncValue<bool>::loading(state().value()));
    QPointer<AuthSession> self(this);
    std::function<void(AsyncValue<bool>)> finish = [self, generation](AsyncValue<bool> value) {
        if (self) self->finish(generation, std::move(value));
    };
    std::shared_ptr<AuthRepository> repository = _repository;
    runDetached(QStringLiteral("auth.session.evaluate"),
                [self, repository, finish]() { return evaluate(self, repository, finish); });
}

void AuthSession::finish(int generation, AsyncValue<bool> value) {
    if (generation != _generation) return;
    setState(std::move(value));
}

} // namespace tpos
