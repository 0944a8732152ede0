# Precompiled headers that the compiler cache can share between checkouts (scripts/ccache-launcher.sh,
# which scripts/build.sh sets as the launcher when ccache is installed).
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # A file that uses the precompiled header names it with the driver's -include, a path that ccache
    # hashes relative to its base folder; clang then reads "<header>.pch" beside it. CMake's own
    # flags pass both paths through -Xclang, which ccache hashes as they are, so no other checkout
    # would ever find them.
    set(CMAKE_CXX_COMPILE_OPTIONS_USE_PCH -include <PCH_HEADER>)
    # ccache caches a precompiled header, and what uses it, only without a time stamp in it.
    list(APPEND CMAKE_CXX_COMPILE_OPTIONS_CREATE_PCH -Xclang -fno-pch-timestamp)
endif()
if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache-launcher\\.sh$")
    # Debug information names the checkout "." (ccache hashes it without the build folder then), so
    # an object compiled in another clone points a debugger at no stale copy of the sources.
    add_compile_options(-fdebug-prefix-map=${PROJECT_SOURCE_DIR}=.)
endif()
