#include "features/sync/data/pulled_register_context.h"

#include "core/utils/background_task.h"
#include "core/utils/json_list_document.h"
#include "core/utils/json_read.h"

#include <QtConcurrent>
#include <qcorofuture.h>

#include <algorithm>
#include <exception>
#include <string_view>

namespace tpos {

namespace {

const QString kPulledContextCollection = QStringLiteral("bootstrap");
const QString kPulledContextKey = QStringLiteral("active");
constexpr const char* kPulledProducts = "products";

// The elements of a list that are objects, copied; absent or null is an empty list, anything else
// fails (JsonTypeError).
Json pulledObjectElements(const Json& object, const char* key) {
    Json kept = Json::array();
    for (const Json& element : JsonRead::strictList(object, key)) {
        if (element.is_object()) kept.push_back(element);
    }
    return kept;
}

void pulledMergeInto(Json& target, const Json& payload) {
    for (const auto& [key, value] : payload.items())
        target[key] = value;
}

// A pulled stock balance on one cached product: its variant of that id, and the product itself when
// that variant is the one it sells (or, without a variant, when it sells no variant).
void pulledProductStock(Json& product, const std::optional<QString>& variantId, std::int64_t quantity) {
    if (variantId) {
        Json variants = pulledObjectElements(product, "variants");
        for (Json& variant : variants) {
            if (JsonRead::rawText(variant, "id") == *variantId) variant["stock_quantity"] = quantity;
        }
        if (product.contains("variants")) product["variants"] = variants;
    }
    const QString selected = JsonRead::rawText(product, "selected_variant_id").value_or(QString());
    if ((variantId && selected == *variantId) || (!variantId && selected.isEmpty()))
        product["stock_quantity"] = quantity;
}

// A failure of the worker, raised again on the caller's thread as the store would raise it.
[[noreturn]] void raisePulledContextFailure(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const JsonListDocumentError& error) {
        throw OfflineStoreFormatError(std::string("stored record bootstrap::active is not valid JSON: ") +
                                      error.what());
    } catch (const Json::type_error& error) {
        throw OfflineStoreFormatError(std::string("a record cannot be encoded: ") + error.what());
    }
}

} // namespace

// The decoded context and where each product id sits in its list.
struct PulledRegisterContext::Opened {
    explicit Opened(std::string text) : document(std::move(text), kPulledProducts) {
        if (document.listState() != JsonListDocument::ListState::list) return;
        for (std::size_t i = 0; i < document.size(); ++i) {
            if (std::optional<QString> id = document.idOf(i)) products[*id].push_back(i);
        }
    }

    JsonListDocument document;
    QHash<QString, std::vector<std::size_t>> products; // in list order
    bool productsTouched = false;
};

PulledRegisterContext::PulledRegisterContext(std::shared_ptr<OfflineStore> store)
    : _store(std::move(store)) {}

PulledRegisterContext::~PulledRegisterContext() {
    // A pull that ended early leaves the decoded context behind: tens of milliseconds to free.
    if (_opened) releaseInBackground(std::move(_opened));
}

QCoro::Task<bool> PulledRegisterContext::load() {
    if (_loaded) co_return _opened != nullptr;
    _loaded = true;
    // Tens of megabytes with a real catalogue: seen in a snapshot of the store and copied by the
    // worker that decodes it, not on this thread.
    auto stored = std::make_shared<OfflineStore::TextSnapshot>(
        co_await _store->snapshotTexts(kPulledContextCollection));
    const std::string key = toStdString(kPulledContextKey);
    const auto found = std::find_if(stored->texts.begin(), stored->texts.end(),
                                    [&key](const auto& entry) { return entry.first == key; });
    if (found == stored->texts.end()) co_return false;
    const std::string_view text = found->second;
    co_await open([stored, text] { return std::string(text); });
    co_return true;
}

QCoro::Task<> PulledRegisterContext::open(std::string text) {
    auto shared = std::make_shared<std::string>(std::move(text));
    co_await open([shared] { return std::move(*shared); });
}

QCoro::Task<> PulledRegisterContext::open(std::function<std::string()> text) {
    struct Result {
        std::shared_ptr<Opened> opened;
        std::exception_ptr failure;
    };
    // Handed back by pointer and moved out: a copy of the result left in the future would be the
    // last one once the context is done with, and the decoded document would be freed here.
    QFuture<std::shared_ptr<Result>> opening =
        QtConcurrent::run(&backgroundPool(), [text = std::move(text)]() {
            auto result = std::make_shared<Result>();
            try {
                result->opened = std::make_shared<Opened>(text());
            } catch (...) {
                result->failure = std::current_exception();
            }
            return result;
        });
    const std::shared_ptr<Result> result = co_await opening;
    if (result->failure) raisePulledContextFailure(result->failure);
    if (_opened) releaseInBackground(std::move(_opened));
    _opened = std::move(result->opened);
}

void PulledRegisterContext::upsert(const QString& listKey, const Json& payload) {
    Change change{Change::Kind::upsert, listKey, payload, {}, std::nullopt, 0};
    apply(change);
    _changes.push_back(std::move(change));
}

void PulledRegisterContext::remove(const QString& listKey, const QString& id) {
    Change change{Change::Kind::remove, listKey, Json(), id, std::nullopt, 0};
    apply(change);
    _changes.push_back(std::move(change));
}

void PulledRegisterContext::mergeStore(const Json& payload) {
    Change change{Change::Kind::store, {}, payload, {}, std::nullopt, 0};
    apply(change);
    _changes.push_back(std::move(change));
}

