#pragma once

#include <QString>

class QWidget;

namespace tpos {

// True when the language of the screen that holds `context` is Arabic. Screens inherit the root
// view's locale, so this follows the language switch.
bool isArabicContext(const QWidget* context);

// Picks between a text written inline in Arabic and in English by the screen's language: the
// Arabic text for "ar", the English text for every other language.
QString localizedCopy(const QWidget* context, const QString& arabic, const QString& english);

} // namespace tpos
