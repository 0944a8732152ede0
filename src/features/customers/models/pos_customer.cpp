#include "features/customers/models/pos_customer.h"

#include "core/utils/json_read.h"

namespace tpos {

namespace {

QString customerTextOf(const Json& object, const char* key) {
    if (!object.is_object()) return {};
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return {};
    return JsonRead::asRawText(*it).value_or(QString());
}

UtcTime timeOf(const Json& object) {
    return JsonRead::time(object, {"updated_at"}).value_or(UtcTime::fromMicros(0));
}

} // namespace

PosCustomerAddress PosCustomerAddress::fromJson(const Json& object) {
    PosCustomerAddress address;
    address.uuid = customerTextOf(object, "uuid");
    address.title = customerTextOf(object, "title");
    address.addressLine1 = customerTextOf(object, "address_line_1");
    address.updatedAt = timeOf(object);
    return address;
}

Json PosCustomerAddress::toJson() const {
    Json json = Json::object();
    json["uuid"] = uuid;
    json["title"] = title;
    json["address_line_1"] = addressLine1;
    json["updated_at"] = updatedAt.toIsoString();
    return json;
}

PosCustomer PosCustomer::fromJson(const Json& object) {
    PosCustomer customer;
    customer.uuid = customerTextOf(object, "uuid");
    customer.name = customerTextOf(object, "name");
    customer.phone = customerTextOf(object, "phone");
    for (const Json& element : JsonRead::strictList(object, "addresses")) {
        if (!element.is_object()) continue;
        PosCustomerAddress address = PosCustomerAddress::fromJson(element);
        if (!address.uuid.isEmpty() && !address.addressLine1.isEmpty())
            customer.addresses.push_back(std::move(address));
    }
    customer.updatedAt = timeOf(object);
    return customer;
}

Json PosCustomer::toJson() const {
    Json json = Json::object();
    json["uuid"] = uuid;
    json["name"] = name;
    json["phone"] = phone;
    Json list = Json::array();
    for (const PosCustomerAddress& address : addresses)
        list.push_back(address.toJson());
    json["addresses"] = std::move(list);
    json["updated_at"] = updatedAt.toIsoString();
    return json;
}

QString PosCustomer::normalizePhone(const QString& phone) {
    QString result;
    result.reserve(phone.size());
    for (const QChar c : phone) {
        const char16_t u = c.unicode();
        if ((u >= u'0' && u <= u'9') || u == u'+') {
            result.append(c);
        } else if (u >= 0x0660 && u <= 0x0669) { // Arabic-Indic
            result.append(QChar(u'0' + (u - 0x0660)));
        } else if (u >= 0x06F0 && u <= 0x06F9) { // Extended Arabic-Indic
            result.append(QChar(u'0' + (u - 0x06F0)));
        }
    }
    return result;
}

QString PosCustomer::phoneSearchKey(const QString& phone) {
    QString digits = normalizePhone(phone);
    digits.remove(QLatin1Char('+'));
    if (digits.size() == 11 && digits.startsWith(QLatin1String("965"))) return digits.mid(3);
    return digits;
}

} // namespace tpos
