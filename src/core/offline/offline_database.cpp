#include "core/offline/offline_database.h"

#include "core/errors/app_exception.h"
#include "core/offline/box/box_cipher.h"
#include "core/offline/box/box_value_codec.h"
#include "core/utils/bounded_json.h"

#include <QByteArray>
#include <QDir>
#include <cmath>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace tpos {

namespace {

const char* const StockLedgerPrefix = "local_stock_ledger::";
const char* const StockBalancePrefix = "local_stock_balances::";
const char* const MigrationCompleteMarker = "offline_storage_migration_complete";
const char* const StockRekeyMarker = "local_stock_base_key_migration_v1";

std::string decodeKey(const QString& text) {
    const auto decoded = QByteArray::fromBase64Encoding(
        text.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || text.contains(QLatin1Char('+')) || text.contains(QLatin1Char('/')))
        throw AppException(
            QStringLiteral("The stored POS offline database encryption key is not valid base64url."));
    if (decoded.decoded.size() != 32)
        throw AppException(QStringLiteral("Invalid POS offline database encryption key."));
    return decoded.decoded.toStdString();
}

std::string trimmedText(const Json& record, const char* field) {
    const auto it = record.find(field);
    if (it == record.end() || it->is_null()) return {};
    QString text = it->is_string() ? it->get<QString>() : toQString(it->dump());
    return toStdString(text.trimmed());
}

// An integer as it is, another number rounded down, a text parsed and rounded down; else 0.
std::int64_t wholeNumber(const Json& value) {
    if (value.is_number_integer()) return value.get<std::int64_t>();
    double number = 0;
    if (value.is_number())
        number = value.get<double>();
    else if (value.is_string()) {
        bool ok = false;
        number = value.get<QString>().trimmed().toDouble(&ok);
        if (!ok) return 0;
    } else
        return 0;
    if (!std::isfinite(number)) return 0;
    return static_cast<std::int64_t>(std::floor(number));
}

// A stored value as a record: JSON text holding an object, or a map itself.
std::optional<Json> recordOf(const std::optional<Json>& stored) {
    if (!stored) return std::nullopt;
    if (stored->is_object()) return *stored;
    if (!stored->is_string()) return std::nullopt;
    Json parsed = BoundedJson::parse(stored->get_ref<const std::string&>(), BoundedJson::storedDepth);
    if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
    return parsed;
}

} // namespace

QCoro::Task<std::string> OfflineDatabase::loadOrCreateKey(SecureStore& secure, QString directory) {
    const auto current = co_await secure.read(QString::fromLatin1(KeyEntry));
    if (current && !current->isEmpty()) co_return decodeKey(*current);

    QString text;
    std::string key;
    const auto retired = co_await secure.read(QString::fromLatin1(RetiredKeyEntry));
    if (retired && !retired->isEmpty()) {
        key = decodeKey(*retired);
        text = *retired;
    } else {
        // A new key cannot read boxes written under a lost one: refuse, and leave the files as they are.
        for (const char* base : {EntitiesBoxName, QueueBoxName, MetadataBoxName})
            for (const char* suffix : {"", "_v2"})
                if (Box::holdsData(directory, QString::fromLatin1(base) + QLatin1String(suffix)))
                    throw AppException(
                        QStringLiteral("Box files exist in %1 but no box key is stored in the secure "
                                       "store; a new key could not read them. Restore the secure "
                                       "store, or move the box files away to start empty.")
                            .arg(directory));
        key = BoxCipher::randomBytes(BoxCipher::KeySize);
        text = QString::fromLatin1(QByteArray::fromStdString(key).toBase64(QByteArray::Base64UrlEncoding));
    }
    co_await secure.write(QString::fromLatin1(KeyEntry), text);
    co_return key;
}

QCoro::Task<std::shared_ptr<OfflineDatabase>> OfflineDatabase::open(SecureStore& secure, QString directory,
                                                                    std::shared_ptr<const Clock> clock) {
    if (!clock) clock = std::make_shared<SystemClock>();
    std::shared_ptr<OfflineDatabase> database(new OfflineDatabase());
    database->_directory = directory;
    const std::string key = co_await loadOrCreateKey(secure, directory);
    database->_cipher = std::make_shared<BoxCipher>(key);
    database->openBoxes();
    database->carryOverRetiredBoxes();
    database->rekeyLegacyStockBalances(*clock);
    co_await secure.remove(QString::fromLatin1(RetiredKeyEntry));
    co_return database;
}

