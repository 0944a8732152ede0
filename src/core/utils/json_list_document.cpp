#include "core/utils/json_list_document.h"

#include "core/utils/json_read.h"

namespace tpos {

namespace {

constexpr std::size_t kListDocumentFail = std::string_view::npos;

bool listDocumentSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::size_t listDocumentSkipSpace(std::string_view text, std::size_t at) {
    while (at < text.size() && listDocumentSpace(text[at]))
        ++at;
    return at;
}

// From the opening quote to just after the closing one.
std::size_t listDocumentStringEnd(std::string_view text, std::size_t at) {
    for (std::size_t pos = at + 1; pos < text.size(); ++pos) {
        if (text[pos] == '\\')
            ++pos;
        else if (text[pos] == '"')
            return pos + 1;
    }
    return kListDocumentFail;
}

// Just after the value that starts at `at`. Only the structure is followed (texts, nesting); the
// decoder checks the rest.
std::size_t listDocumentValueEnd(std::string_view text, std::size_t at) {
    if (at >= text.size()) return kListDocumentFail;
    const char first = text[at];
    if (first == '"') return listDocumentStringEnd(text, at);
    if (first == '{' || first == '[') {
        int depth = 0;
        for (std::size_t pos = at; pos < text.size(); ++pos) {
            const char c = text[pos];
            if (c == '"') {
                pos = listDocumentStringEnd(text, pos);
                if (pos == kListDocumentFail) return kListDocumentFail;
                --pos;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                if (--depth == 0) return pos + 1;
            }
        }
        return kListDocumentFail;
    }
    std::size_t pos = at;
    while (pos < text.size() && text[pos] != ',' && text[pos] != '}' && text[pos] != ']' &&
           !listDocumentSpace(text[pos]))
        ++pos;
    return pos == at ? kListDocumentFail : pos;
}

// Notes the place of every element of the list whose '[' is at `begin`; returns just after its
// closing ']', or kListDocumentFail (with `elements` left as they are) when the text is no such list.
template <typename Element>
std::size_t listDocumentSplit(std::string_view text, std::size_t begin, std::vector<Element>& elements) {
    std::size_t pos = listDocumentSkipSpace(text, begin + 1);
    if (pos < text.size() && text[pos] == ']') return pos + 1;
    while (pos < text.size()) {
        const std::size_t end = listDocumentValueEnd(text, pos);
        if (end == kListDocumentFail) return kListDocumentFail;
        elements.push_back(Element{pos, end, std::nullopt, false});
        pos = listDocumentSkipSpace(text, end);
        if (pos < text.size() && text[pos] == ',') {
            pos = listDocumentSkipSpace(text, pos + 1);
        } else if (pos < text.size() && text[pos] == ']') {
            return pos + 1;
        } else {
            return kListDocumentFail;
        }
    }
    return kListDocumentFail;
}

// The text decoded, refused beyond the depth.
Json listDocumentDecode(std::string_view text, int maxDepth) {
    BoundedJson::Result read = BoundedJson::read(text, maxDepth);
    if (!read.ok()) throw JsonListDocumentError(read.error.toStdString());
    return std::move(read.value);
}

} // namespace

JsonListDocument::JsonListDocument(std::string text, std::string listKey, int maxDepth)
    : _text(std::move(text)), _listKey(std::move(listKey)), _maxDepth(maxDepth) {
    // The members are found by following the structure alone; anything unexpected (a duplicated
    // list key, damaged text) is left to the decoder, which reads the whole text.
    const std::string_view t(_text);
    bool found = false;
    bool usable = true;
    bool split = false; // the list's elements found while the members were
    std::size_t at = listDocumentSkipSpace(t, 0);
    usable = at < t.size() && t[at] == '{';
    if (usable) at = listDocumentSkipSpace(t, at + 1);
    if (usable && at < t.size() && t[at] == '}') {
        at = listDocumentSkipSpace(t, at + 1);
    } else {
        while (usable) {
            if (at >= t.size() || t[at] != '"') {
                usable = false;
                break;
            }
            const std::size_t keyEnd = listDocumentStringEnd(t, at);
            if (keyEnd == kListDocumentFail) {
                usable = false;
                break;
            }
            const std::string_view token = t.substr(at, keyEnd - at);
            const bool escaped = token.find('\\') != std::string_view::npos;
            const bool isList = escaped ? BoundedJson::parse(token) == Json(_listKey)
                                        : token.substr(1, token.size() - 2) == _listKey;
            at = listDocumentSkipSpace(t, keyEnd);
            if (at >= t.size() || t[at] != ':') {
                usable = false;
                break;
            }
            const std::size_t valueBegin = listDocumentSkipSpace(t, at + 1);
            // The list is followed once: its elements are found on the way to its end.
            std::size_t valueEnd = kListDocumentFail;
            if (isList && !found && valueBegin < t.size() && t[valueBegin] == '[') {
                valueEnd = listDocumentSplit(t, valueBegin, _elements);
                split = valueEnd != kListDocumentFail;
                if (!split) _elements.clear();
            }
            if (valueEnd == kListDocumentFail) valueEnd = listDocumentValueEnd(t, valueBegin);
            if (valueEnd == kListDocumentFail || (isList && found)) {
                usable = false;
                break;
            }
            if (isList) {
                found = true;
                _listBegin = valueBegin;
                _listEnd = valueEnd;
            }
            at = listDocumentSkipSpace(t, valueEnd);
            if (at < t.size() && t[at] == ',') {
                at = listDocumentSkipSpace(t, at + 1);
            } else if (at < t.size() && t[at] == '}') {
                at = listDocumentSkipSpace(t, at + 1);
                break;
            } else {
                usable = false;
            }
        }
    }
    usable = usable && at == t.size();

    if (usable && found && t[_listBegin] == '[') {
        _state = ListState::list;
        std::string head;
        head.reserve(_listBegin + 4 + (t.size() - _listEnd));
        head.append(t.substr(0, _listBegin)).append("null").append(t.substr(_listEnd));
        _members = listDocumentDecode(head, _maxDepth);
        if (split) return;
        _elements.clear(); // not the list it looked like: decoded whole below
    } else if (usable) {
        _elements.clear();
        _members = listDocumentDecode(t, _maxDepth);
        if (found) _state = _members.at(_listKey).is_null() ? ListState::null : ListState::other;
        return;
    }

    // Decoded whole: the members as the decoder reads them, the elements encoded again.
    _elements.clear();
    Json whole = listDocumentDecode(t, _maxDepth);
    if (!whole.is_object())
        throw JsonListDocumentError("the text holds " + std::string(whole.type_name()) + ", not an object");
    _state = ListState::absent;
    const auto list = whole.find(_listKey);
    if (list != whole.end()) {
        if (list->is_array()) {
            _state = ListState::list;
            for (const Json& element : *list)
                _elements.push_back(Element{0, 0, element.dump(), false});
            *list = Json();
        } else {
            _state = list->is_null() ? ListState::null : ListState::other;
        }
    }
    _members = std::move(whole);
}

Json JsonListDocument::listValue() const {
    if (_state == ListState::list || _state == ListState::absent) return Json();
    return _members.at(_listKey);
}

std::string_view JsonListDocument::textOf(std::size_t i) const {
    const Element& element = _elements[i];
    if (element.replacement) return *element.replacement;
    return std::string_view(_text).substr(element.begin, element.end - element.begin);
}

bool JsonListDocument::isObject(std::size_t i) const {
    const std::string_view text = textOf(i);
    return !text.empty() && text.front() == '{';
}

Json JsonListDocument::element(std::size_t i) const {
    // An element sits two levels down: in the list, in the object.
    return listDocumentDecode(textOf(i), _maxDepth - 2);
}

std::optional<QString> JsonListDocument::idOf(std::size_t i) const {
    if (_elements[i].removed || !isObject(i)) return std::nullopt;
    const std::string_view text = textOf(i);
    static constexpr std::string_view head = "{\"id\":\"";
    if (text.starts_with(head)) {
        const std::size_t end = text.find_first_of("\"\\", head.size());
        if (end != std::string_view::npos && text[end] == '"') {
            const std::string_view id = text.substr(head.size(), end - head.size());
            return QString::fromUtf8(id.data(), static_cast<qsizetype>(id.size()));
        }
    }
    return JsonRead::rawText(element(i), "id");
}

void JsonListDocument::makeList() {
    if (_state == ListState::list) return;
    if (_state == ListState::other) {
        throw JsonTypeError("\"" + _listKey + "\" holds " + _members.at(_listKey).type_name() +
                            ", not a list");
    }
    _members[_listKey] = Json(); // an absent member goes last, as setting a new key does
    _state = ListState::list;
}

void JsonListDocument::replace(std::size_t i, Json element) {
    _elements[i].replacement = element.dump();
}

void JsonListDocument::remove(std::size_t i) {
    _elements[i].removed = true;
}

void JsonListDocument::append(Json element) {
    _elements.push_back(Element{0, 0, element.dump(), false});
}

std::string JsonListDocument::dump() const {
    std::string out;
    out.reserve(_text.size() + 1024);
    out += '{';
    bool first = true;
    for (const auto& [key, value] : _members.items()) {
        if (!first) out += ',';
        first = false;
        out += Json(key).dump();
        out += ':';
        if (_state != ListState::list || key != _listKey) {
            out += value.dump();
            continue;
        }
        out += '[';
        bool firstElement = true;
        for (std::size_t i = 0; i < _elements.size(); ++i) {
            if (_elements[i].removed) continue;
            if (!firstElement) out += ',';
            firstElement = false;
            out += textOf(i);
        }
        out += ']';
    }
    out += '}';
    return out;
}

} // namespace tpos
