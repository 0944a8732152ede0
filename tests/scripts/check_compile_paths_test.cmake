# Runs the check of definitions that name the checkout on small lists of compiles written into
# WORK: a compile whose definition names the checkout is reported by file and definition and fails
# the check, a definition naming another folder and a path argument (-I, the source) are not; the
# same list passes when the file is allowed; a list without compiles fails.
#   cmake -DCHECK=scripts/check_compile_paths.cmake -DWORK=<empty folder> -P this
cmake_minimum_required(VERSION 3.20)

file(REMOVE_RECURSE "${WORK}")
set(root "${WORK}/checkout")
file(MAKE_DIRECTORY "${root}/src" "${root}/tests")

function(write_commands path)
    set(entries "")
    foreach(entry IN LISTS ARGN)
        string(REPLACE "|" ";" entry "${entry}")
        list(GET entry 0 file)
        list(GET entry 1 flags)
        list(APPEND entries "{\n  \"directory\": \"${root}/build\",\n  \"command\": \"/usr/bin/clang++ ${flags} -I${root}/src -c ${root}/${file}\",\n  \"file\": \"${root}/${file}\",\n  \"output\": \"x.o\"\n}")
    endforeach()
    list(JOIN entries ",\n" body)
    file(WRITE "${path}" "[\n${body}\n]\n")
endfunction()

# Sets `result` and `output` (the output on one line) in the caller.
function(run_check commands)
    execute_process(COMMAND ${CMAKE_COMMAND} -DCOMMANDS=${commands} -DROOT=${root} ${ARGN} -P ${CHECK}
        RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
    # CMake wraps a long error message; the words are compared on one line.
    string(REGEX REPLACE "[ \n]+" " " flat "${out}${err}")
    set(result "${code}" PARENT_SCOPE)
    set(output "${flat}" PARENT_SCOPE)
endfunction()

write_commands("${WORK}/mixed.json"
    "src/sale.cpp|-DQT_CORE_LIB -DSHOP_DATA=\\\"/usr/share/shop\\\""
    "tests/sale_test.cpp|-DQT_CORE_LIB -DTEST_DIR=\\\"${root}/tests\\\"")
run_check("${WORK}/mixed.json")
string(REGEX MATCHALL "cache: [^ ]+: [^ ]+ names the checkout" reported "${output}")
if(result EQUAL 0 OR NOT reported STREQUAL "cache: tests/sale_test.cpp: -DTEST_DIR names the checkout")
    message(FATAL_ERROR "the check should fail on tests/sale_test.cpp's -DTEST_DIR alone, but said:\n${output}")
endif()

run_check("${WORK}/mixed.json" -DALLOWED=tests/other_test.cpp,tests/sale_test.cpp)
if(NOT result EQUAL 0 OR NOT output MATCHES "cache: 2 compiles name the checkout in no definition")
    message(FATAL_ERROR "with tests/sale_test.cpp allowed the check should pass, but said:\n${output}")
endif()

file(WRITE "${WORK}/empty.json" "[\n]\n")
run_check("${WORK}/empty.json")
if(result EQUAL 0 OR NOT output MATCHES "lists no compile")
    message(FATAL_ERROR "a list without compiles should fail the check, but it said:\n${output}")
endif()

run_check("${WORK}/missing.json")
if(result EQUAL 0 OR NOT output MATCHES "no list of compiles")
    message(FATAL_ERROR "a missing list should fail the check, but it said:\n${output}")
endif()
message("cache check: reports a definition naming the checkout, allows listed files, fails without compiles")