void PulledRegisterContext::setStock(const QString& productId, const std::optional<QString>& variantId,
                                     std::int64_t quantity) {
    Change change{Change::Kind::stock, {}, Json(), productId, variantId, quantity};
    apply(change);
    _changes.push_back(std::move(change));
}

void PulledRegisterContext::touchProducts() {
    if (_opened->productsTouched) return;
    JsonListDocument& document = _opened->document;
    document.makeList();
    // The list is written back with its object elements only.
    for (std::size_t i = 0; i < document.size(); ++i) {
        if (!document.isRemoved(i) && !document.isObject(i)) document.remove(i);
    }
    _opened->productsTouched = true;
}

void PulledRegisterContext::upsertProduct(const QString& id, const Json& payload) {
    touchProducts();
    JsonListDocument& document = _opened->document;
    std::vector<std::size_t>& places = _opened->products[id];
    if (places.empty()) {
        document.append(payload);
        places.push_back(document.size() - 1);
        return;
    }
    Json element = document.element(places.front());
    pulledMergeInto(element, payload);
    document.replace(places.front(), std::move(element));
}

void PulledRegisterContext::apply(const Change& change) {
    if (!_opened) return;
    JsonListDocument& document = _opened->document;
    Json& context = document.members();
    const std::string list = toStdString(change.list);
    const bool products = change.kind == Change::Kind::stock || list == kPulledProducts;
    switch (change.kind) {
    case Change::Kind::upsert: {
        const QString id = JsonRead::rawText(change.payload, "id").value_or(QString());
        if (id.isEmpty()) return;
        if (products) {
            upsertProduct(id, change.payload);
            return;
        }
        Json elements = pulledObjectElements(context, list.c_str());
        const bool byCode = list == "payment_methods";
        const QString code =
            byCode ? JsonRead::rawText(change.payload, "code").value_or(QString()) : QString();
        bool matched = false;
        for (Json& element : elements) {
            const bool sameId = JsonRead::rawText(element, "id") == id;
            const bool sameCode = !code.isEmpty() && JsonRead::rawText(element, "code") == code;
            if (sameId || sameCode) {
                pulledMergeInto(element, change.payload);
                matched = true;
                break;
            }
        }
        if (!matched) elements.push_back(change.payload);
        context[list] = std::move(elements);
        return;
    }
    case Change::Kind::remove: {
        if (products) {
            touchProducts();
            for (const std::size_t i : _opened->products.take(change.id))
                document.remove(i);
            return;
        }
        Json kept = Json::array();
        for (const Json& element : pulledObjectElements(context, list.c_str())) {
            if (JsonRead::rawText(element, "id") != change.id) kept.push_back(element);
        }
        context[list] = std::move(kept);
        return;
    }
    case Change::Kind::store: {
        Json store = context.value("store", Json::object());
        if (!store.is_object()) store = Json::object();
        pulledMergeInto(store, change.payload);
        context["store"] = std::move(store);
        return;
    }
    case Change::Kind::stock: {
        touchProducts();
        for (const std::size_t i : _opened->products.value(change.id)) {
            Json product = document.element(i);
            pulledProductStock(product, change.variant, change.quantity);
            document.replace(i, std::move(product));
        }
        return;
    }
    }
}

QCoro::Task<std::optional<Json>> PulledRegisterContext::storedMembers(std::shared_ptr<OfflineStore> store) {
    PulledRegisterContext context(std::move(store));
    if (!co_await context.load()) co_return std::nullopt;
    co_return context._opened->document.members();
}

QCoro::Task<> PulledRegisterContext::save() {
    if (!_opened || _changes.empty()) co_return;
    struct Result {
        std::shared_ptr<std::string> text;
        std::exception_ptr failure;
    };
    for (int attempt = 0;; ++attempt) {
        const std::shared_ptr<Opened> opened = _opened;
        QFuture<Result> dumping = QtConcurrent::run(&backgroundPool(), [opened]() {
            Result result;
            try {
                result.text = std::make_shared<std::string>(opened->document.dump());
            } catch (...) {
                result.failure = std::current_exception();
            }
            return result;
        });
        const Result dumped = co_await dumping;
        if (dumped.failure) raisePulledContextFailure(dumped.failure);
        // Written only over the text it was made from; the document is done with.
        const bool written =
            co_await _store->replaceText(kPulledContextCollection, kPulledContextKey,
                                         opened->document.releaseOriginal(), std::move(*dumped.text));
        if (written) break;
        std::optional<std::string> current =
            co_await _store->getText(kPulledContextCollection, kPulledContextKey);
        if (!current) break; // cleared meanwhile (a sign-in to another account): nothing left to patch
        // Someone else wrote the context meanwhile: the changes again over what they wrote.
        if (attempt >= 4) {
            // It keeps changing under the reply: made and written here and now, with nobody in between.
            _opened = std::make_shared<Opened>(std::move(*current));
            for (const Change& change : _changes)
                apply(change);
            co_await _store->putText(kPulledContextCollection, kPulledContextKey, _opened->document.dump());
            break;
        }
        co_await open(std::move(*current));
        for (const Change& change : _changes)
            apply(change);
    }
    // The document and the reply's changes take tens of milliseconds to free.
    releaseInBackground(std::move(_changes));
    _changes.clear();
    releaseInBackground(std::move(_opened));
    _opened.reset();
    _loaded = false;
}

} // namespace tpos
