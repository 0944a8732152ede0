#include "shared/services/printing/documents/printer_paper.h"

#include "shared/services/printing/documents/receipt_values.h"

#include <algorithm>
#include <cmath>

namespace tpos {

namespace {

constexpr const char* paperKeys[] = {"paper_width_mm", "paper_size"};

// The width a "paper_size" names: a number with or without "mm" ("58mm", "58 mm", "80,0 MM"); else
// 58 when it names 58 anywhere and 80 for anything else; none for no size.
std::optional<double> sizeMillimetres(const Json& value) {
    const std::optional<QString> cleaned = ReceiptValues::cleaned(value);
    if (!cleaned) return std::nullopt;
    QString size = cleaned->toLower();
    if (size.endsWith(QLatin1String("mm"))) size.chop(2);
    if (const auto millimetres = ReceiptValues::number(Json(size.trimmed().toStdString()));
        millimetres && *millimetres > 0)
        return millimetres;
    return size.contains(QLatin1String("58")) ? 58.0 : 80.0;
}

} // namespace

std::optional<double> PrinterPaper::namedWidth(const Json& settings) {
    if (const auto width = ReceiptValues::number(ReceiptValues::member(settings, "paper_width_mm"));
        width && std::isfinite(*width) && *width > 0)
        return width;
    return sizeMillimetres(ReceiptValues::member(settings, "paper_size"));
}

double PrinterPaper::width(const Json& settings) {
    return std::clamp(namedWidth(settings).value_or(80.0), 48.0, 104.0);
}

PrinterPaper PrinterPaper::of(const Json& settings) {
    const double millimetres = width(settings);
    // The rolls a thermal printer takes: a width typed near one is that roll, printed by its head.
    static constexpr PrinterPaper standardRolls[] = {{58.0, 384}, {80.0, 576}};
    for (const PrinterPaper& roll : standardRolls) {
        if (std::abs(millimetres - roll.millimetres) <= 4.0) return roll;
    }
    return {millimetres, static_cast<int>(std::round(millimetres * 8))};
}

Json PrinterPaper::withPaperOf(Json settings, const Json& printerSettings) {
    if (!namedWidth(printerSettings)) return settings;
    if (!settings.is_object()) settings = Json::object();
    for (const char* key : paperKeys) {
        if (const auto own = printerSettings.find(key); own != printerSettings.end())
            settings[key] = *own;
        else
            settings.erase(key);
    }
    return settings;
}

} // namespace tpos
