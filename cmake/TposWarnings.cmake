# Warnings, debug information and sanitizers for the project's own targets.
function(tpos_target_defaults target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers)
    if(TPOS_DEBUG_INFO STREQUAL "lines")
        # After the build type's -g, so it wins.
        target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo,Debug>:-gline-tables-only>)
    endif()
    if(TPOS_SANITIZE)
        # -O1 and line tables only: what the sanitizers need for their reports, built in far less time
        # than the release flags with full debug information (they come later, so they win).
        target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
                               -fno-sanitize-recover=undefined -O1 -gline-tables-only)
        if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
            # Clang 14's function-type check cannot lay out coroutine parts ("Cannot represent a
            # difference across sections").
            target_compile_options(${target} PRIVATE -fno-sanitize=function)
        endif()
        target_link_options(${target} PRIVATE -fsanitize=address,undefined)
    endif()
endfunction()

# A header added since the last build must reach moc, but with Ninja the moc step only reruns when a
# header it already knows changes. The globs rerun configure when files come or go; when the list of
# headers differs from the last configure, drop the moc timestamp so the step runs again.
function(tpos_refresh_autogen target headers)
    string(SHA256 digest "${headers}")
    set(stamp "${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen.headers")
    if(EXISTS "${stamp}")
        file(READ "${stamp}" previous)
    else()
        set(previous "")
    endif()
    if(NOT previous STREQUAL digest)
        file(REMOVE "${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp")
        file(WRITE "${stamp}" "${digest}")
    endif()
endfunction()
