# The theme rule of docs/looks.md on every screen: a feature page, a widget of the screen kit,
# the router's pages and the host's gates name a look of AppTheme (a text role, a tone, a surface, a
# shape), never a colour, a font size or a style sheet of their own. The theme itself
# (shared/ui/theme) is where the looks are written and is not checked.
#
#   cmake -DSOURCE_DIR=src -P scripts/check_styles.cmake
#
# Prints one line per finding ("style: <file>: <text>: <why>") and fails when there is one. Checked
# in every file under features/*/presentation/, shared/ui/widgets/, shared/ui/router/ and app/:
#   - a colour written out: "#rrggbb", 0xFFrrggbb, QColor(0xrr, 0xgg, 0xbb); and, in a feature page,
#     a colour taken from the palette itself (AppColors::name) instead of the theme's tone or paint
#     for its role (the kit may still name the palette in its own small sheets);
#   - a font size written out: "font-size:" in a style sheet, setPixelSize(<number>) or setPointSize(...);
#   - a font weight written out: "font-weight:" in a style sheet, a font's setBold(...) or setWeight(...)
#     instead of a text role or a weight of the theme (AppTheme::font, AppTheme::setWeight);
#   - a style sheet of its own: setStyleSheet(...).
cmake_minimum_required(VERSION 3.20)

if(NOT SOURCE_DIR)
    message(FATAL_ERROR "style: SOURCE_DIR is not set")
endif()
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)
if(NOT IS_DIRECTORY "${SOURCE_DIR}")
    message(FATAL_ERROR "style: ${SOURCE_DIR} is not a folder")
endif()

# Where a colour, a size or a sheet is the data itself, "<file>|<kind>", kind "colour", "font size",
# "font weight" or "style sheet".
set(ALLOWED
    # The receipt as it prints: the preview keeps the paper's own type sizes, black rules and frames,
    # which are the printed receipt's and no look of a screen.
    "features/invoices/presentation/invoice_preview.cpp|font size"
    "features/invoices/presentation/invoice_preview.cpp|font weight"
    "features/invoices/presentation/invoice_preview.cpp|style sheet"
    # A category chip takes the colour the back office gives the category: data, not a tone.
    "features/pos/presentation/selling_page_parts.cpp|style sheet")

set(HEX "[0-9a-fA-F]")
set(COLOUR_PATTERNS
    "#${HEX}${HEX}${HEX}${HEX}${HEX}${HEX}"
    "0[xX][fF][fF]${HEX}${HEX}${HEX}${HEX}${HEX}${HEX}"
    "QColor\\([ \t]*0[xX]${HEX}${HEX}[ \t]*,")
set(SIZE_PATTERNS
    "font-size[ \t]*:"
    "setPixelSize[ \t]*\\([ \t]*[0-9]"
    "setPointSize(F)?[ \t]*\\(")
# A font's own setWeight (font.setWeight, font->setWeight), not the theme's AppTheme::setWeight.
set(WEIGHT_PATTERNS
    "font-weight[ \t]*:"
    "setBold[ \t]*\\("
    "[.>]setWeight[ \t]*\\(")
set(SHEET_PATTERNS "setStyleSheet[ \t]*\\(")
set(PALETTE_PATTERN "AppColors::[A-Za-z]+")

file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/features/*/presentation/*.h"
     "${SOURCE_DIR}/features/*/presentation/*.cpp")
# The screen kit, the router and the host's own screens (route gates) are screens too.
foreach(folder IN ITEMS shared/ui/widgets shared/ui/router app)
    file(GLOB_RECURSE kit_sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${folder}/*.h"
         "${SOURCE_DIR}/${folder}/*.cpp")
    list(APPEND sources ${kit_sources})
endforeach()
list(SORT sources)
set(found 0)
set(checked 0)
foreach(source IN LISTS sources)
    math(EXPR checked "${checked} + 1")
    file(READ "${SOURCE_DIR}/${source}" content)
    foreach(kind IN ITEMS colour "font size" "font weight" "style sheet")
        if(kind STREQUAL "colour")
            set(patterns ${COLOUR_PATTERNS})
            set(why "a colour written out instead of a tone or an AppColors name")
        elseif(kind STREQUAL "font size")
            set(patterns ${SIZE_PATTERNS})
            set(why "a font size written out instead of a text role")
        elseif(kind STREQUAL "font weight")
            set(patterns ${WEIGHT_PATTERNS})
            set(why "a font weight written out instead of a text role or a weight of the theme")
        else()
            set(patterns ${SHEET_PATTERNS})
            set(why "a style sheet of its own instead of a surface or a shape of the theme")
        endif()
        if("${source}|${kind}" IN_LIST ALLOWED)
            continue()
        endif()
        foreach(pattern IN LISTS patterns)
            string(REGEX MATCHALL "${pattern}" hits "${content}")
            foreach(hit IN LISTS hits)
                message("style: ${source}: ${hit}: ${why}")
                math(EXPR found "${found} + 1")
            endforeach()
        endforeach()
        if(kind STREQUAL "colour" AND source MATCHES "^features/")
            string(REGEX MATCHALL "${PALETTE_PATTERN}" hits "${content}")
            foreach(hit IN LISTS hits)
                message("style: ${source}: ${hit}: a palette colour instead of a tone or a paint of the theme")
                math(EXPR found "${found} + 1")
            endforeach()
        endif()
    endforeach()
endforeach()

if(checked EQUAL 0)
    message(FATAL_ERROR "style: no feature page found under ${SOURCE_DIR}")
endif()
if(found GREATER 0)
    message(FATAL_ERROR "style: ${found} colour(s), font size(s), font weight(s) or style sheet(s) written in screens")
endif()
message("style: ${checked} screen files name their looks")
