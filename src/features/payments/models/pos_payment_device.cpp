#include "features/payments/models/pos_payment_device.h"

#include "core/errors/app_exception.h"
#include "core/localization/translation_table.h"
#include "core/utils/ascii_digits.h"
#include "core/utils/json_read.h"
#include "core/utils/lan_address.h"
#include "features/payments/models/payment_method_codes.h"

#include <QStringList>
#include <algorithm>

namespace tpos {
namespace {

QString storedText(const Json& json, const char* key, const QString& fallback) {
    if (!json.contains(key) || json[key].is_null()) return fallback;
    return JsonRead::asRawText(json[key]).value_or(fallback);
}

int storedPort(const Json& json) {
    if (!json.contains("port")) return 0;
    const std::optional<std::int64_t> port = JsonRead::asInteger(json["port"]);
    return port && *port >= 1 && *port <= 65535 ? int(*port) : 0;
}

AppException deviceHostInvalid() {
    return AppException(TableText{screenKey("payDevHostInvalid")}, AppExceptionType::validation, std::nullopt,
                        PosPaymentDevice::hostInvalid);
}

// The refusal of an address that holds a user part, a query or a fragment, naming the part.
AppException deviceAddressHoldsPart(LanAddress::AddressPart part) {
    const auto refusal = [part](const char* key, const QString& code) {
        return AppException(TableText{key, {{"{mark}", LanAddress::partMark(part)}}},
                            AppExceptionType::validation, std::nullopt, code);
    };
    switch (part) {
    case LanAddress::AddressPart::userPart:
        return refusal(screenKey("payDevAddressHoldsUserPart"), PosPaymentDevice::addressHoldsUserPart);
    case LanAddress::AddressPart::query:
        return refusal(screenKey("payDevAddressHoldsQuery"), PosPaymentDevice::addressHoldsQuery);
    case LanAddress::AddressPart::fragment: break;
    }
    return refusal(screenKey("payDevAddressHoldsFragment"), PosPaymentDevice::addressHoldsFragment);
}

// A typed address as LanAddress reads it, when its host can be used: the host, the port it names
// (typed with the host or in the port field; none when neither holds one) and the protocol typed.
LanAddress::AddressReading typedDeviceAddress(const QString& hostText, const QString& portText) {
    // Digits typed on an Arabic keyboard are digits, and full stops of any script (the Arabic
    // separators, the Chinese and Japanese full stops) are dots: left as they are, the URL parser
    // would take them for an international name ("xn--...") or read the numbers its own way.
    const QString value = LanAddress::typedText(hostText);
    if (value.isEmpty())
        throw AppException(TableText{screenKey("payDevHostRequired")}, AppExceptionType::validation,
                           std::nullopt, PosPaymentDevice::hostRequired);
    // Digits of any other script would become such a name too: refused, not turned into one.
    if (std::any_of(value.begin(), value.end(), [](QChar c) { return c.isDigit() && c.unicode() > 0x7F; }))
        throw deviceHostInvalid();
    // An address's numbers are read from the text as typed: the URL parser reads them its own way
    // (zero-padded ones as octal). A host with characters no address is written with is refused as
    // the printers page refuses it, and the name and port rules are the printers' too.
    const LanAddress::AddressReading reading = LanAddress::readAddress(value, portText);
    // A part besides the host, port and path is named first, whatever else is wrong.
    if (const std::optional<LanAddress::AddressPart> part = reading.heldPart())
        throw deviceAddressHoldsPart(*part);
    if (reading.is(LanAddress::unreadable)) throw deviceHostInvalid();
    if (reading.is(LanAddress::portInvalid))
        throw AppException(TableText{screenKey("paymentDevicePortInvalid")}, AppExceptionType::validation,
                           std::nullopt, PosPaymentDevice::portInvalid);
    if (!reading.ok())
        throw AppException(*reading.reason, AppExceptionType::validation, std::nullopt,
                           QString::fromLatin1(reading.problem));
    // What the bridge's address is built from must make an address (an IPv6 literal of too few parts
    // would not).
    QUrl url;
    url.setHost(reading.host, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) throw deviceHostInvalid();
    return reading;
}

// The API base path of an address typed with `typedPath` after its host, beside the base path
// field (PosPaymentDevice::readAddress).
QString deviceApiPath(const QString& typedPath, const QString& basePathText) {
    const QString field = PosPaymentDevice::normalizeBasePath(basePathText);
    // A "/" after the host, or none, names no path: the field's is the path.
    const QString typed = PosPaymentDevice::normalizeBasePath(typedPath);
    if (typed.isEmpty() || typed == QLatin1String("/")) return field;
    if (field == QLatin1String("/") || field.isEmpty() || field == PosPaymentDevice::defaultBasePath ||
        field == typed)
        return typed;
    // Neither is dropped without a word. The paths read left to right inside a sentence of either
    // direction.
    const auto island = [](const QString& path) { return QChar(0x2066) + path + QChar(0x2069); };
    throw AppException(
        TableText{screenKey("payDevPathsDisagree"), {{"{typed}", island(typed)}, {"{field}", island(field)}}},
        AppExceptionType::validation, std::nullopt, PosPaymentDevice::pathsDisagree);
}

} // namespace

PosPaymentDevice PosPaymentDevice::fromJson(const Json& json) {
    PosPaymentDevice device;
    device.id = storedText(json, "id", QString());
    device.name = storedText(json, "name", QString());
    device.host = storedText(json, "host", QString());
    device.port = storedPort(json);
    // Any letter case counts: a device stored as "HTTPS" must never be reached in clear.
    device.scheme = storedText(json, "scheme", QString()).trimmed().toLower() == QLatin1String("https")
                        ? QStringLiteral("https")
                        : QStringLiteral("http");
    device.basePath = normalizeBasePath(storedText(json, "base_path", QStringLiteral("/v1")));
    const QString token = storedText(json, "api_token", QString()).trimmed();
    if (!token.isEmpty()) device.apiToken = token;
    QSet<QString> methods;
    for (const Json& method : JsonRead::strictList(json, "payment_methods")) {
        if (const auto text = JsonRead::asRawText(method)) methods.insert(text->trimmed().toLower());
    }
    device.paymentMethods = linkableMethods(methods);
    device.source = storedText(json, "source", QStringLiteral("local"));
    device.isActive =
        !(json.contains("is_active") && json["is_active"].is_boolean() && !json["is_active"].get<bool>());
    return device;
}

Json PosPaymentDevice::toJson() const {
    QStringList methods(paymentMethods.begin(), paymentMethods.end());
    methods.sort();
    Json json = Json::object();
    json["id"] = id;
    json["name"] = name;
    json["host"] = host;
    json["port"] = port;
    json["scheme"] = scheme;
    json["base_path"] = basePath;
    json["api_token"] = apiToken ? Json(*apiToken) : Json(nullptr);
    json["payment_methods"] = Json::array();
    for (const QString& method : methods)
        json["payment_methods"].push_back(method);
    json["source"] = source;
    json["is_active"] = isActive;
    return json;
}

QUrl PosPaymentDevice::uri(const QString& path) const {
    QUrl url;
    url.setScheme(scheme);
    url.setHost(host);
    url.setPort(port);
    const QString base = basePath == QLatin1String("/") ? QString() : basePath;
    url.setPath(base + path);
    return url;
}

bool PosPaymentDevice::supports(const QString& method) const {
    return paymentMethods.contains(method.trimmed().toLower());
}

QSet<QString> PosPaymentDevice::linkableMethods(const QSet<QString>& methods) {
    QSet<QString> kept;
    const QStringList taken = PaymentMethods::terminalMethods();
    for (const QString& method : methods) {
        const QString code = method.trimmed().toLower();
        if (taken.contains(code)) kept.insert(code);
    }
    return kept;
}

PosPaymentDevice::Address PosPaymentDevice::readAddress(const QString& hostText, const QString& portText,
                                                        const QString& basePathText) {
    const LanAddress::AddressReading reading = typedDeviceAddress(hostText, portText);
    if (!reading.port)
        throw AppException(TableText{screenKey("paymentDevicePortInvalid")}, AppExceptionType::validation,
                           std::nullopt, portInvalid);
    return {reading.host, *reading.port, reading.scheme, deviceApiPath(reading.path, basePathText)};
}

QString PosPaymentDevice::normalizeHost(const QString& text) {
    return typedDeviceAddress(text, QString()).host;
}

QString PosPaymentDevice::normalizeBasePath(const QString& text) {
    QString path = toAsciiDigits(text.trimmed());
    if (path.isEmpty() || path == QLatin1String("/")) return QStringLiteral("/");
    if (!path.startsWith(QLatin1Char('/'))) path.prepend(QLatin1Char('/'));
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

} // namespace tpos
