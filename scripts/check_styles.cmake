# The theme rule of docs/ARCHITECTURE.md on every feature page: a page names a look of AppTheme (a
# text role, a tone, a surface, a colour of AppColors), never a colour or a font size of its own.
#
#   cmake -DSOURCE_DIR=src -P scripts/check_styles.cmake
#
# Prints one line per finding ("style: <file>: <text>: <why>") and fails when there is one. Checked
# in every file under features/*/presentation/:
#   - a colour written out: "#rrggbb", 0xFFrrggbb, QColor(0xrr, 0xgg, 0xbb);
#   - a font size written out: "font-size:" in a style sheet, setPixelSize(<number>) or setPointSize(...).
cmake_minimum_required(VERSION 3.20)

if(NOT SOURCE_DIR)
    message(FATAL_ERROR "style: SOURCE_DIR is not set")
endif()
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)
if(NOT IS_DIRECTORY "${SOURCE_DIR}")
    message(FATAL_ERROR "style: ${SOURCE_DIR} is not a folder")
endif()

# Where a colour or a size is the data itself, "<file>|<kind>", kind "colour" or "font size".
set(ALLOWED
    # The receipt as it prints: the preview keeps the paper's own type sizes.
    "features/invoices/presentation/invoice_preview.cpp|font size")

set(HEX "[0-9a-fA-F]")
set(COLOUR_PATTERNS
    "#${HEX}${HEX}${HEX}${HEX}${HEX}${HEX}"
    "0[xX][fF][fF]${HEX}${HEX}${HEX}${HEX}${HEX}${HEX}"
    "QColor\\([ \t]*0[xX]${HEX}${HEX}[ \t]*,")
set(SIZE_PATTERNS
    "font-size[ \t]*:"
    "setPixelSize[ \t]*\\([ \t]*[0-9]"
    "setPointSize(F)?[ \t]*\\(")

file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/features/*/presentation/*.h"
     "${SOURCE_DIR}/features/*/presentation/*.cpp")
list(SORT sources)
set(found 0)
set(checked 0)
foreach(source IN LISTS sources)
    math(EXPR checked "${checked} + 1")
    file(READ "${SOURCE_DIR}/${source}" content)
    foreach(kind IN ITEMS colour "font size")
        if(kind STREQUAL "colour")
            set(patterns ${COLOUR_PATTERNS})
            set(why "a colour written out instead of a tone or an AppColors name")
        else()
            set(patterns ${SIZE_PATTERNS})
            set(why "a font size written out instead of a text role")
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
    endforeach()
endforeach()

if(checked EQUAL 0)
    message(FATAL_ERROR "style: no feature page found under ${SOURCE_DIR}")
endif()
if(found GREATER 0)
    message(FATAL_ERROR "style: ${found} colour(s) or font size(s) written out in feature pages")
endif()
message("style: ${checked} feature page files name their looks")
