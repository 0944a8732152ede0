#include "shared/services/printing/rendering/thermal_receipt_rasterizer.h"

#include "core/errors/app_exception.h"
#include "core/money/tafkeet.h"
#include "core/utils/background_task.h"
#include "shared/services/printing/documents/receipt_values.h"
#include "shared/services/printing/layouts/kitchen_ticket_layout.h"
#include "shared/services/printing/layouts/receipt_layout.h"
#include "shared/services/printing/layouts/shift_report_layout.h"
#include "shared/services/printing/rendering/receipt_fonts.h"
#include "shared/services/printing/rendering/receipt_page_painter.h"

#include <QBuffer>
#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>
#include <qcorofuture.h>

namespace tpos {
namespace {

using namespace ReceiptValues;

const QString receiptType = QStringLiteral("receipt");

bool logoAfterFirstLine(const QString& jobType, const Json& payload, const Json& settings) {
    if (jobType != receiptType) return false;
    if (!flag(member(settings, "show_store_name"), true)) return false;
    return cleaned(member(map(member(payload, "receipt")), "store_name")).has_value();
}

QImage logoFor(const QString& jobType, const std::optional<QByteArray>& logoBytes) {
    if (jobType != receiptType || !logoBytes) return {};
    return ThermalReceiptRasterizer::decodeImage(*logoBytes);
}

// The picture moves to the worker (shared, not copied) and is released when the packing ends.
// Started outside the coroutine body: GCC 12 destroys lambda temporaries inside co_await twice.
QFuture<QByteArray> packOnWorker(RasterInput input, int maxRows) {
    return QtConcurrent::run(&backgroundPool(), [input = std::move(input), maxRows] {
        return EscPosRaster::encode(input, maxRows);
    });
}

} // namespace

QString arabicAmountInWords(const QString& currencyCode, double amount) {
    try {
        return Tafkeet::convert(std::abs(amount), currencyCode);
    } catch (const std::out_of_range&) {
        return {};
    }
}

ThermalReceiptRasterizer::ThermalReceiptRasterizer(Options options) : _options(options) {
    _options.maxRasterRows = std::clamp(_options.maxRasterRows, 1, EscPosRaster::maxRowsPerImage);
}

QByteArray EscPosDocument::bytesForCopy(int copyIndex) const {
    if (copyIndex == 0 || !drawerPulse) return bytes;
    return bytes.left(bytes.size() - EscPosCommand::drawerPulse.size());
}

int ThermalReceiptRasterizer::rasterWidthForSettings(const Json& settings) {
    return PrinterPaper::of(settings).dots;
}

double ThermalReceiptRasterizer::fontScale(const Json& settings) {
    const Json& primary = member(settings, "font_scale");
    const auto value = number(primary.is_null() ? member(settings, "receipt_font_scale") : primary);
    if (!value) return 1.5;
    // 1.15 was the old "normal" setting; it prints at today's normal size.
    if (std::abs(*value - 1.15) < 0.001) return 1.5;
    return std::clamp(*value, 0.85, 2.0);
}

QImage ThermalReceiptRasterizer::decodeImage(const QByteArray& bytes) {
    if (bytes.isEmpty()) return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    QImage image = reader.read(); // the first frame of an animated image
    return image;
}

bool ThermalReceiptRasterizer::opensDrawer(const QString& jobType, const Json& payload,
                                           const Json& settings) {
    if (jobType != receiptType) return false;
    if (member(map(member(payload, "receipt")), "provisional") == Json(true)) return false;
    if (flag(member(payload, "reprint"), false)) return false;
    return flag(member(settings, "open_cash_drawer"), false);
}

ReceiptPageOptions ThermalReceiptRasterizer::pageOptions(const QString& jobType, const Json& payload,
                                                         const Json& settings) {
    ReceiptPageOptions options;
    options.width = ThermalReceiptRasterizer::rasterWidthForSettings(settings);
    options.fontScale = ThermalReceiptRasterizer::fontScale(settings);
    // The order box follows the raw setting: only "ar" and "both" put the label right of the number.
    const Json& language = member(settings, "language");
    const QString languageText = language.is_null() ? QStringLiteral("ar") : text(language);
    options.arabicBoxes = languageText == QLatin1String("ar") || languageText == QLatin1String("both");
    options.logoAfterFirstLine = logoAfterFirstLine(jobType, payload, settings);
    return options;
}

ReceiptLines ThermalReceiptRasterizer::testPageLines(const Json& payload) {
    const Json& message = member(payload, "message");
    ReceiptLine line;
    line.text = message.is_null() ? QString::fromLatin1(testPageDefaultMessage) : text(message);
    line.bold = true;
    line.size = 24;
    line.align = ReceiptAlign::center;
    line.lineHeight = 1.22;
    return {line};
}

ReceiptLines ThermalReceiptRasterizer::documentLines(const QString& jobType, const Json& payload,
                                                     const Json& settings) const {
    if (jobType == QLatin1String("test_print")) return testPageLines(payload);
    if (jobType == QLatin1String("kitchen_ticket")) return KitchenTicketLayout::lines(payload, settings);
    if (jobType == QLatin1String("shift_report")) return ShiftReportLayout::lines(payload, settings);
    return ReceiptLayout::receiptLines(payload, settings, _options.amountInWords);
}

QImage ThermalReceiptRasterizer::renderDocument(const QString& jobType, const Json& payload,
                                                const std::optional<QByteArray>& logoBytes) const {
    ReceiptFonts::ensureLoaded();
    const Json settings = map(member(payload, "receipt_settings"));
    const ReceiptLines lines = documentLines(jobType, payload, settings);
    return ReceiptPagePainter::paint(lines, logoFor(jobType, logoBytes),
                                     pageOptions(jobType, payload, settings));
}

QCoro::Task<EscPosDocument> ThermalReceiptRasterizer::buildEscPos(QString jobType, Json payload,
                                                                  std::optional<QByteArray> logoBytes) const {
    const Json settings = map(member(payload, "receipt_settings"));
    RasterInput input;
    input.rgba = renderDocument(jobType, payload, logoBytes);
    if (input.rgba.isNull()) throw AppException(QStringLiteral("Unable to rasterize receipt image."));
    input.width = input.rgba.width();
    input.height = input.rgba.height();

    EscPosDocument document;
    document.width = input.width;
    document.height = input.height;
    document.rasterImages = (input.height + _options.maxRasterRows - 1) / _options.maxRasterRows;

    QFuture<QByteArray> packing = packOnWorker(std::move(input), _options.maxRasterRows);
    const QByteArray raster = co_await packing;

    document.bytes.reserve(raster.size() + 32);
    document.bytes.append(EscPosCommand::initialise);
    document.bytes.append(EscPosCommand::centre);
    document.bytes.append(raster);
    document.bytes.append(EscPosCommand::feeds);
    if (flag(member(settings, "cut_paper"), true)) document.bytes.append(EscPosCommand::cut);
    document.drawerPulse = opensDrawer(jobType, payload, settings);
    if (document.drawerPulse) document.bytes.append(EscPosCommand::drawerPulse);
    co_return document;
}

} // namespace tpos
