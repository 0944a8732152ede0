#pragma once

#include <QByteArray>
#include <QString>

// The refusals the back-office words for a person, each in English and Arabic on one row. A reply
// reads in the language the terminal asks in (its Accept-Language): English for "en", Arabic, the
// store's own language, for anything else.
namespace BackofficeRefusals {

// The refusal's text for `code` in the language of `acceptLanguage`. A code without a row is a
// programming error of the back-office (std::logic_error).
QString text(const char* code, const QByteArray& acceptLanguage);
// Whether the table has a row for `code` with a text in both languages.
bool known(const char* code);

} // namespace BackofficeRefusals
