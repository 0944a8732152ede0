#include "features/payments/models/pos_payment_device.h"

#include "core/errors/app_exception.h"
#include "core/localization/translation_table.h"
#include "core/utils/ascii_digits.h"
#include "core/utils/json_read.h"
#include "core/utils/lan_address.h"
#include "features/payments/models/payment_method_codes.h"

#include <QRegularExpression>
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

// The host part of "scheme://[user@]host[:port][/path]" as it was written, brackets of an IPv6
// literal kept.
QString typedHostOf(const QString& address) {
    QString authority = address.mid(address.indexOf(QLatin1String("://")) + 3);
    const qsizetype end = authority.indexOf(QRegularExpression(QStringLiteral("[/?#]")));
    if (end >= 0) authority.truncate(end);
    authority = authority.mid(authority.lastIndexOf(QLatin1Char('@')) + 1);
    if (authority.startsWith(QLatin1Char('[')))
        return authority.left(authority.indexOf(QLatin1Char(']')) + 1);
    const qsizetype colon = authority.indexOf(QLatin1Char(':'));
    if (colon >= 0) authority.truncate(colon);
    return authority.toLower();
}

AppException deviceHostInvalid() {
    return AppException(TableText{screenKey("payDevHostInvalid")}, AppExceptionType::validation, std::nullopt,
                        PosPaymentDevice::hostInvalid);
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
    for (const QString& method : methods) {
        const StandardPaymentMethod* standard = PaymentMethods::standardOf(method);
        if (standard && standard->kind == PaymentKind::card) kept.insert(standard->code);
    }
    return kept;
}

QString PosPaymentDevice::normalizeHost(const QString& text) {
    // Digits typed on an Arabic keyboard are digits, and full stops of any script (the Arabic
    // separators, the Chinese and Japanese full stops) are dots: left as they are, the URL parser
    // would take them for an international name ("xn--...") or read the numbers its own way.
    QString value = LanAddress::typedText(text);
    if (value.isEmpty())
        throw AppException(TableText{screenKey("payDevHostRequired")}, AppExceptionType::validation,
                           std::nullopt, hostRequired);
    // Digits of any other script would become such a name too: refused, not turned into one.
    if (std::any_of(value.begin(), value.end(), [](QChar c) { return c.isDigit() && c.unicode() > 0x7F; }))
        throw deviceHostInvalid();
    if (!value.contains(QLatin1String("://"))) value.prepend(QLatin1String("tcp://"));
    // An address's numbers are read from the text as typed: the URL parser reads them its own way
    // (zero-padded ones as octal). A host with characters no address is written with is refused as
    // the printers page refuses it, and the name rules are the printers' too.
    const QString typed = typedHostOf(value);
    if (!LanAddress::writtenPlainly(typed)) throw deviceHostInvalid();
    const QString used = LanAddress::hostToUse(typed);
    const QUrl url(value, QUrl::StrictMode);
    const QString host = url.host().trimmed();
    if (!url.isValid() || host.isEmpty() ||
        std::any_of(host.begin(), host.end(), [](QChar c) { return c.isSpace(); })) {
        throw deviceHostInvalid();
    }
    return used == typed ? host : used;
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
