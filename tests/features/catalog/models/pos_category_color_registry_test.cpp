#include "features/catalog/models/pos_category_color_registry.h"

#include "support/qt_print.h"

#include <gtest/gtest.h>

using namespace tpos;

namespace {
PosCategory category(const QString& id, const QString& name) {
    PosCategory c;
    c.id = id;
    c.name = name;
    return c;
}

class PosCategoryColorTest : public ::testing::Test {
protected:
    void TearDown() override { PosCategoryColorRegistry::configure(Json::object()); } // process-wide state
};
} // namespace

TEST_F(PosCategoryColorTest, FixedColoursThenNameMarkers) {
    PosCategoryColorRegistry::configure(
        Json::parse(R"({"category_colors":{"1":"  Teal ","2":"gold","3":7,"4":"purple"}})"));
    struct Case {
        PosCategory category;
        const char* key;
        const char* why;
    };
    const Case cases[] = {
        {category("1", "Drinks"), "teal", "a fixed colour, trimmed and lower-cased"},
        {category("2", "Snacks"), "orange", "a colour outside the eight is ignored"},
        {category("4", QStringLiteral("Tea") + QChar(0xFE01)), "purple", "the fixed colour beats the marker"},
        {category("9", QStringLiteral("Juice") + QChar(0xFE04)), "purple", "marker 5"},
        {category("9", QStringLiteral("Cake") + QChar(0xFE07)), "slate", "the last marker"},
        {category("9", QStringLiteral("Tea") + QChar(0xFE0F)), "orange", "the emoji selector is no marker"},
        {category("9", QString()), "orange", "no name"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(categoryColorKey(c.category), QString::fromLatin1(c.key)) << c.why;

    PosCategoryColorRegistry::configure(Json::parse(R"({"category_colors":"teal"})"));
    EXPECT_FALSE(PosCategoryColorRegistry::colorKeyFor(QStringLiteral("1")))
        << "a non-object empties the registry";
}

TEST(ReadableTextOn, WhiteOnDarkAndSaturatedColours) {
    const QColor nearBlack = QColor::fromRgba(0xFF111827);
    EXPECT_EQ(readableTextOn(QColor(Qt::black)), QColor(Qt::white));
    EXPECT_EQ(readableTextOn(QColor(0xF9, 0x73, 0x16)), QColor(Qt::white))
        << "saturated orange counts as dark";
    EXPECT_EQ(readableTextOn(QColor(0x25, 0x63, 0xEB)), QColor(Qt::white));
    EXPECT_EQ(readableTextOn(QColor(Qt::white)), nearBlack);
    EXPECT_EQ(readableTextOn(QColor(0xFD, 0xE6, 0x8A)), nearBlack) << "pale yellow is light";
}
