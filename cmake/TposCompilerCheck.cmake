# The compilers the code is known to be miscompiled by. GCC 12 gets a lambda with captures written
# inside a co_await expression wrong: the captures are freed while the awaited task still uses them,
# seen here as heap corruption. The code writes that form in many places (docs/conventions.md), so
# GCC 12 is refused before anything is built, and the older GCCs with it (their coroutines are older
# still); Clang is the project's compiler. No GCC from 13 on has been tried here: it is let through, but only Clang is
# what the tests and the CI run with.
set(TPOS_FIRST_GOOD_GCC 13)

# Stops the configure step, with the reason and how to choose Clang, when the C++ compiler is one
# of them. In a project: tpos_require_good_compiler("${CMAKE_CXX_COMPILER_ID}"
# "${CMAKE_CXX_COMPILER_VERSION}"). As a script, for its test:
#   cmake -DCOMPILER_ID=GNU -DCOMPILER_VERSION=12.2.0 -P cmake/TposCompilerCheck.cmake
function(tpos_require_good_compiler id version)
    if(id STREQUAL "GNU" AND version VERSION_LESS TPOS_FIRST_GOOD_GCC)
        message(FATAL_ERROR
            "GCC ${version} miscompiles the coroutine code of this project (a lambda with captures "
            "inside a co_await expression is freed while still in use: heap corruption; see "
            "docs/conventions.md), so it cannot build it. Use Clang: install it (scripts/install-deps.sh "
            "does) and run scripts/build.sh with CXX unset, which picks clang++, or configure a new "
            "build folder with CC=clang CXX=clang++ (or -DCMAKE_C_COMPILER=clang "
            "-DCMAKE_CXX_COMPILER=clang++). A folder already configured with GCC keeps it: remove the "
            "folder first.")
    endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    if(NOT DEFINED COMPILER_ID OR NOT DEFINED COMPILER_VERSION)
        message(FATAL_ERROR "give the compiler as -DCOMPILER_ID=<id> -DCOMPILER_VERSION=<version>")
    endif()
    tpos_require_good_compiler("${COMPILER_ID}" "${COMPILER_VERSION}")
    message("compiler check: ${COMPILER_ID} ${COMPILER_VERSION} can build the project")
endif()
