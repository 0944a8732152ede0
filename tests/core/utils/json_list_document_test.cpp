#include "core/utils/json_list_document.h"

#include "core/utils/json_read.h"

#include <gtest/gtest.h>

using namespace tpos;

// Whatever the text, the document reads the members and the list as the decoder does, and writes
// the same object back: for compact text (as the store writes it) the very same text.
TEST(JsonListDocument, ReadsAndWritesAsTheWholeDecoderWould) {
    const struct {
        const char* text;
        JsonListDocument::ListState state;
        std::size_t elements;
        const char* why;
    } cases[] = {
        {R"({"a":1,"products":[{"id":"1","n":"x"},{"id":2},"junk",[1,[2]]],"z":{"k":"}]"}})",
         JsonListDocument::ListState::list, 4, "compact, as the store writes it"},
        {R"( { "products" : [ {"id" : "1"} , 3 ] , "b" : [ ] } )", JsonListDocument::ListState::list, 2,
         "blanks"},
        {R"({"n":"a \"quoted\" ],[ text","products":[]})", JsonListDocument::ListState::list, 0,
         "an empty list"},
        {R"({"a":{"products":[1]},"products":[{"t":"\\"},{"u":"\u00e9\"}"}]})",
         JsonListDocument::ListState::list, 2, "escapes, and the key inside another member"},
        {R"({"pro\u0064ucts":[1,2]})", JsonListDocument::ListState::list, 2, "an escaped key"},
        {R"({"products":null,"a":1})", JsonListDocument::ListState::null, 0, "null"},
        {R"({"products":"not a list"})", JsonListDocument::ListState::other, 0, "not a list"},
        {R"({"a":1})", JsonListDocument::ListState::absent, 0, "absent"},
        {R"({"products":[1],"products":[2,3]})", JsonListDocument::ListState::list, 2,
         "a duplicated key: as decoded"},
        {R"({})", JsonListDocument::ListState::absent, 0, "empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const Json whole = Json::parse(c.text);
        const JsonListDocument document(c.text, "products");
        EXPECT_EQ(document.listState(), c.state);
        EXPECT_EQ(document.size(), c.elements);
        if (c.state == JsonListDocument::ListState::list) {
            for (std::size_t i = 0; i < document.size(); ++i) {
                EXPECT_EQ(document.element(i), whole["products"][i]);
                EXPECT_EQ(document.idOf(i), JsonRead::rawText(whole["products"][i], "id"));
            }
        }
        EXPECT_EQ(Json::parse(document.dump()), whole);
        if (whole.dump() == c.text) EXPECT_EQ(document.dump(), c.text);
        Json rest = whole;
        rest.erase("products");
        Json members = document.members();
        members.erase("products");
        EXPECT_EQ(members, rest) << "every other member, decoded";
    }
    EXPECT_THROW(JsonListDocument(R"({"products":[1,)", "products"), JsonListDocumentError);
    EXPECT_THROW(JsonListDocument(R"({"a":1} x)", "products"), JsonListDocumentError);
    EXPECT_THROW(JsonListDocument(R"([1,2])", "products"), JsonListDocumentError);
    // Read back from storage, text from outside is held to the same depth as every stored record.
    const std::string deep = std::string(300, '[') + std::string(300, ']');
    EXPECT_THROW(JsonListDocument(R"({"a":)" + deep + "}", "products"), JsonListDocumentError);
    const JsonListDocument deepElement(R"({"products":[1,)" + deep + "]}", "products");
    EXPECT_EQ(deepElement.element(0), Json(1));
    EXPECT_THROW(deepElement.element(1), JsonListDocumentError);
}

TEST(JsonListDocument, ChangedElementsAreWrittenAndTheOthersKeptAsText) {
    JsonListDocument document(R"({"head":1,"products":[{"id":"1"},{"id":"2"},{"id":"3"}],"tail":true})",
                              "products");
    document.replace(0, Json{{"id", "1"}, {"price", 5}});
    document.remove(1);
    document.append(Json{{"id", "4"}});
    EXPECT_EQ(document.idOf(1), std::nullopt) << "removed";
    EXPECT_EQ(document.idOf(3), QStringLiteral("4"));
    EXPECT_EQ(document.dump(),
              R"({"head":1,"products":[{"id":"1","price":5},{"id":"3"},{"id":"4"}],"tail":true})");

    JsonListDocument absent(R"({"head":1})", "products");
    absent.makeList();
    absent.append(Json{{"id", 1}});
    EXPECT_EQ(absent.dump(), R"({"head":1,"products":[{"id":1}]})") << "a new list goes last";
    JsonListDocument nothing(R"({"products":null,"tail":1})", "products");
    nothing.makeList();
    EXPECT_EQ(nothing.dump(), R"({"products":[],"tail":1})") << "null becomes a list in its place";
    JsonListDocument text(R"({"products":"x"})", "products");
    EXPECT_THROW(text.makeList(), JsonTypeError);
}
