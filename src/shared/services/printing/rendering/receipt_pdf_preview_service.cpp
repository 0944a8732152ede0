#include "shared/services/printing/rendering/receipt_pdf_preview_service.h"

#include "core/errors/app_exception.h"
#include "core/utils/json_read.h"
#include "features/payments/models/payment_method_codes.h"
#include "shared/services/printing/documents/print_job_payloads.h"
#include "shared/services/printing/documents/printer_paper.h"
#include "shared/services/printing/documents/receipt_settings.h"
#include "shared/services/printing/layouts/receipt_layout.h"
#include "shared/services/printing/rendering/thermal_receipt_rasterizer.h"

#include <QBuffer>
#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTimer>
#include <QUrl>
#include <qcoronetworkreply.h>

namespace tpos {
namespace {

constexpr double dotsPerMm = 8.0;
constexpr qint64 maxLogoBytes = 5 * 1024 * 1024;
const QByteArray rasterCommand = QByteArray::fromHex("1d763000");

Json previewFieldOf(const Json& map, const char* key) {
    return map.is_object() && map.contains(key) ? map[key] : Json();
}

Json objectOf(const Json& map, const char* key) {
    const Json value = previewFieldOf(map, key);
    return value.is_object() ? value : Json::object();
}

Json textOr(Json value, const char* fallback) {
    return value.is_null() ? Json(fallback) : value;
}

Json sampleItem(const char* name, const char* nameAr, const char* nameEn, int quantity, const char* unitPrice,
                const char* total, const char* sku, const char* barcode, const char* note, Json modifiers) {
    Json item = Json::object();
    item["name"] = name;
    item["name_ar"] = nameAr;
    item["name_en"] = nameEn;
    item["quantity"] = quantity;
    item["unit_price"] = unitPrice;
    item["total"] = total;
    item["sku"] = sku;
    item["barcode"] = barcode;
    if (note) item["note"] = note;
    item["modifiers"] = std::move(modifiers);
    return item;
}

// An https logo of at most 5 MiB, or none; a failure only drops the logo.
QCoro::Task<std::optional<QByteArray>> fetchLogo(QString urlText) {
    const QUrl url(urlText.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().toLower() != QLatin1String("https")) co_return std::nullopt;
    QNetworkAccessManager http;
    QNetworkRequest request(url);
    request.setTransferTimeout(8000);
    QNetworkReply* reply = http.get(request);
    QByteArray body;
    bool tooLarge = false;
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, &body, &tooLarge] {
        body += reply->readAll();
        if (body.size() > maxLogoBytes) {
            tooLarge = true;
            reply->abort();
        }
    });
    co_await reply;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool failed = reply->error() != QNetworkReply::NoError;
    if (!tooLarge && reply->isOpen()) body += reply->readAll();
    reply->deleteLater();
    if (tooLarge || failed || status < 200 || status > 299 || body.isEmpty() || body.size() > maxLogoBytes)
        co_return std::nullopt;
    co_return body;
}

} // namespace

EscPosRasterImage EscPosRasterImage::extract(const QByteArray& stream) {
    const qsizetype start = stream.indexOf(rasterCommand);
    if (start < 0 || stream.size() - start < 8)
        throw AppException(QStringLiteral("Receipt raster data was not generated."),
                           AppExceptionType::unknown);
    const auto byteAt = [&stream](qsizetype i) { return int(quint8(stream[i])); };
    EscPosRasterImage raster;
    raster.bytesPerRow = byteAt(start + 4) + 256 * byteAt(start + 5);
    raster.rows = byteAt(start + 6) + 256 * byteAt(start + 7);
    const qsizetype size = qsizetype(raster.bytesPerRow) * raster.rows;
    if (raster.bytesPerRow == 0 || raster.rows == 0 || stream.size() - (start + 8) < size)
        throw AppException(QStringLiteral("Receipt raster dimensions are invalid."),
                           AppExceptionType::unknown);
    raster.data = stream.mid(start + 8, size);
    return raster;
}

QImage EscPosRasterImage::toImage() const {
    QImage image(widthDots(), rows, QImage::Format_RGB32);
    for (int y = 0; y < rows; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const char* bits = data.constData() + qsizetype(y) * bytesPerRow;
        for (int x = 0; x < widthDots(); ++x) {
            const bool black = (quint8(bits[x / 8]) >> (7 - x % 8)) & 1;
            line[x] = black ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
        }
    }
    return image;
}

