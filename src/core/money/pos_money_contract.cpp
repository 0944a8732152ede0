#include "core/money/pos_money_contract.h"

namespace tpos {

const std::vector<PosMoneyContract::Alias>& PosMoneyContract::aliases() {
    static const std::vector<Alias> table{
        {"subtotal", "subtotal_fils"},
        {"discount", "discount_fils"},
        {"discount_amount", "discount_fils"},
        {"coupon_discount", "coupon_discount_fils"},
        {"coupon_discount_amount", "coupon_discount_fils"},
        {"tax", "tax_fils"},
        {"tax_amount", "tax_fils"},
        {"service_fee", "service_fee_fils"},
        {"total", "total_fils"},
        {"total_amount", "total_fils"},
        {"paid_amount", "paid_amount_fils"},
        {"change_due", "change_due_fils"},
        {"refunded_amount", "refunded_amount_fils"},
        {"amount", "amount_fils"},
        {"cash_received", "cash_received_fils"},
        {"change", "change_fils"},
        {"unit_price", "unit_price_fils"},
        {"opening_cash", "opening_cash_fils"},
        {"closing_cash", "closing_cash_fils"},
        {"expected_cash", "expected_cash_fils"},
        {"cash_difference", "cash_difference_fils"},
    };
    return table;
}

Json PosMoneyContract::canonicalize(const Json& body) {
    if (body.is_array()) {
        Json list = Json::array();
        for (const Json& element : body)
            list.push_back(canonicalize(element));
        return list;
    }
    if (!body.is_object()) return body;

    Json result = Json::object();
    for (const auto& [key, value] : body.items())
        result[key] = canonicalize(value);
    for (const Alias& alias : aliases()) {
        if (result.contains(alias.canonicalKey)) result.erase(alias.decimalKey);
    }
    return result;
}

namespace {
void checkCanonical(const Json& value, const QString& path) {
    if (value.is_array()) {
        for (std::size_t i = 0; i < value.size(); ++i) {
            checkCanonical(value[i], path + QLatin1Char('[') + QString::number(i) + QLatin1Char(']'));
        }
        return;
    }
    if (!value.is_object()) return;
    for (const auto& alias : PosMoneyContract::aliases()) {
        if (value.contains(alias.decimalKey) && value.contains(alias.canonicalKey)) {
            throw PosMoneyContractError(toStdString(
                QStringLiteral(
                    "POS money contract contains decimal alias \"%1.%2\" together with canonical \"%3\".")
                    .arg(path, QLatin1String(alias.decimalKey), QLatin1String(alias.canonicalKey))));
        }
    }
    for (const auto& [key, child] : value.items())
        checkCanonical(child, path + QLatin1Char('.') + toQString(key));
}
} // namespace

void PosMoneyContract::assertCanonical(const Json& body) {
    checkCanonical(body, QStringLiteral("$"));
}

} // namespace tpos