void OfflineDatabase::openBoxes() {
    // Each box is opened on a thread of its own, the entities box on this one: a large box spends
    // much of its open on steps one thread does alone (the frames' lengths, the key order, the
    // index), and the others' opens fill that time. A cipher's contexts serve one thread, so each
    // box has a cipher of its own. Nothing else reaches the boxes until all three are open.
    const char* const names[] = {EntitiesBoxName, QueueBoxName, MetadataBoxName};
    const std::shared_ptr<BoxCipher> ciphers[] = {_cipher, std::shared_ptr<BoxCipher>(_cipher->clone()),
                                                  std::shared_ptr<BoxCipher>(_cipher->clone())};
    std::unique_ptr<Box> opened[3];
    std::exception_ptr failed[3];
    const auto openOne = [&](int which) {
        try {
            opened[which] = Box::open(_directory, QString::fromLatin1(names[which]), ciphers[which]);
        } catch (...) {
            failed[which] = std::current_exception();
        }
    };
    if (!QDir().mkpath(_directory))
        throw BoxIoError("cannot create the box folder " + _directory.toStdString());
    std::vector<std::thread> helpers;
    try {
        helpers.emplace_back(openOne, 1);
        helpers.emplace_back(openOne, 2);
    } catch (const std::system_error&) {
        // No thread to be had: the boxes left are opened here, one after another.
    }
    openOne(0);
    for (std::thread& helper : helpers)
        helper.join();
    for (std::size_t which = helpers.size() + 1; which < 3; ++which)
        openOne(static_cast<int>(which));
    for (const std::exception_ptr& failure : failed) {
        if (!failure) continue;
        // The boxes that did open are closed again, their locks let go, before the failure goes on.
        for (std::unique_ptr<Box>& box : opened)
            box.reset();
        std::rethrow_exception(failure);
    }
    _entities = std::move(opened[0]);
    _queue = std::move(opened[1]);
    _metadata = std::move(opened[2]);
}

void OfflineDatabase::carryOverRetiredBoxes() {
    Box* current[] = {_entities.get(), _queue.get(), _metadata.get()};
    for (const char* suffix : {"_v2", "_v1"}) {
        const bool encrypted = QByteArray(suffix) == "_v2";
        for (Box* box : current)
            carryOver(box->name() + QLatin1String(suffix), *box, encrypted ? _cipher : nullptr);
    }
    _metadata->put(BoxKey::ofText(MigrationCompleteMarker), true);
    for (Box* box : current)
        box->flush();
}

void OfflineDatabase::carryOver(const QString& retiredName, Box& current, std::shared_ptr<BoxCipher> cipher) {
    if (!Box::exists(_directory, retiredName)) return;
    auto retired = Box::open(_directory, retiredName, std::move(cipher));
    // Current data wins; keys already copied by an interrupted earlier start are skipped too.
    std::vector<std::pair<BoxKey, Json>> missing;
    for (const BoxKey& key : retired->keys())
        if (!current.contains(key)) missing.emplace_back(key, *retired->get(key));
    if (!missing.empty()) current.putAll(missing);
    current.flush();
    retired->close();
    Box::deleteFromDisk(_directory, retiredName);
}

void OfflineDatabase::rekeyLegacyStockBalances(const Clock& clock) {
    const auto marker = _metadata->get(BoxKey::ofText(StockRekeyMarker));
    if (marker && marker->is_boolean() && marker->get<bool>()) return;

    std::map<std::string, std::int64_t> pendingByProduct;
    for (const auto& [boxKey, plain] : _entities->textEntriesWithPrefix(StockLedgerPrefix)) {
        const auto movement = recordOf(BoxValueCodec::decode(plain.data(), plain.size()));
        if (!movement) continue;
        const auto synced = movement->find("synced");
        const auto applied = movement->find("applied");
        if (synced != movement->end() && synced->is_boolean() && synced->get<bool>()) continue;
        if (applied != movement->end() && applied->is_boolean() && !applied->get<bool>()) continue;
        const std::string variant = trimmedText(*movement, "product_variant_id");
        if (!variant.empty() && variant != "0") continue;
        const std::string product = trimmedText(*movement, "product_id");
        if (product.empty()) continue;
        pendingByProduct[product] += wholeNumber(movement->value("quantity_delta", Json()));
    }

    std::vector<std::string> legacyKeys;
    for (const auto& [boxKey, plain] : _entities->textEntriesWithPrefix(StockBalancePrefix))
        if (boxKey.size() >= 2 && boxKey.compare(boxKey.size() - 2, 2, ":0") == 0)
            legacyKeys.push_back(boxKey);

    const std::size_t prefixSize = std::char_traits<char>::length(StockBalancePrefix);
    for (const std::string& legacyKey : legacyKeys) {
        const auto legacy = recordOf(_entities->get(BoxKey::ofText(legacyKey)));
        if (!legacy || legacyKey.size() < prefixSize + 2) continue;
        const std::string base = legacyKey.substr(prefixSize, legacyKey.size() - prefixSize - 2);
        std::string product = trimmedText(*legacy, "product_id");
        if (product.empty()) product = base;
        const std::string newKey = StockBalancePrefix + base;
        const auto pendingIt = pendingByProduct.find(product);
        const std::int64_t pending = pendingIt == pendingByProduct.end() ? 0 : pendingIt->second;
        const std::int64_t server = legacy->contains("server_quantity")
                                        ? wholeNumber(legacy->at("server_quantity"))
                                        : wholeNumber(legacy->value("quantity", Json())) - pending;

        Json record = recordOf(_entities->get(BoxKey::ofText(newKey))).value_or(Json::object());
        for (auto it = legacy->begin(); it != legacy->end(); ++it)
            record[it.key()] = it.value();
        record["stock_key"] = base;
        record["product_id"] = product;
        record["product_variant_id"] = nullptr;
        record["server_quantity"] = server;
        record["quantity"] = server + pending;
        record["updated_at"] = clock.now().toIsoString();
        _entities->put(BoxKey::ofText(newKey), Json(record.dump()));
        _entities->remove(BoxKey::ofText(legacyKey));
    }
    _metadata->put(BoxKey::ofText(StockRekeyMarker), true);
    _entities->flush();
    _metadata->flush();
}

} // namespace tpos
