#include "features/barcode/application/barcode_scan_buffer.h"

#include <Qt>

namespace tpos {

BarcodeScanBuffer::BarcodeScanBuffer(std::shared_ptr<const Clock> clock, int minimumLength)
    : _clock(std::move(clock)), _minimumLength(minimumLength) {}

std::optional<QString> BarcodeScanBuffer::accept(const std::optional<QString>& character, int key) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        const QString code = _text.trimmed();
        clear();
        if (code.size() < _minimumLength) return std::nullopt;
        return code;
    }
    if (!character || character->size() != 1) return std::nullopt;
    const char16_t unit = character->at(0).unicode();
    if (unit < 32 || unit == 127) return std::nullopt;
    const UtcTime now = _clock->now();
    if (!_lastCharacterAt || now.micros() - _lastCharacterAt->micros() > maxGapMicros) _text.clear();
    _lastCharacterAt = now;
    _text += *character;
    if (_text.size() > maximumLength) _text = _text.right(maximumLength);
    return std::nullopt;
}

void BarcodeScanBuffer::clear() {
    _text.clear();
    _lastCharacterAt.reset();
}

} // namespace tpos
