#pragma once

#include "core/utils/json.h"

#include <QString>
#include <optional>
#include <set>
#include <vector>

namespace tpos {

// A printer the terminal can print on: one of the register's printers or one set up on this device.
// What it is used for (customer receipts, kitchen tickets, which categories) lives in its settings.
class PosPrinter {
public:
    PosPrinter() = default;
    PosPrinter(QString id, QString name, std::optional<QString> printerType,
               std::optional<QString> connectionUri, Json settings, bool isActive);

    static PosPrinter fromJson(const Json& json);
    Json toJson() const;
    static Json toJsonList(const std::vector<PosPrinter>& printers);

    const QString& id() const { return _id; }
    const QString& name() const { return _name; }
    const std::optional<QString>& printerType() const { return _printerType; }
    const std::optional<QString>& connectionUri() const { return _connectionUri; }
    const Json& settings() const { return _settings; }
    bool isActive() const { return _isActive; }

    PosPrinter withSettings(Json settings) const;

    // "customer", "kitchen", "both" or anything else written; lower case; "" when not set.
    QString usage() const;
    // A boolean flag decides; otherwise the usage does.
    bool customerDefault() const;
    bool kitchenDefault() const;
    std::set<QString> categoryIds() const;
    std::set<QString> stationIds() const;
    bool isKitchenPrinter() const;
    // "customer", "kitchen" or "both": what the printer dialog offers for this printer (an empty
    // usage reads as customer, another word as kitchen for a kitchen default, else customer).
    QString setupUsage() const;
    // Added or changed on this device ("local", "local_override" or "auto_discovery"): its default
    // flags are a choice made here.
    bool isSetUpOnThisDevice() const;
    // The flag "is_default_customer" ("customer") or "is_default_kitchen" ("kitchen") when it is
    // written as a boolean; none otherwise.
    std::optional<bool> defaultFlag(const QString& usage) const;

    // The canonical text of where the printer is reached ("id:" + id when it has no address), by
    // which a printer removed from this device stays hidden.
    QString connectionIdentity() const;

    friend bool operator==(const PosPrinter&, const PosPrinter&) = default;

private:
    QString _id;
    QString _name;
    std::optional<QString> _printerType;
    std::optional<QString> _connectionUri;
    Json _settings = Json::object();
    bool _isActive = true;
};

} // namespace tpos
