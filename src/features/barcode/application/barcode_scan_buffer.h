#pragma once

#include "core/utils/clock.h"

#include <QString>
#include <memory>
#include <optional>

namespace tpos {

// Collects the characters a keyboard-wedge scanner types: a fast burst of key presses ended by
// Enter. A pause longer than the gap starts a new code, so slow typing never adds up to one.
class BarcodeScanBuffer {
public:
    static constexpr std::int64_t maxGapMicros = 250'000;
    static constexpr int defaultMinimumLength = 3;
    static constexpr int maximumLength = 80;

    explicit BarcodeScanBuffer(std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>(),
                               int minimumLength = defaultMinimumLength);

    // One key press: `character` is the text it produced (none for keys without one), `key` its
    // Qt::Key. Returns the finished code on Enter (either Enter key) when it is long enough.
    std::optional<QString> accept(const std::optional<QString>& character, int key);
    void clear();

    const QString& text() const { return _text; }

private:
    std::shared_ptr<const Clock> _clock;
    int _minimumLength;
    QString _text;
    std::optional<UtcTime> _lastCharacterAt;
};

} // namespace tpos
