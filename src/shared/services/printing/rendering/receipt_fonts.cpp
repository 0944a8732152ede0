#include "shared/services/printing/rendering/receipt_fonts.h"

#include "core/errors/app_exception.h"
#include "core/errors/app_logger.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <mutex>

namespace tpos {
namespace {

struct LoadedFonts {
    QStringList families;
    bool theme = false;
};

QStringList loadFiles(const QStringList& paths) {
    QStringList families;
    for (const QString& path : paths) {
        if (!QFileInfo::exists(path)) continue;
        const int id = QFontDatabase::addApplicationFont(path);
        if (id < 0) continue;
        for (const QString& family : QFontDatabase::applicationFontFamilies(id)) {
            if (!families.contains(family)) families.append(family);
        }
    }
    return families;
}

LoadedFonts load() {
    LoadedFonts loaded;
    for (const QString& folder : ReceiptFonts::themeFontFolders()) {
        const QDir dir(folder);
        QStringList files;
        for (const QString& name : dir.entryList({QStringLiteral("Cairo*.ttf")}, QDir::Files, QDir::Name)) {
            files.append(dir.filePath(name));
        }
        loaded.families = loadFiles(files);
        if (!loaded.families.isEmpty()) {
            loaded.theme = true;
            return loaded;
        }
    }
    // Noto Sans first so Latin text and digits keep one look; Arabic falls through to its own face.
    const QString noto = QStringLiteral("/usr/share/fonts/truetype/noto/");
    loaded.families = loadFiles({noto + "NotoSans-Regular.ttf", noto + "NotoSans-Bold.ttf",
                                 noto + "NotoSansArabic-Regular.ttf", noto + "NotoSansArabic-Bold.ttf"});
    return loaded;
}

const LoadedFonts& loadedFonts() {
    static std::once_flag once;
    static LoadedFonts fonts;
    std::call_once(once, [] {
        fonts = load();
        AppLogger::event(QStringLiteral("printing.receipt_fonts"),
                         {{"families", fonts.families.join(QStringLiteral(", "))},
                          {"theme", fonts.theme ? QStringLiteral("true") : QStringLiteral("false")}});
    });
    return fonts;
}

} // namespace

void ReceiptFonts::ensureLoaded() {
    if (loadedFonts().families.isEmpty()) {
        throw AppException(QStringLiteral("No receipt typeface could be loaded."));
    }
}

QStringList ReceiptFonts::families() {
    return loadedFonts().families;
}

bool ReceiptFonts::usesThemeTypeface() {
    return loadedFonts().theme;
}

namespace {
QStringList& extraThemeFolders() {
    static QStringList folders;
    return folders;
}
} // namespace

void ReceiptFonts::addThemeFontFolder(const QString& folder) {
    extraThemeFolders().append(folder);
}

QStringList ReceiptFonts::themeFontFolders() {
    const QString programDir = QCoreApplication::applicationDirPath();
    return QStringList{programDir + QStringLiteral("/data/fonts"), programDir + QStringLiteral("/fonts")} +
           extraThemeFolders();
}

QFont ReceiptFonts::font(double sizeDots, bool heavy) {
    const LoadedFonts& fonts = loadedFonts();
    QFont font;
    font.setFamilies(fonts.families);
    font.setPointSizeF(std::max(0.5, sizeDots));
    // The theme face carries every weight; the fallback pair has only regular and bold.
    if (fonts.theme) {
        font.setWeight(heavy ? QFont::ExtraBold : QFont::DemiBold);
    } else {
        font.setWeight(heavy ? QFont::Bold : QFont::Normal);
    }
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    return font;
}

} // namespace tpos
