#pragma once

#include "core/utils/json.h"
#include "shared/services/printing/documents/printer_paper.h"
#include "shared/services/printing/layouts/receipt_layout.h"
#include "shared/services/printing/layouts/receipt_line.h"
#include "shared/services/printing/rendering/esc_pos_raster.h"
#include "shared/services/printing/rendering/receipt_page_painter.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>
#include <qcorotask.h>

namespace tpos {

// "فقط ... لا غير" for the receipt total; an amount the words cannot name (below zero, too large)
// is spelled without its sign or left empty rather than failing the receipt.
QString arabicAmountInWords(const QString& currencyCode, double amount);

// The bytes of one printed document and how its copies differ.
struct EscPosDocument {
    QByteArray bytes;         // the whole stream of the first copy
    bool drawerPulse = false; // `bytes` ends with the cash-drawer pulse
    int width = 0;            // raster width in dots
    int height = 0;           // raster height in dots
    int rasterImages = 0;     // GS v 0 images the picture was cut into

    // Copy 0 is `bytes`; later copies are the same stream without the drawer pulse, so that a
    // second copy of a paid sale does not open the drawer again.
    QByteArray bytesForCopy(int copyIndex) const;
};

// Turns one print job into the byte stream an ESC/POS thermal printer prints: the document is laid
// out as lines, drawn off screen as one black-on-white picture as wide as the printer head, packed to
// one bit per dot on a background worker and framed as
//   1B 40 | 1B 61 01 | 1D 76 30 00 xL xH yL yH bitmap [| further images] | 0A 0A 0A | [1D 56 42 00] | [1B 70
//   00 32 32]
// Stateless: construct one wherever it is needed.
class ThermalReceiptRasterizer {
public:
    struct Options {
        // Rows per raster image; the command's own limit unless a printer needs smaller bands.
        int maxRasterRows = EscPosRaster::maxRowsPerImage;
        // The amount in words under the receipt total (Arabic words by default); left out when empty.
        AmountInWords amountInWords = arabicAmountInWords;
    };

    ThermalReceiptRasterizer() = default;
    explicit ThermalReceiptRasterizer(Options options);

    // The complete stream for a job of `jobType` ("receipt", "kitchen_ticket", "shift_report",
    // "test_print"). `logoBytes` (encoded image) is drawn on receipts only; bytes that do not decode
    // are left out. Throws AppException when the picture cannot be made; never returns a partial stream.
    QCoro::Task<EscPosDocument> buildEscPos(QString jobType, Json payload,
                                            std::optional<QByteArray> logoBytes = std::nullopt) const;

    // The picture of a job as it is printed (before thresholding); a null image when it cannot be made.
    QImage renderDocument(const QString& jobType, const Json& payload,
                          const std::optional<QByteArray>& logoBytes = std::nullopt) const;

    // The lines of a document by job type.
    ReceiptLines documentLines(const QString& jobType, const Json& payload, const Json& settings) const;
    static ReceiptLines testPageLines(const Json& payload);

    // Width, type scale, box arrangement and logo placement of a job's page.
    static ReceiptPageOptions pageOptions(const QString& jobType, const Json& payload, const Json& settings);

    // The raster width in dots of the paper a job's settings name (PrinterPaper::of).
    static int rasterWidthForSettings(const Json& settings);
    static double fontScale(const Json& settings);
    static QImage decodeImage(const QByteArray& bytes);

    // True when this job's stream ends with the drawer pulse: a paid sale's receipt (not an open
    // order, not a reprint) whose settings ask for it.
    static bool opensDrawer(const QString& jobType, const Json& payload, const Json& settings);

    static constexpr char testPageDefaultMessage[] = "Tarvelo POS test print";

private:
    Options _options;
};

// The fixed pieces of the stream.
namespace EscPosCommand {
inline const QByteArray initialise = QByteArray::fromHex("1b40");
inline const QByteArray centre = QByteArray::fromHex("1b6101");
inline const QByteArray feeds = QByteArray::fromHex("0a0a0a");
inline const QByteArray cut = QByteArray::fromHex("1d564200");
inline const QByteArray drawerPulse = QByteArray::fromHex("1b7000"
                                                          "3232");
} // namespace EscPosCommand

} // namespace tpos
