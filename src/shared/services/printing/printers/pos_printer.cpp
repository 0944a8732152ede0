#include "shared/services/printing/printers/pos_printer.h"

#include "core/utils/json_read.h"
#include "shared/services/printing/transport/printer_connection_uri.h"

#include <QRegularExpression>

namespace tpos {

namespace {

// Ids written as a list, or as one text separated by commas and blanks; a lone number is one id.
std::set<QString> idSet(const Json& value) {
    std::set<QString> ids;
    if (value.is_array()) {
        for (const Json& element : value) {
            if (auto text = JsonRead::asText(element); text && !text->isEmpty()) ids.insert(*text);
        }
    } else if (value.is_string()) {
        static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
        for (const QString& piece :
             toQString(value.get<std::string>()).split(separators, Qt::SkipEmptyParts)) {
            ids.insert(piece.trimmed());
        }
    } else if (auto text = JsonRead::asText(value); text && !text->isEmpty()) {
        ids.insert(*text);
    }
    return ids;
}

// The first of the keys whose value is present and not null, even when that value is empty.
std::set<QString> idSetOfFirst(const Json& settings, JsonRead::Keys keys) {
    for (const char* key : keys) {
        const auto it = settings.find(key);
        if (it != settings.end() && !it->is_null()) return idSet(*it);
    }
    return {};
}

} // namespace

PosPrinter::PosPrinter(QString id, QString name, std::optional<QString> printerType,
                       std::optional<QString> connectionUri, Json settings, bool isActive)
    : _id(std::move(id)), _name(std::move(name)), _printerType(std::move(printerType)),
      _connectionUri(std::move(connectionUri)),
      _settings(settings.is_object() ? std::move(settings) : Json::object()), _isActive(isActive) {}

PosPrinter PosPrinter::fromJson(const Json& json) {
    bool active = true;
    if (const auto it = json.find("is_active"); it != json.end() && it->is_boolean() && !it->get<bool>()) {
        active = false;
    } else if (JsonRead::textOr(json, {"status"}).toLower() == QLatin1String("inactive")) {
        active = false;
    }
    return PosPrinter(JsonRead::textOr(json, {"id"}), JsonRead::textOr(json, {"name"}),
                      JsonRead::text(json, {"printer_type", "type"}),
                      JsonRead::text(json, {"connection_uri"}),
                      JsonRead::objectOr(json, {"settings_json", "settings"}), active);
}

Json PosPrinter::toJson() const {
    Json json = Json::object();
    json["id"] = _id;
    json["name"] = _name;
    json["printer_type"] = _printerType ? Json(*_printerType) : Json();
    json["connection_uri"] = _connectionUri ? Json(*_connectionUri) : Json();
    json["settings_json"] = _settings;
    json["is_active"] = _isActive;
    return json;
}

Json PosPrinter::toJsonList(const std::vector<PosPrinter>& printers) {
    Json list = Json::array();
    for (const PosPrinter& printer : printers)
        list.push_back(printer.toJson());
    return list;
}

PosPrinter PosPrinter::withSettings(Json settings) const {
    PosPrinter copy = *this;
    copy._settings = settings.is_object() ? std::move(settings) : Json::object();
    return copy;
}

QString PosPrinter::usage() const {
    return JsonRead::text(_settings, {"usage", "default_usage"}).value_or(QString()).toLower();
}

bool PosPrinter::customerDefault() const {
    if (const auto flag = defaultFlag(QStringLiteral("customer"))) return *flag;
    const QString use = usage();
    return use == QLatin1String("customer") || use == QLatin1String("both");
}

bool PosPrinter::kitchenDefault() const {
    if (const auto flag = defaultFlag(QStringLiteral("kitchen"))) return *flag;
    const QString use = usage();
    return use == QLatin1String("kitchen") || use == QLatin1String("both");
}

std::set<QString> PosPrinter::categoryIds() const {
    return idSetOfFirst(_settings, {"category_ids", "categoryIds", "kitchen_category_ids"});
}

std::set<QString> PosPrinter::stationIds() const {
    return idSetOfFirst(_settings, {"kitchen_station_ids", "station_ids"});
}

bool PosPrinter::isKitchenPrinter() const {
    return kitchenDefault() || !categoryIds().empty() || !stationIds().empty();
}

QString PosPrinter::setupUsage() const {
    const QString use = usage();
    if (use.isEmpty()) return QStringLiteral("customer");
    if (use == QLatin1String("customer") || use == QLatin1String("kitchen") || use == QLatin1String("both"))
        return use;
    return kitchenDefault() ? QStringLiteral("kitchen") : QStringLiteral("customer");
}

bool PosPrinter::isSetUpOnThisDevice() const {
    const QString source = JsonRead::textOr(_settings, {"source"});
    return source == QLatin1String("local") || source == QLatin1String("local_override") ||
           source == QLatin1String("auto_discovery");
}

std::optional<bool> PosPrinter::defaultFlag(const QString& usage) const {
    const char* key = usage == QLatin1String("kitchen") ? "is_default_kitchen" : "is_default_customer";
    const auto it = _settings.find(key);
    if (it == _settings.end() || !it->is_boolean()) return std::nullopt;
    return it->get<bool>();
}

QString PosPrinter::connectionIdentity() const {
    const QString uri = _connectionUri.value_or(QString()).trimmed();
    if (uri.isEmpty()) return QStringLiteral("id:") + _id;
    QString type = _printerType.value_or(QString()).trimmed();
    if (type.isEmpty()) {
        const auto parsed = PrinterConnectionUri::parse(uri);
        type = parsed && !parsed->scheme.isEmpty() ? parsed->scheme : QStringLiteral("network");
    }
    return printerConnectionIdentity(uri, type);
}

} // namespace tpos
