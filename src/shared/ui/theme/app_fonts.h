#pragma once

#include <QString>

namespace tpos {

// Loads the theme's typeface. Cairo ships in the application's data folder ("fonts" beside the
// module); when its files are missing the terminal says so on the console and uses the system's
// Noto Sans Arabic instead, so Arabic text still renders.
class AppFonts {
public:
    static constexpr const char* preferredFamily = "Cairo";
    static constexpr const char* fallbackFamily = "Noto Sans Arabic";

    // The "fonts" folder beside the loaded application module.
    static QString defaultDirectory();

    // Registers every Cairo file found in `directory` and returns the family to use. Loading the
    // same files again is harmless (Qt keeps one copy per file).
    static QString load(const QString& directory);
};

} // namespace tpos
