#include "features/sync/models/sync_entity_collections.h"

#include <QRegularExpression>
#include <QSet>

namespace tpos::SyncEntityCollections {

bool isTerminalOwned(const QString& entityType) {
    static const QSet<QString> owned = {
        QStringLiteral("sync_queue"),
        QStringLiteral("bootstrap"),
        QStringLiteral("shift"),
        QStringLiteral("shift_history"),
        QStringLiteral("invoices"),
        QStringLiteral("carts"),
        QStringLiteral("held_carts"),
        QStringLiteral("sale_commits"),
        QStringLiteral("sale_commits_open"),
        QStringLiteral("invoice_adjustments"),
        QStringLiteral("payment_device_certificates"),
        QStringLiteral("terminal_charges"),
        QStringLiteral("local_stock_balances"),
        QStringLiteral("local_stock_ledger"),
        QStringLiteral("inventory_adjustments"),
        QStringLiteral("pos_customers"),
        QStringLiteral("employees"),
        QStringLiteral("product_modifiers"),
        QStringLiteral("conflicts"),
        QStringLiteral("sync_errors"),
        QStringLiteral("image_cache"),
        QStringLiteral("migration_backups"),
        QStringLiteral("local_printers"),
        QStringLiteral("hidden_local_printers"),
        QStringLiteral("print_jobs"),
        QStringLiteral("local_payment_devices"),
        QStringLiteral("receipt_assets"),
        QStringLiteral("shifts"),
        QStringLiteral("cash_movements"),
        QStringLiteral("coupon_verifications"),
        QStringLiteral("coupon_redemptions"),
    };
    const QString type = entityType.trimmed().toLower();
    return type.isEmpty() || owned.contains(type) || entityType.contains(QStringLiteral("::"));
}

bool isPulledType(const QString& entityType) {
    static const QSet<QString> plain = {
        QStringLiteral("pos_customer"),       QStringLiteral("product"),
        QStringLiteral("category"),           QStringLiteral("printer"),
        QStringLiteral("stock_balance"),      QStringLiteral("pos_store"),
        QStringLiteral("pos_payment_method"),
    };
    if (plain.contains(entityType)) return true;
    static const QRegularExpression classPath(
        QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\\\[A-Za-z_][A-Za-z0-9_]*)+$"));
    if (!classPath.match(entityType).hasMatch()) return false;
    const QString type = entityType.toLower();
    for (const char* name : {"poscustomer", "product", "category", "printer", "pospaymentmethod", "store"}) {
        if (type.endsWith(QLatin1Char('\\') + QLatin1String(name))) return true;
    }
    return false;
}

bool typeIs(const QString& entityType, const char* name, const char* classSuffix) {
    const QString type = entityType.toLower();
    if (type == QLatin1String(name)) return true;
    return classSuffix && type.endsWith(QLatin1Char('\\') + QLatin1String(classSuffix));
}

std::optional<ConflictTarget> conflictTarget(const QString& entityType) {
    using Kind = ConflictTarget::Kind;
    const QString type = entityType.trimmed().toLower();
    for (const char* name : {"pos_invoice", "pos_invoices", "invoice", "invoices"}) {
        if (type == QLatin1String(name)) return ConflictTarget{Kind::invoice, QStringLiteral("invoices")};
    }
    if (typeIs(type, "pos_customer", "poscustomer") || type == QLatin1String("customer"))
        return ConflictTarget{Kind::customer, QStringLiteral("pos_customers")};
    for (const char* name : {"pos_shift", "pos_shifts", "shift", "shifts"}) {
        if (type == QLatin1String(name)) return ConflictTarget{Kind::shift, QStringLiteral("shift_history")};
    }
    // Records the pull keeps under their type as sent.
    for (const char* name :
         {"product", "category", "printer", "pos_payment_method", "pos_store", "stock_balance"}) {
        if (type == QLatin1String(name)) return ConflictTarget{Kind::serverEntity, entityType.trimmed()};
    }
    return std::nullopt;
}

} // namespace tpos::SyncEntityCollections
