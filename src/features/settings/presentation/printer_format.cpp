#include "features/settings/presentation/printer_format.h"

#include "core/utils/json_read.h"
#include "features/catalog/models/pos_category.h"
#include "features/settings/presentation/settings_texts.h"
#include "shared/services/printing/documents/printer_paper.h"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace tpos::PrinterFormat {

QStringList offeredKinds() {
    return {QStringLiteral("network"), QStringLiteral("usb")};
}

QString typeLabel(const QString& kind) {
    // A printer installed on this computer prints through the system's spooler, named as it is here.
#ifdef Q_OS_WIN
    if (kind == QLatin1String("usb")) return QStringLiteral("Windows Printer");
#else
    if (kind == QLatin1String("usb")) return QStringLiteral("CUPS Printer");
#endif
    if (kind == QLatin1String("bluetooth")) return QStringLiteral("Bluetooth");
    return QStringLiteral("Wi-Fi / LAN");
}

QString cleanWidth(double width) {
    static const QRegularExpression trailing(QStringLiteral("\\.?0+$"));
    QString text = QString::number(width, 'f', 2);
    const QRegularExpressionMatch match = trailing.match(text);
    if (match.hasMatch()) text.truncate(match.capturedStart());
    return text;
}

QString paperWidthText(const Json& settings) {
    return cleanWidth(PrinterPaper::width(settings));
}

QString printLanguage(const Json& value) {
    QString text;
    if (value.is_string())
        text = QString::fromStdString(value.get<std::string>());
    else if (!value.is_null())
        text = QString::fromStdString(value.dump());
    text = text.trimmed().toLower();
    if (text == QLatin1String("ar") || text == QLatin1String("en") || text == QLatin1String("both"))
        return text;
    return QStringLiteral("ar");
}

double printFontScale(const Json& value) {
    double scale = 0;
    bool ok = false;
    if (value.is_number()) {
        scale = value.get<double>();
        ok = true;
    } else {
        const QString text = value.is_string() ? QString::fromStdString(value.get<std::string>())
                             : value.is_null() ? QString()
                                               : QString::fromStdString(value.dump());
        scale = text.trimmed().toDouble(&ok);
    }
    if (!ok || !std::isfinite(scale)) return defaultFontScale;
    if (std::abs(scale - 1.15) < 0.001) return defaultFontScale;
    return std::clamp(scale, minFontScale, maxFontScale);
}

namespace {
// A printed language's badge; the English label reads the same in both languages.
QString printedLanguageName(const SettingsTexts& texts, const QString& language) {
    if (language == QLatin1String("en")) return QStringLiteral("English");
    if (language == QLatin1String("both")) return texts.printLanguageBoth();
    return texts.printLanguageArabic();
}
} // namespace

QString printLanguageLabel(const SettingsTexts& texts, const PosPrinter& printer, const Json& store) {
    // What its receipts print in: a printer without a language of its own (one from the server)
    // prints in the store's receipt language.
    return printedLanguageName(texts, receiptLanguage(printer, store));
}

QStringList printLanguageLabels(const SettingsTexts& texts, const PosPrinter& printer, const Json& store,
                                bool printsReceipts) {
    const QString kitchen = kitchenLanguage(printer, store);
    if (!printsReceipts && printer.isKitchenPrinter()) return {printedLanguageName(texts, kitchen)};
    QStringList labels{printLanguageLabel(texts, printer, store)};
    if (printer.isKitchenPrinter() && kitchen != receiptLanguage(printer, store))
        labels << texts.kitchenLanguage(printedLanguageName(texts, kitchen));
    return labels;
}

std::optional<QString> kitchenLanguageNote(const SettingsTexts& texts, const PosPrinter& printer,
                                           const Json& store) {
    if (!printer.isKitchenPrinter()) return std::nullopt;
    const Json& settings = printer.settings();
    const QString shown = printLanguage(
        settings.is_object() && settings.contains("language") ? settings.at("language") : Json());
    const QString kitchen = kitchenLanguage(printer, store);
    if (kitchen == shown) return std::nullopt;
    return texts.kitchenLanguageNote(printedLanguageName(texts, kitchen));
}

QString categorySummary(const SettingsTexts& texts, const QList<PosCategory>& categories,
                        const PosPrinter& printer) {
    const std::set<QString> ids = printer.categoryIds();
    if (ids.empty()) return texts.allKitchenCategories();
    const QLocale locale(texts.languageCode());
    QStringList names;
    for (const QString& id : ids) {
        const auto found = std::find_if(categories.begin(), categories.end(),
                                        [&id](const PosCategory& category) { return category.id == id; });
        const QString name = (found != categories.end() ? found->displayName(locale) : id).trimmed();
        if (!name.isEmpty()) names << name;
    }
    std::sort(names.begin(), names.end());
    if (names.size() < 3) return texts.kitchenCategoryList(names);
    return texts.kitchenCategoryList(names.mid(0, 2)) + QStringLiteral(" +") +
           QString::number(names.size() - 2);
}

QString paperWidthLabel(const SettingsTexts& texts, const PosPrinter& printer) {
    return paperWidthText(printer.settings()) + QLatin1Char(' ') + texts.millimetres();
}

QString receiptLanguage(const PosPrinter& printer, const Json& store) {
    return PrinterService::receiptLanguage(printer, ReceiptSettings::ofStore(store).settings);
}

QString kitchenLanguage(const PosPrinter& printer, const Json& store) {
    return PrinterService::kitchenLanguage(printer, ReceiptSettings::ofStore(store).settings);
}

QString previewLanguageLabel(const SettingsTexts& texts, const PosPrinter& printer, const Json& store) {
    const QString language = receiptLanguage(printer, store);
    if (language == QLatin1String("en")) return texts.printLanguageEnglishName();
    if (language == QLatin1String("both")) return texts.printLanguageBoth();
    return texts.printLanguageArabic();
}

PrinterSetup PrinterDraft::setup(const QString& connectionUri) const {
    PrinterSetup setup;
    setup.name = name;
    setup.printerType = type;
    setup.connectionUri = connectionUri;
    setup.usage = usage;
    setup.language = language;
    setup.paperSize = paperSize();
    setup.paperWidthMm = paperWidth;
    setup.source = QStringLiteral("local");
    setup.categoryIds = usage == QLatin1String("customer") ? QStringList() : categoryIds;
    setup.fontScale = fontScale;
    return setup;
}

std::optional<QString> nameError(const SettingsTexts& texts, const QString& name) {
    if (name.trimmed().isEmpty()) return texts.printerNameRequired();
    return std::nullopt;
}

std::optional<double> parseWidth(const QString& width) {
    QString text = width.trimmed();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<QString> widthError(const SettingsTexts& texts, const QString& width) {
    const std::optional<double> value = parseWidth(width);
    if (!value) return texts.enterValidWidth();
    if (*value < minPaperWidth || *value > maxPaperWidth) return texts.widthOutOfRange();
    return std::nullopt;
}

} // namespace tpos::PrinterFormat
