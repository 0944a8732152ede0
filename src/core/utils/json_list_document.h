#pragma once

#include "core/utils/bounded_json.h"
#include "core/utils/json.h"

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tpos {

// Text that is not one JSON object, or nests deeper than the document allows.
class JsonListDocumentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A JSON object of many megabytes whose one large list member is left as text: every other member
// is decoded, and each element of the list stays a slice of the original text until it is decoded
// or replaced. A task that reads or changes a few elements of a list of 100,000 (the register
// context's products) pays for finding the elements, not for decoding and encoding all of them.
// Written back, it is the text Json::dump gives for the same object (unchanged elements keep their
// text as it was).
class JsonListDocument {
public:
    // How the list member was found.
    enum class ListState { absent, null, list, other };

    // Throws JsonListDocumentError for text that is not one JSON object or nests deeper than
    // `maxDepth` (as BoundedJson counts it; stored records by default).
    JsonListDocument(std::string text, std::string listKey, int maxDepth = BoundedJson::storedDepth);

    // Every member but the list, in their order; the list's place, when it has one, holds null.
    const Json& members() const { return _members; }
    Json& members() { return _members; }
    ListState listState() const { return _state; }
    // The list member decoded when it is not a list (for its type in an error); null otherwise.
    Json listValue() const;

    // The list's elements, removed ones included (see isRemoved).
    std::size_t size() const { return _elements.size(); }
    bool isRemoved(std::size_t i) const { return _elements[i].removed; }
    bool isObject(std::size_t i) const;
    // The element decoded (throws JsonListDocumentError when its text is not JSON or nests too deeply).
    Json element(std::size_t i) const;
    // The element's text as it is now (unchanged, or its replacement encoded).
    std::string_view textOf(std::size_t i) const;
    // The element's "id" as JsonRead::rawText reads it, without decoding the element when its id is
    // plain; none when it has none (or is no object).
    std::optional<QString> idOf(std::size_t i) const;

    // Makes the list a list: an absent member is added at the end, a null one becomes an empty list.
    // Throws JsonTypeError (as JsonRead::strictList) when the member is something else.
    void makeList();
    void replace(std::size_t i, Json element);
    void remove(std::size_t i);
    void append(Json element);

    // The whole object as compact text.
    std::string dump() const;
    // The text the document was read from.
    const std::string& original() const { return _text; }
    // Hands that text over; the document is not used afterwards.
    std::string releaseOriginal() { return std::move(_text); }

private:
    struct Element {
        std::size_t begin = 0;
        std::size_t end = 0;
        std::optional<std::string> replacement; // encoded
        bool removed = false;
    };

    std::string _text;
    std::string _listKey;
    int _maxDepth;
    Json _members = Json::object();
    ListState _state = ListState::absent;
    std::size_t _listBegin = 0; // the list member's value in _text
    std::size_t _listEnd = 0;
    std::vector<Element> _elements;
};

} // namespace tpos
