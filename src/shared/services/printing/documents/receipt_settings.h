#pragma once

#include "core/utils/json.h"

#include <qcorotask.h>

#include <QString>
#include <initializer_list>

namespace tpos {

class OfflineStore;

// The store-level receipt settings and the store record of the register context, read once per
// print job.
struct ReceiptContext {
    Json settings = Json::object();
    Json store = Json::object();
};

// The flat map of printing options every job freezes: built-in defaults, then the store's receipt
// settings, then the chosen printer's settings, then what a kind of job forces.
class ReceiptSettings {
public:
    // The built-in defaults, "logo_url" last and null.
    static Json defaults();

    // Defaults overlaid by the store's receipt settings ("bootstrap"/"active" -> store ->
    // settings_json -> receipt) with the logo resolved from the store; a missing context gives the
    // defaults and an empty store.
    static QCoro::Task<ReceiptContext> load(OfflineStore& store);
    // The same from a store record already read (the register context's "store").
    static ReceiptContext ofStore(const Json& store);

    // A copy of `base` with every key of `over` written over it (null values included).
    static Json overlay(Json base, const Json& over);
    // `base` with a printer's settings written over it, as a job made for that printer freezes them:
    // every key of the printer's, and its paper as one (PrinterPaper::withPaperOf).
    static Json withPrinter(Json base, const Json& printerSettings);

    // A yes/no option read so that only a clear "no" switches it off: missing, null, unknown
    // texts and non-zero numbers are yes.
    static bool flag(const Json& settings, const char* key);

    // "copies" as a whole number (reals truncated), 1 when unreadable, kept within 1..5.
    static int copies(const Json& settings);

    // "ar", "en" or "both"; anything else is "ar".
    static QString normalizedLanguage(const Json& value);

    // The first candidate whose text, trimmed, is not empty, "null" or "undefined" (in any letter
    // case), as that trimmed text; null when none is.
    static Json firstText(std::initializer_list<Json> candidates);
};

} // namespace tpos
