#pragma once

#include "core/utils/provider_container.h"

#include <qcorotask.h>

#include <QString>
#include <functional>
#include <optional>

namespace tpos {

// The platform's cloud push-messaging client, one operation each. This terminal only registers
// its token with the back-office; it handles no incoming message.
class PushMessagingClient {
public:
    using TokenListener = std::function<void(const QString& token)>;

    virtual ~PushMessagingClient() = default;
    // Initialises the platform's cloud services when they are not yet; throws when push is not
    // available on this machine.
    virtual QCoro::Task<> ensureInitialized() = 0;
    // True when the user denied notifications.
    virtual QCoro::Task<bool> requestPermissionDenied() = 0;
    virtual QCoro::Task<std::optional<QString>> currentToken() = 0;
    // Every new token as it changes, for the rest of the process.
    virtual void listenForTokenChanges(TokenListener listener) = 0;
};

// No cloud push SDK exists for this desktop build: initialisation reports that push is unavailable.
class UnavailablePushMessagingClient final : public PushMessagingClient {
public:
    QCoro::Task<> ensureInitialized() override;
    QCoro::Task<bool> requestPermissionDenied() override { co_return true; }
    QCoro::Task<std::optional<QString>> currentToken() override { co_return std::nullopt; }
    void listenForTokenChanges(TokenListener) override {}
};

extern const Provider<PushMessagingClient> pushMessagingClientProvider;

} // namespace tpos
