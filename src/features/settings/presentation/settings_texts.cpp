#include "features/settings/presentation/settings_texts.h"

#include "core/localization/ui_language.h"
#include "features/sync/models/sync_result.h"

#include <QStringList>
#include <array>
#include <cstring>
#include <stdexcept>

namespace tpos {

namespace {
struct SettingsTextRow {
    const char* key;
    const char* english;
    const char* arabic;
};
constexpr std::array kSettingsTextRows = std::to_array<SettingsTextRow>({
#include "features/settings/presentation/settings_text_rows.inc"
});
} // namespace

SettingsTexts::SettingsTexts(const QWidget* context)
    : _language(UiLanguage::of(context) == QLatin1String(UiLanguage::arabic) ? QStringLiteral("ar") : QStringLiteral("en")) {}

SettingsTexts::SettingsTexts(QString languageCode) : _language(std::move(languageCode)) {}

QString SettingsTexts::text(const char* key) const {
    for (const SettingsTextRow& row : kSettingsTextRows) {
        if (std::strcmp(row.key, key) == 0) return QString::fromUtf8(isArabic() ? row.arabic : row.english);
    }
    throw std::logic_error(std::string("not a settings text: ") + key);
}

QString SettingsTexts::fullSyncSummary(const SyncResult& result) const {
    return text("fullSyncSummary")
        .replace(QStringLiteral("{pushed}"), QString::number(result.pushed))
        .replace(QStringLiteral("{pulled}"), QString::number(result.pulled))
        .replace(QStringLiteral("{failed}"), QString::number(result.failed))
        .replace(QStringLiteral("{conflicts}"), QString::number(result.conflicts));
}

QString SettingsTexts::unsyncedBeforeSignOut(int count) const {
    return text("unsyncedBeforeSignOut").replace(QStringLiteral("{count}"), QString::number(count));
}

QString SettingsTexts::availablePrinterConnections(const QStringList& kindLabels) const {
    return text("availablePrinterConnections").replace(QStringLiteral("{kinds}"), kindLabels.join(listSeparator()));
}

QString SettingsTexts::scanningPercent(int percent) const {
    return text("scanningPercent").replace(QStringLiteral("{percent}"), QString::number(percent));
}

QString SettingsTexts::fontPercent(int percent) const {
    return text("fontPercent").replace(QStringLiteral("{percent}"), QString::number(percent));
}

QString SettingsTexts::kitchenCategoryList(const QStringList& names) const {
    return text("kitchenCategoryList").replace(QStringLiteral("{names}"), names.join(listSeparator()));
}

QString SettingsTexts::deletePrinterQuestion(const QString& name) const {
    return text("deletePrinterQuestion").replace(QStringLiteral("{name}"), name);
}

QString SettingsTexts::pdfReceiptPreviewTitle(const QString& printerName) const {
    return text("pdfReceiptPreviewTitle").replace(QStringLiteral("{name}"), printerName);
}

QString SettingsTexts::removePrinterQuestion(const QString& name) const {
    return text("removePrinterQuestion").replace(QStringLiteral("{name}"), name);
}

QString SettingsTexts::networkPrinterFoundText(const QString& address) const {
    return text("networkPrinterFoundText").replace(QStringLiteral("{address}"), address);
}

} // namespace tpos
