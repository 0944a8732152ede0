#include "shared/services/printing/documents/printable_invoice.h"

#include "core/utils/json_read.h"

namespace tpos {

PrintableInvoice::PrintableInvoice(Json record, std::optional<QString> displayOrderNumber)
    : _record(record.is_object() ? std::move(record) : Json::object()),
      _displayOrderNumber(std::move(displayOrderNumber)) {}

QString PrintableInvoice::localOfflineUuid() const {
    return JsonRead::textOr(_record, {"local_offline_uuid"});
}

std::optional<QString> PrintableInvoice::invoiceNumber() const {
    return JsonRead::text(_record, {"invoice_number"});
}

Json PrintableInvoice::lines() const {
    Json lines = Json::array();
    for (const Json& line : JsonRead::listOr(_record, {"items"})) {
        if (line.is_object()) lines.push_back(line);
    }
    return lines;
}

Fils PrintableInvoice::fils(const char* key) const {
    return JsonRead::integerOr(_record, {key}, 0);
}

Json PrintableInvoice::field(const char* key) const {
    const auto it = _record.find(key);
    return it == _record.end() ? Json() : *it;
}

} // namespace tpos
