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
# No compile names the checkout in a definition: ccache hashes definitions as they are, so one such
# path keeps every file of the target from the cache of another checkout.
#  - Qt Test adds QT_TESTCASE_BUILDDIR and QT_TESTCASE_SOURCEDIR (the folders QFINDTESTDATA searches;
#    no test uses it) to everything that links it: the test programs go without them.
#  - The tests' own source folder comes from a generated header (tests/CMakeLists.txt), so only the
#    files that include it are compiled per checkout.
if(TARGET Qt6::Test)
    get_target_property(tpos_qt_test_definitions Qt6::Test INTERFACE_COMPILE_DEFINITIONS)
    list(FILTER tpos_qt_test_definitions EXCLUDE REGEX "^QT_TESTCASE_")
    set_target_properties(Qt6::Test PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${tpos_qt_test_definitions}")
endif()
