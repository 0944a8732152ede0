#pragma once

#include "core/utils/json.h"
#include "shared/services/printing/documents/printable_invoice.h"
#include "shared/services/printing/printers/pos_printer.h"

#include <qcorotask.h>

#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>

namespace tpos {

// The first raster image of an ESC/POS stream (GS v 0): one bit per dot, 1 = black, rows top down.
struct EscPosRasterImage {
    int bytesPerRow = 0;
    int rows = 0;
    QByteArray data;

    int widthDots() const { return bytesPerRow * 8; }
    // Throws AppException (invalid state) when the stream holds no usable raster image.
    static EscPosRasterImage extract(const QByteArray& stream);
    QImage toImage() const;
};

// PDF previews of what the thermal printer would print: the same payload a print job carries is
// rasterised, the raster is read back out of the byte stream and placed on one page of the paper's
// width. Stateless; previews may run side by side.
class ReceiptPdfPreviewService {
public:
    struct ReceiptPreview {
        std::optional<PrintableInvoice> invoice; // none: a sample receipt
        PosPrinter printer;
        std::optional<QString> registerName;
        Json store = Json::object();
        Json user = Json::object();
        bool copy = false; // marked as a copy, as a reprint prints it
    };

    QCoro::Task<QByteArray> buildPdf(ReceiptPreview preview) const;
    QCoro::Task<QByteArray> buildShiftReportPdf(PosPrinter printer, Json shiftReport, Json store) const;

    // As a receipt job freezes them (the print's defaults, the store's receipt settings, the logo,
    // the printer's settings), then never cut or drawer: the preview is the print.
    static Json resolvedSettings(const Json& store, const PosPrinter& printer);
    static double paperWidthMm(const Json& settings);
    static Json sampleReceipt(const Json& store, const Json& user,
                              const std::optional<QString>& registerName);
    // `printing`: the settings the preview prints with; their language is the receipt's, as on paper.
    static Json invoiceReceipt(const PrintableInvoice& invoice, const Json& store,
                               const Json& printing = Json::object());
    // One page: the raster centred, the paper's width (or the image's when wider), 3 mm above and below.
    static QByteArray pagePdf(const EscPosRasterImage& raster, double paperWidthMm);
};

} // namespace tpos
