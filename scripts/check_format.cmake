# Checks that clang-format, with the repository's .clang-format, changes no C++ file (*.h, *.cpp)
# under the source folders.
#
#   cmake -DROOT=<repository> [-DCLANG_FORMAT=<program>] [-DFOLDERS="src;tests"] -P scripts/check_format.cmake
#
# Prints one line per file that clang-format would change ("format: <file>: ...") and fails when there
# is one. It fails as well, and never passes quietly, without clang-format 14 (Debian's clang-format-14,
# which scripts/install-deps.sh installs): other versions format some code otherwise.
# `clang-format-14 -i <file>` formats a file.
cmake_minimum_required(VERSION 3.20)

if(NOT ROOT)
    message(FATAL_ERROR "format: ROOT is not set")
endif()
get_filename_component(ROOT "${ROOT}" ABSOLUTE)
set(style "${ROOT}/.clang-format")
if(NOT EXISTS "${style}")
    message(FATAL_ERROR "format: ${style} is missing")
endif()
if(NOT DEFINED FOLDERS)
    set(FOLDERS src tests tools bench host fuzz)
endif()

if(NOT CLANG_FORMAT)
    find_program(CLANG_FORMAT NAMES clang-format-14 clang-format)
endif()
if(NOT CLANG_FORMAT)
    message(FATAL_ERROR "format: clang-format 14 is not installed (scripts/install-deps.sh installs clang-format-14)")
endif()
execute_process(COMMAND "${CLANG_FORMAT}" --version
    RESULT_VARIABLE result OUTPUT_VARIABLE version ERROR_VARIABLE version)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "format: ${CLANG_FORMAT} does not run (scripts/install-deps.sh installs clang-format-14): "
                        "${version}")
endif()
if(NOT version MATCHES "clang-format version 14\\.")
    string(STRIP "${version}" version)
    message(FATAL_ERROR "format: ${CLANG_FORMAT} is \"${version}\"; the check needs clang-format 14 "
                        "(scripts/install-deps.sh installs clang-format-14)")
endif()

set(files "")
foreach(folder IN LISTS FOLDERS)
    file(GLOB_RECURSE found RELATIVE "${ROOT}" "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
    list(APPEND files ${found})
endforeach()
list(SORT files)
list(LENGTH files count)
if(count EQUAL 0)
    message(FATAL_ERROR "format: no C++ file found under ${FOLDERS} in ${ROOT}")
endif()

# clang-format reports each change as "<file>:<line>:<column>: error: ..."; a hundred files a call.
set(unformatted "")
set(batch "")
set(index 0)
foreach(file IN LISTS files)
    list(APPEND batch "${file}")
    math(EXPR index "${index} + 1")
    list(LENGTH batch size)
    if(size EQUAL 100 OR index EQUAL count)
        execute_process(COMMAND "${CLANG_FORMAT}" --dry-run --Werror "--style=file:${style}" ${batch}
            WORKING_DIRECTORY "${ROOT}" RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
        if(NOT result EQUAL 0)
            string(REPLACE "\n" ";" lines "${err}")
            set(named "")
            foreach(line IN LISTS lines)
                if(line MATCHES "^(.+):[0-9]+:[0-9]+: error: ")
                    list(APPEND named "${CMAKE_MATCH_1}")
                endif()
            endforeach()
            if(NOT named)
                message(FATAL_ERROR "format: clang-format failed on ${batch}:\n${err}")
            endif()
            list(APPEND unformatted ${named})
        endif()
        set(batch "")
    endif()
endforeach()

list(REMOVE_DUPLICATES unformatted)
foreach(file IN LISTS unformatted)
    message("format: ${file}: clang-format changes it (clang-format-14 -i ${file})")
endforeach()
list(LENGTH unformatted broken)
if(broken GREATER 0)
    message(FATAL_ERROR "format: ${broken} of ${count} files are not formatted")
endif()
message("format: ${count} files are formatted")
