#pragma once

#include <QString>
#include <optional>

namespace tpos {

// Error texts that are kept in the store (queue entries, synchronisation error records): a failed
// request's text can quote what it was sent, so the secrets SecretText knows of (tokens after
// "Bearer", the session token, passwords) are blanked, and the text is capped so that one runaway
// reply cannot bloat the store.
namespace SyncErrorText {

inline constexpr qsizetype limit = 500;

// Redacted, then cut to its first 500 characters (never half a surrogate pair).
QString safe(const QString& text);
std::optional<QString> safe(const std::optional<QString>& text);

} // namespace SyncErrorText
} // namespace tpos
