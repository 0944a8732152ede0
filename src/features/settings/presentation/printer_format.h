#pragma once

#include "core/utils/json.h"
#include "shared/services/printing/printers/pos_printer.h"
#include "shared/services/printing/printers/printer_service.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace tpos {

class SettingsTexts;
struct PosCategory;

// How the printer screens write a printer's settings, and the printer dialog's input rules.
namespace PrinterFormat {

constexpr double minPaperWidth = 48.0;
constexpr double maxPaperWidth = 104.0;
constexpr double minFontScale = 0.85;
constexpr double maxFontScale = 2.0;
constexpr double defaultFontScale = 1.5;

// The connection kinds this terminal offers, in order.
QStringList offeredKinds();
// "usb" → the system's spooler ("Windows Printer", "CUPS Printer"), "bluetooth" → "Bluetooth",
// anything else → "Wi-Fi / LAN".
QString typeLabel(const QString& kind);

// Two decimals without trailing zeros or a bare point: 80 → "80", 72.2 → "72.2".
QString cleanWidth(double width);
// The width of the paper a printer's settings name, as its jobs are drawn for it (PrinterPaper::width).
QString paperWidthText(const Json& settings);
// "ar", "en" or "both"; anything else "ar".
QString printLanguage(const Json& value);
// The font scale, 0.85 to 2.0; unreadable 1.5, and the old 1.15 reads as 1.5.
double printFontScale(const Json& value);
// "ar", "en" or "both": the language a receipt of the store (its register context's record) prints
// in on the printer: the printer's own language, else the store's receipt language, else Arabic; a
// language the receipts do not know prints Arabic.
QString receiptLanguage(const PosPrinter& printer, const Json& store);
// "ar", "en" or "both": the language a kitchen ticket of the store prints in on the printer: its
// kitchen language, else the store's kitchen language, else Arabic (its own language is its receipts').
QString kitchenLanguage(const PosPrinter& printer, const Json& store);
// The language its receipts print in, as a badge ("English" in both languages).
QString printLanguageLabel(const SettingsTexts& texts, const PosPrinter& printer, const Json& store);
// A printer card's language badges: the language of what the printer prints. A kitchen printer that
// does not take the receipts shows its tickets' language; any other printer its receipts' language,
// followed by "Kitchen: ..." when it also prints kitchen tickets in another language.
QStringList printLanguageLabels(const SettingsTexts& texts, const PosPrinter& printer, const Json& store,
                                bool printsReceipts);
// Under the printer dialog's one language field, which shows the receipts' language: when the
// printer's kitchen tickets print in another one now (a receipt language switched on the selling
// header), the note that names it, since saving gives the tickets the field's language; else none.
std::optional<QString> kitchenLanguageNote(const SettingsTexts& texts, const PosPrinter& printer,
                                           const Json& store);
// The kitchen category badge: "All kitchen categories", or the sorted names, two and "+n" beyond.
QString categorySummary(const SettingsTexts& texts, const QList<PosCategory>& categories,
                        const PosPrinter& printer);

// The preview chooser's labels: the paper's width (paperWidthText) with "mm", and the language a receipt of
// the store prints in on the printer (its own language, else the store's receipt language, else Arabic).
QString paperWidthLabel(const SettingsTexts& texts, const PosPrinter& printer);
QString previewLanguageLabel(const SettingsTexts& texts, const PosPrinter& printer,
                             const Json& store = Json::object());

// What the printer dialog hands back.
struct PrinterDraft {
    QString name;
    QString type;
    QString connection;
    QString usage;
    QStringList categoryIds;
    double paperWidth = 80.0;
    QString language;
    double fontScale = defaultFontScale;

    // "80mm" for 80.
    QString paperSize() const { return cleanWidth(paperWidth) + QStringLiteral("mm"); }
    // The printer to store, over the normalised connection address.
    PrinterSetup setup(const QString& connectionUri) const;
};

// The dialog's field checks: the message under the field, or none when it is right.
std::optional<QString> nameError(const SettingsTexts& texts, const QString& name);
std::optional<QString> widthError(const SettingsTexts& texts, const QString& width);
// The width text read with "," as a decimal point too; none when it is not a number.
std::optional<double> parseWidth(const QString& width);

} // namespace PrinterFormat

} // namespace tpos