Json ReceiptPdfPreviewService::resolvedSettings(const Json& store, const PosPrinter& printer) {
    // The settings a receipt job of this store and printer freezes, from the same store settings.
    Json settings = ReceiptSettings::ofStore(store).settings;
    if (printer.settings().is_object())
        settings = ReceiptSettings::withPrinter(std::move(settings), printer.settings());
    // A preview never cuts paper or opens the drawer.
    settings["cut_paper"] = false;
    settings["open_cash_drawer"] = false;
    return settings;
}

double ReceiptPdfPreviewService::paperWidthMm(const Json& settings) {
    // The paper the print run rasters for, so that the preview shows the roll the receipt comes out on.
    return PrinterPaper::of(settings).millimetres;
}

Json ReceiptPdfPreviewService::sampleReceipt(const Json& store, const Json& user,
                                             const std::optional<QString>& registerName) {
    const auto first = [&store](std::initializer_list<const char*> keys) {
        Json candidates = Json::array();
        for (const char* key : keys)
            candidates.push_back(previewFieldOf(store, key));
        for (const Json& candidate : candidates) {
            const Json text = ReceiptSettings::firstText({candidate});
            if (!text.is_null()) return text;
        }
        return Json();
    };
    Json receipt = Json::object();
    receipt["template"] = "thermal_raster_v1";
    receipt["store_name"] = textOr(first({"name_ar", "name_en", "name"}), "Tarvelo Store");
    receipt["address"] = first({"address", "address_text"});
    receipt["address_ar"] = first({"address_ar", "address"});
    receipt["address_en"] = first({"address_en", "address"});
    receipt["phone"] = first({"phone", "phone_e164"});
    receipt["tax_number"] = first({"tax_number", "tax_registration_number", "vat_number"});
    receipt["invoice_number"] = "PREVIEW-0001";
    receipt["queue_number"] = "A-024";
    receipt["created_at"] = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
    receipt["cashier_name"] =
        textOr(ReceiptSettings::firstText({previewFieldOf(user, "name"), previewFieldOf(user, "name_ar"),
                                           previewFieldOf(user, "name_en"), previewFieldOf(user, "email")}),
               "Preview Cashier");
    receipt["register_name"] =
        textOr(ReceiptSettings::firstText({registerName ? Json(*registerName) : Json()}), "POS 1");
    receipt["service_type"] = "محلي";
    receipt["table_number"] = "12";
    receipt["customer_name"] = "عميل تجريبي";
    receipt["customer_phone"] = "50000000";
    receipt["customer_address"] = "الكويت";
    receipt["currency_code"] = "KWD";
    Json modifier = Json::object();
    modifier["name"] = "جبنة إضافية / Extra cheese";
    modifier["name_ar"] = "جبنة إضافية";
    modifier["name_en"] = "Extra cheese";
    Json items = Json::array();
    items.push_back(sampleItem("برغر دجاج Chicken Burger (Large)", "برغر دجاج (كبير)",
                               "Chicken Burger (Large)", 2, "1.250", "2.500", "BUR-001", "628100000001",
                               "بدون بصل", Json::array({modifier})));
    items.push_back(sampleItem("لاتيه ساخن Hot Latte", "لاتيه ساخن", "Hot Latte", 1, "1.750", "1.750",
                               "DRK-012", "628100000012", nullptr, Json::array()));
    receipt["items"] = std::move(items);
    Json totals = Json::object();
    totals["subtotal"] = "4.250";
    totals["discount"] = "0.250";
    totals["coupon_discount"] = "0.000";
    totals["tax"] = "0.000";
    totals["total"] = "4.000";
    totals["paid"] = "5.000";
    totals["change"] = "1.000";
    receipt["totals"] = std::move(totals);
    const QString cashLabel = PrintJobPayloads::paymentLabel(PaymentMethodCode::cash, QStringLiteral("ar"));
    receipt["payment_method"] = PaymentMethodCode::cash;
    receipt["payment_method_label"] = cashLabel;
    receipt["manual_payment_note"] = "معاينة فقط";
    Json payment = Json::object();
    payment["method"] = PaymentMethodCode::cash;
    payment["label"] = cashLabel;
    payment["amount"] = "5.000";
    payment["cash_received"] = "5.000";
    payment["change"] = "1.000";
    receipt["payments"] = Json::array({payment});
    return receipt;
}

