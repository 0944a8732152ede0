#pragma once

#include "core/utils/provider_container.h"
#include "features/register/models/pos_bootstrap.h"

#include <qcorotask.h>

#include <memory>

namespace tpos {

class ApiClient;
class PosBootstrapRepository;
class SyncService;

// Decides at start-up whether the terminal may go on to the staff selection: the register context
// stored on this terminal, confirmed with the server when a connection exists, and then brought up
// to date by one synchronisation. An unreachable server (no connection, time-out, 5xx) never blocks
// a start: the terminal works on the stored context.
class StartupPosValidation {
public:
    struct Collaborators {
        std::shared_ptr<PosBootstrapRepository> registerContext;
        std::shared_ptr<SyncService> sync;
        std::shared_ptr<ApiClient> api;
    };

    explicit StartupPosValidation(Collaborators collaborators);

    // The validated context. Raises MissingLocalBootstrapException when no usable context is stored
    // (or none is left after the synchronisation), StartupContextException when the context lacks a
    // store, device or register, and the server's refusal when it refused the context.
    QCoro::Task<PosBootstrap> validate();

private:
    Collaborators _c;
};

// Each showing of the start-up screen starts its own validation: nothing of an earlier one is kept.
extern const Provider<StartupPosValidation> startupPosValidationProvider;

} // namespace tpos
