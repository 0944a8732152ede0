#pragma once

#include <QString>

class QWidget;

namespace tpos {

// Picks one of a screen's inline text pairs: the Arabic text when the interface language is "ar",
// the English text otherwise.
QString localizedCopy(const QWidget* context, const QString& arabic, const QString& english);
// The same for code that knows the language code (state holders reading localeStateProvider).
QString localizedCopy(const QString& languageCode, const QString& arabic, const QString& english);

} // namespace tpos
