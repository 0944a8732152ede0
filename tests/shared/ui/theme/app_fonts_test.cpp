#include "core/errors/app_logger.h"
#include "shared/ui/theme/app_fonts.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tpos;

TEST(AppFonts, FallsBackToNotoSansArabicAndSaysSo) {
    if (QFontDatabase::families().contains(AppFonts::preferredFamily)) {
        GTEST_SKIP() << "Cairo is already registered in this process";
    }
    QStringList lines;
    AppLogger::setSink([&lines](const QString& line) { lines << line; });
    QTemporaryDir empty;
    const QString family = AppFonts::load(empty.path());
    AppLogger::setSink(nullptr);
    EXPECT_EQ(family, AppFonts::fallbackFamily);
    EXPECT_TRUE(QFontDatabase::families().contains(AppFonts::fallbackFamily))
        << "fonts-noto-core provides it";
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains("theme.font_missing family=Cairo")) << lines[0].toStdString();
}

TEST(AppFonts, LoadsCairoShippedBesideTheModule) {
    const QDir shipped(AppFonts::defaultDirectory());
    if (!QFile::exists(shipped.filePath("Cairo_400Regular.ttf"))) {
        GTEST_SKIP() << "run scripts/fetch-fonts.sh to ship Cairo in " << shipped.path().toStdString();
    }
    EXPECT_EQ(AppFonts::load(shipped.path()), AppFonts::preferredFamily);
    const QStringList styles = QFontDatabase::styles(AppFonts::preferredFamily);
    EXPECT_TRUE(styles.contains("Regular")) << styles.join(", ").toStdString();
    EXPECT_TRUE(styles.contains("Bold")) << styles.join(", ").toStdString();
}