Json ReceiptPdfPreviewService::invoiceReceipt(const PrintableInvoice& invoice, const Json& store,
                                              const Json& printing) {
    // Built from the store's settings in the language it prints in, as the print job builds it.
    ReceiptContext context = ReceiptSettings::ofStore(store);
    if (const Json& language = previewFieldOf(printing, "language"); !language.is_null())
        context.settings["language"] = language;
    // The receipt map the print job carries; only texts the receipt does not print are filled in.
    Json receipt = PrintJobPayloads::receipt(invoice, context);
    if (receipt["store_name"].is_null()) receipt["store_name"] = "Tarvelo Store";
    const Json meta = objectOf(store, "meta_json");
    for (const char* key : {"address", "address_ar", "address_en", "phone", "tax_number"}) {
        if (receipt[key].is_null()) receipt[key] = ReceiptSettings::firstText({previewFieldOf(meta, key)});
    }
    if (receipt["invoice_number"].is_null()) receipt["invoice_number"] = invoice.localOfflineUuid();
    if (ReceiptSettings::firstText({receipt["register_name"]}).is_null()) receipt["register_name"] = "POS 1";
    return receipt;
}

QByteArray ReceiptPdfPreviewService::pagePdf(const EscPosRasterImage& raster, double paperWidthMm) {
    const double imageWidthMm = raster.widthDots() / dotsPerMm;
    const double imageHeightMm = raster.rows / dotsPerMm;
    const double pageWidthMm = std::max(paperWidthMm, imageWidthMm);
    const double pageHeightMm = imageHeightMm + 6.0;

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        // Exactly the paper: a fuzzy match would swap in a standard size of about the same height.
        writer.setPageSize(QPageSize(QSizeF(pageWidthMm, pageHeightMm), QPageSize::Millimeter, QString(),
                                     QPageSize::ExactMatch));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        const double perMm = writer.resolution() / 25.4;
        const QRectF target((pageWidthMm - imageWidthMm) / 2 * perMm, 3.0 * perMm, imageWidthMm * perMm,
                            imageHeightMm * perMm);
        painter.drawImage(target, raster.toImage());
    }
    return bytes;
}

QCoro::Task<QByteArray> ReceiptPdfPreviewService::buildPdf(ReceiptPreview preview) const {
    const Json settings = resolvedSettings(preview.store, preview.printer);
    std::optional<QByteArray> logo;
    const Json logoUrl = previewFieldOf(settings, "logo_url");
    if (ReceiptSettings::flag(settings, "show_logo") && logoUrl.is_string()) {
        auto fetching = fetchLogo(toQString(logoUrl.get<std::string>()));
        logo = co_await std::move(fetching);
    }
    Json payload = Json::object();
    payload["receipt_settings"] = settings;
    if (preview.copy) payload["reprint"] = true;
    if (preview.invoice) {
        payload["receipt"] = invoiceReceipt(*preview.invoice, preview.store, settings);
    } else {
        payload["receipt"] = sampleReceipt(preview.store, preview.user, preview.registerName);
    }
    const ThermalReceiptRasterizer rasterizer;
    const QString jobType = QStringLiteral("receipt");
    auto building = rasterizer.buildEscPos(jobType, payload, logo);
    const EscPosDocument document = co_await std::move(building);
    co_return pagePdf(EscPosRasterImage::extract(document.bytes), paperWidthMm(settings));
}

QCoro::Task<QByteArray> ReceiptPdfPreviewService::buildShiftReportPdf(PosPrinter printer, Json shiftReport,
                                                                      Json store) const {
    const Json settings = resolvedSettings(store, printer);
    Json payload = Json::object();
    payload["receipt_settings"] = settings;
    payload["shift_report"] =
        PrintJobPayloads::shiftReport(shiftReport, store, ReceiptLayout::documentLanguage(settings));
    const ThermalReceiptRasterizer rasterizer;
    const QString jobType = QStringLiteral("shift_report");
    auto building = rasterizer.buildEscPos(jobType, payload);
    const EscPosDocument document = co_await std::move(building);
    co_return pagePdf(EscPosRasterImage::extract(document.bytes), paperWidthMm(settings));
}

} // namespace tpos
