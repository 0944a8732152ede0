#pragma once

#include <QString>
#include <optional>

namespace tpos {

// Which local collection a server entity type may touch. Pulled changes are stored in a collection
// named by the server's type, so a type that names one of the terminal's own collections (the queue,
// carts, sale commits, the register context...) would let a reply overwrite or delete them.
namespace SyncEntityCollections {

// True when the type is (in any letter case) a collection this terminal owns, or could address one
// through the store's "collection::key" layout.
bool isTerminalOwned(const QString& entityType);

// The entity types a pull stores: "pos_customer", "product", "category", "printer",
// "pos_payment_method", "stock_balance" and "pos_store" exactly as written, or a server class path
// (letters, digits and '_' in parts joined by backslashes) ending with "\PosCustomer", "\Product",
// "\Category", "\Printer", "\PosPaymentMethod" or "\Store" in any letter case. Nothing is
// trimmed or folded before the check, so no type can be written to look like another collection.
bool isPulledType(const QString& entityType);

// Where a server conflict's winning version belongs, by entity type; none for types this terminal
// keeps no record of. Invoices, customers and shifts live in their owners' collections; catalogue
// records in the collections the pull fills.
struct ConflictTarget {
    enum class Kind { invoice, customer, shift, serverEntity };
    Kind kind;
    QString collection;
};
std::optional<ConflictTarget> conflictTarget(const QString& entityType);

// Lower-case type, or its class name when the type is a server class path ("App\\Models\\Product").
bool typeIs(const QString& entityType, const char* name, const char* classSuffix = nullptr);

} // namespace SyncEntityCollections
} // namespace tpos
