# No compile of a build folder names the checkout in a definition (-D...). ccache hashes definitions
# as they stand (it makes only path arguments relative to its base folder), so a definition that
# names the checkout keeps every file that gets it from what a clone at another path compiled
# (cmake/TposCompilerCache.cmake).
#
#   cmake -DCOMMANDS=build/compile_commands.json -DROOT=<checkout> [-DALLOWED=<file>,...] -P scripts/check_compile_paths.cmake
#
# ALLOWED lists source files (relative to ROOT) that may name it; each such file is compiled per
# checkout. Prints one line per definition ("cache: <file>: <definition> names the checkout") and
# fails when there is one, or when the list of compiles cannot be read.
cmake_minimum_required(VERSION 3.20)

if(NOT COMMANDS OR NOT EXISTS "${COMMANDS}")
    message(FATAL_ERROR "cache: no list of compiles at '${COMMANDS}' (configure the build folder first)")
endif()
if(NOT ROOT)
    message(FATAL_ERROR "cache: ROOT is not set")
endif()
get_filename_component(ROOT "${ROOT}" ABSOLUTE)
string(REPLACE "," ";" ALLOWED "${ALLOWED}")

# compile_commands.json as CMake writes it: "command" and then "file", one key a line.
file(STRINGS "${COMMANDS}" lines REGEX "^  \"(command|file)\": ")
set(command "")
set(compiles 0)
set(broken 0)
foreach(line IN LISTS lines)
    if(line MATCHES "^  \"command\": \"(.*)\",?$")
        set(command "${CMAKE_MATCH_1}")
        continue()
    endif()
    if(NOT line MATCHES "^  \"file\": \"(.*)\",?$")
        continue()
    endif()
    set(source "${CMAKE_MATCH_1}")
    math(EXPR compiles "${compiles} + 1")
    file(RELATIVE_PATH relative "${ROOT}" "${source}")
    if(relative IN_LIST ALLOWED)
        continue()
    endif()
    string(REPLACE " " ";" arguments "${command}")
    foreach(argument IN LISTS arguments)
        if(argument MATCHES "^-D")
            string(FIND "${argument}" "${ROOT}" at)
            if(at GREATER_EQUAL 0)
                string(REGEX REPLACE "=.*" "" name "${argument}")
                message("cache: ${relative}: ${name} names the checkout")
                math(EXPR broken "${broken} + 1")
            endif()
        endif()
    endforeach()
endforeach()
if(compiles EQUAL 0)
    message(FATAL_ERROR "cache: ${COMMANDS} lists no compile")
endif()
if(broken GREATER 0)
    message(FATAL_ERROR "cache: ${broken} definition(s) name the checkout")
endif()
message("cache: ${compiles} compiles name the checkout in no definition")
