# Runs the compiler check (cmake/TposCompilerCheck.cmake) on a table of compilers: GCC 12 and older
# are refused with the reason and how to choose Clang, Clang and a later GCC pass. Then configures a
# tiny project that calls it, as the project does, with each of g++ and clang++ found on the PATH:
# a GCC older than the first good one stops the configure with the same words, clang++ configures.
#   cmake -DCHECK=cmake/TposCompilerCheck.cmake -DWORK=<empty folder> -P this
cmake_minimum_required(VERSION 3.21)

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
include("${CHECK}")

# Sets `result` and `output` (on one line: CMake wraps a long message) in the caller.
function(run_command)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
    string(REGEX REPLACE "[ \n]+" " " flat "${out}${err}")
    set(result "${code}" PARENT_SCOPE)
    set(output "${flat}" PARENT_SCOPE)
endfunction()

# Fails unless `output` refuses GCC `version` in the check's words.
function(expect_refusal what version)
    if(result EQUAL 0)
        message(FATAL_ERROR "${what}: GCC ${version} should be refused, but the check passed:\n${output}")
    endif()
    foreach(words "GCC ${version} miscompiles the coroutine code" "Use Clang" "CXX=clang\\+\\+"
                  "-DCMAKE_CXX_COMPILER=clang\\+\\+" "remove the folder first")
        if(NOT output MATCHES "${words}")
            message(FATAL_ERROR "${what}: the refusal of GCC ${version} should say \"${words}\", but said:\n${output}")
        endif()
    endforeach()
endfunction()

foreach(compiler "GNU|12.2.0|refused" "GNU|11.4.0|refused" "GNU|${TPOS_FIRST_GOOD_GCC}.1.0|passes"
                 "Clang|14.0.6|passes" "Clang|12.0.0|passes")
    string(REPLACE "|" ";" compiler "${compiler}")
    list(GET compiler 0 id)
    list(GET compiler 1 version)
    list(GET compiler 2 expected)
    run_command(${CMAKE_COMMAND} -DCOMPILER_ID=${id} -DCOMPILER_VERSION=${version} -P ${CHECK})
    if(expected STREQUAL "refused")
        expect_refusal("the check" "${version}")
    elseif(NOT result EQUAL 0)
        message(FATAL_ERROR "the check should let ${id} ${version} through, but said:\n${output}")
    endif()
endforeach()

# The same through a configure, as every way of configuring the project meets it.
file(WRITE "${WORK}/project/CMakeLists.txt"
    "cmake_minimum_required(VERSION 3.20)\n"
    "project(compiler_check LANGUAGES CXX)\n"
    "include(\"${CHECK}\")\n"
    "tpos_require_good_compiler(\"\${CMAKE_CXX_COMPILER_ID}\" \"\${CMAKE_CXX_COMPILER_VERSION}\")\n")
set(configured "")
foreach(name g++ clang++)
    find_program(found_${name} NAMES ${name} NO_CACHE)
    if(NOT found_${name})
        continue()
    endif()
    set(folder "${WORK}/build-${name}")
    run_command(${CMAKE_COMMAND} -E env CXX=${found_${name}}
                ${CMAKE_COMMAND} -S "${WORK}/project" -B "${folder}")
    if(NOT EXISTS "${folder}/CMakeFiles")
        message(FATAL_ERROR "configuring with ${name} did not start:\n${output}")
    endif()
    file(GLOB compiler_files "${folder}/CMakeFiles/*/CMakeCXXCompiler.cmake")
    list(GET compiler_files 0 compiler_file)
    include("${compiler_file}") # CMAKE_CXX_COMPILER_ID and _VERSION as the configure found them
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS TPOS_FIRST_GOOD_GCC)
        string(REGEX MATCH "^[0-9]+\\.[0-9]+\\.[0-9]+" version "${CMAKE_CXX_COMPILER_VERSION}")
        expect_refusal("configuring with ${name}" "${version}")
    elseif(NOT result EQUAL 0)
        message(FATAL_ERROR "configuring with ${name} (${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION}) "
                            "should pass, but said:\n${output}")
    endif()
    list(APPEND configured "${name}: ${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION}")
endforeach()
list(JOIN configured ", " configured)
message("compiler check: GCC before ${TPOS_FIRST_GOOD_GCC} refused, Clang passes; configured with ${configured}")
