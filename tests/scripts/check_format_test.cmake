# Runs the format check on small trees written into WORK: one with a formatted and an unformatted
# file (only the unformatted one is reported, and the check fails), one with the formatted file alone
# (it passes), and the same tree without clang-format on the PATH (it fails and says what to install).
#   cmake -DCHECK=scripts/check_format.cmake -DSTYLE=.clang-format -DWORK=<empty folder> -P this
cmake_minimum_required(VERSION 3.20)

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/src/sale")
configure_file("${STYLE}" "${WORK}/.clang-format" COPYONLY)
file(WRITE "${WORK}/src/sale/formatted.cpp" "int fils(int amount) {\n    return amount * 1000;\n}\n")
file(WRITE "${WORK}/src/sale/unformatted.h" "#pragma once\nint  fils(int amount){return amount*1000;}\n")

# Runs the check on WORK, with the further arguments before it (an environment for `cmake -E env`);
# sets `result` and `output` in the caller.
function(run_check)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env ${ARGN} ${CMAKE_COMMAND} -DROOT=${WORK} -DFOLDERS=src -P ${CHECK}
        RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
    set(result "${code}" PARENT_SCOPE)
    set(output "${out}${err}" PARENT_SCOPE)
endfunction()

run_check()
string(REGEX MATCHALL "format: [^\n]+: clang-format changes it" reported "${output}")
if(result EQUAL 0 OR NOT reported STREQUAL "format: src/sale/unformatted.h: clang-format changes it")
    message(FATAL_ERROR "the check should fail on src/sale/unformatted.h alone, but said:\n${output}")
endif()

file(REMOVE "${WORK}/src/sale/unformatted.h")
run_check()
if(NOT result EQUAL 0 OR NOT output MATCHES "format: 1 files are formatted")
    message(FATAL_ERROR "the check should pass a formatted tree, but said:\n${output}")
endif()

# Without clang-format on the PATH the check fails; it never passes a tree it could not look at.
run_check(PATH=${WORK})
if(result EQUAL 0 OR NOT output MATCHES "clang-format-14")
    message(FATAL_ERROR "the check should fail without clang-format, but said:\n${output}")
endif()
message("format check: an unformatted file is reported, a formatted tree passes, no clang-format fails")
