#pragma once

#include "core/utils/json.h"
#include "core/utils/utc_time.h"
#include "features/customers/models/pos_customer_address.h"

#include <QString>
#include <vector>

namespace tpos {

// A customer of the store, known by phone number, with a name and delivery addresses.
struct PosCustomer {
    QString uuid;
    QString name;
    QString phone; // as entered, not normalised
    std::vector<PosCustomerAddress> addresses;
    UtcTime updatedAt;

    // Keys other than the five below (the synchronisation engine's) are ignored. Addresses without
    // a uuid or a line are dropped. An "addresses" value that is not a list throws JsonTypeError.
    static PosCustomer fromJson(const Json& object);
    Json toJson() const;

    // Keeps the digits (ASCII, Arabic-Indic and Extended Arabic-Indic, as ASCII) and the plus sign.
    static QString normalizePhone(const QString& phone);
    // The digits alone; a Kuwaiti number given with its country code (11 digits starting 965)
    // loses the code, so every way of writing one number has one key.
    static QString phoneSearchKey(const QString& phone);

    friend bool operator==(const PosCustomer&, const PosCustomer&) = default;
};

} // namespace tpos
