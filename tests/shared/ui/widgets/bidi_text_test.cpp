#include "shared/ui/widgets/bidi_text.h"

#include "support/bidi_layout.h"

#include <gtest/gtest.h>

using namespace tpos;
using tpos::testing::LaidOutLine;

namespace {
const QString islandPrefix = QStringLiteral("الفرق: ");
} // namespace

// Laid out by Qt's own text engine as a right-to-left label draws it: an island keeps a sign before
// its number and a date's parts in order, alone or after Arabic words; the island then reads after
// the Arabic, to its left.
TEST(BidiText, AnIslandReadsLeftToRightInsideRightToLeftText) {
    struct Case {
        const char* name;
        QString island;
        QString before; // the character drawn first (leftmost) inside the island
        QString after;  // a character drawn right of it
    };
    const Case cases[] = {
        {"negative amount", QStringLiteral("-1.500 KWD"), QStringLiteral("-"), QStringLiteral("1")},
        {"negative number alone", QStringLiteral("-1.500"), QStringLiteral("-"), QStringLiteral("1")},
        {"amount and its code", QStringLiteral("12.500 KWD"), QStringLiteral("5"), QStringLiteral("K")},
        {"date", QStringLiteral("2026-12-15"), QStringLiteral("2026"), QStringLiteral("15")},
        {"phone", QStringLiteral("+96550001234"), QStringLiteral("+"), QStringLiteral("9")},
        {"percentage", QStringLiteral("-10%"), QStringLiteral("-"), QStringLiteral("%")},
    };
    for (const Case& c : cases) {
        for (const QString& prefix : {QString(), islandPrefix}) {
            const QString text = prefix + leftToRightIsland(c.island);
            const qsizetype start = prefix.size() + 1;
            LaidOutLine line(text, Qt::RightToLeft);
            EXPECT_TRUE(
                line.leftOf(start + c.island.indexOf(c.before), start + c.island.lastIndexOf(c.after)))
                << c.name << (prefix.isEmpty() ? " alone" : " after Arabic");
            if (!prefix.isEmpty()) {
                EXPECT_TRUE(line.leftOf(start + c.island.size() - 1, 0))
                    << c.name << ": the island follows the Arabic";
            }
        }
    }
    // Without the island the same line puts the sign at the wrong end: the check above sees it.
    LaidOutLine bare(QStringLiteral("-1.500"), Qt::RightToLeft);
    EXPECT_FALSE(bare.leftOf(0, 1));
}
