#pragma once

#include "core/utils/json.h"

#include <QByteArray>
#include <QString>
#include <string_view>

namespace tpos {

// Parses JSON text that comes from outside the program's own values: answers of the back-office, of
// the realtime channel and of payment bridges, text a person typed, files and records read back from
// storage. The JSON library copies, compares and writes nested values by recursion, so a value nested
// some ten thousand levels deep (a few kilobytes of brackets) exhausts the stack; such text is refused
// while it is read, before it becomes a value, in one pass and without recursion.
class BoundedJson {
public:
    // Far beyond any answer or record of this system, far below what the stack takes.
    static constexpr int outsideDepth = 100;
    // Stored records wrap outside values in a few levels of their own; the box format refuses the
    // same depth.
    static constexpr int storedDepth = 200;

    enum class Failure { none, malformed, tooDeep };

    struct Result {
        Json value = Json(Json::value_t::discarded); // discarded unless parsed
        Failure failure = Failure::none;
        QString error; // why it was refused (the parser's own words, or the depth); empty when parsed

        bool ok() const { return failure == Failure::none; }
    };

    // Arrays and objects count one level each: "[]" and "{}" are depth 1, "[[1]]" depth 2.
    static Result read(std::string_view text, int maxDepth = outsideDepth);
    static Result read(const QByteArray& text, int maxDepth = outsideDepth) {
        return read(std::string_view(text.constData(), static_cast<size_t>(text.size())), maxDepth);
    }

    // The value, or a discarded one (is_discarded()) for text that is no JSON or nests too deeply:
    // the drop-in form of `Json::parse(text, nullptr, false)`.
    static Json parse(std::string_view text, int maxDepth = outsideDepth) {
        return read(text, maxDepth).value;
    }
    static Json parse(const QByteArray& text, int maxDepth = outsideDepth) {
        return read(text, maxDepth).value;
    }
    static Json parse(const QString& text, int maxDepth = outsideDepth) {
        return read(text.toUtf8(), maxDepth).value;
    }

    static QString tooDeepText(int maxDepth);
};

} // namespace tpos
