#include "core/utils/bounded_json.h"

#include <vector>

namespace tpos {

namespace {

// Builds the value as the library's own parser does, one event at a time, and stops the parse at
// the first array or object that would open beyond the depth.
class BoundedJsonBuilder : public nlohmann::json_sax<Json> {
public:
    BoundedJsonBuilder(Json& root, int maxDepth) : _root(root), _maxDepth(maxDepth) {}

    bool tooDeep = false;
    std::string parseError;

    bool null() override { return place(nullptr); }
    bool boolean(bool value) override { return place(value); }
    bool number_integer(number_integer_t value) override { return place(value); }
    bool number_unsigned(number_unsigned_t value) override { return place(value); }
    bool number_float(number_float_t value, const string_t&) override { return place(value); }
    bool string(string_t& value) override { return place(std::move(value)); }
    bool binary(binary_t& value) override { return place(Json::binary(std::move(value))); }

    bool start_object(std::size_t) override { return open(Json::object()); }
    bool key(string_t& name) override {
        Open& object = _open.back();
        object.members.emplace_back(std::move(name), Json());
        _member = &object.members.back().second;
        return true;
    }
    bool end_object() override {
        // The object's members are moved in once all are read. Added one by one, each growth of an
        // object would copy every member read so far with all it holds: a member's key is const, so
        // the library's object cannot move its members when it grows.
        Open& object = _open.back();
        auto& members = object.container->get_ref<Json::object_t&>();
        members.reserve(object.members.size());
        for (auto& [name, value] : object.members) {
            // A key given twice keeps its first place and its last value, as the library's parser does.
            const auto [at, added] = members.emplace(name, std::move(value));
            if (!added) at->second = std::move(value);
        }
        _open.pop_back();
        return true;
    }
    bool start_array(std::size_t) override { return open(Json::array()); }
    bool end_array() override {
        _open.pop_back();
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
        parseError = error.what();
        return false;
    }

private:
    template <typename Value> Json* put(Value&& value) {
        if (_open.empty()) {
            _root = Json(std::forward<Value>(value));
            return &_root;
        }
        Json& parent = *_open.back().container;
        if (parent.is_array()) {
            parent.emplace_back(std::forward<Value>(value));
            return &parent.back();
        }
        *_member = Json(std::forward<Value>(value));
        return _member;
    }

    template <typename Value> bool place(Value&& value) {
        put(std::forward<Value>(value));
        return true;
    }

    bool open(Json&& container) {
        if (static_cast<int>(_open.size()) >= _maxDepth) {
            tooDeep = true;
            return false;
        }
        _open.push_back({put(std::move(container)), {}});
        return true;
    }

    // An array or object being filled; an object's members wait in a list of their own until it ends.
    struct Open {
        Json* container;
        std::vector<std::pair<std::string, Json>> members;
    };

    Json& _root;
    int _maxDepth;
    std::vector<Open> _open; // outermost first
    Json* _member = nullptr; // the object member the next value fills
};

} // namespace

QString BoundedJson::tooDeepText(int maxDepth) {
    return QStringLiteral("JSON nested deeper than %1 levels").arg(maxDepth);
}

BoundedJson::Result BoundedJson::read(std::string_view text, int maxDepth) {
    Result result;
    Json value;
    BoundedJsonBuilder builder(value, maxDepth);
    const bool parsed = Json::sax_parse(text.begin(), text.end(), &builder);
    if (parsed) {
        result.value = std::move(value);
        return result;
    }
    if (builder.tooDeep) {
        result.failure = Failure::tooDeep;
        result.error = tooDeepText(maxDepth);
    } else {
        result.failure = Failure::malformed;
        result.error = QString::fromStdString(builder.parseError);
        if (result.error.isEmpty()) result.error = QStringLiteral("not valid JSON");
    }
    return result;
}

} // namespace tpos
