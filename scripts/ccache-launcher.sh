#!/usr/bin/env bash
# The compiler launcher that scripts/build.sh sets when ccache is installed: every compile of the
# folder (build.sh, ninja, an IDE) goes through ccache with the settings that let checkouts at other
# paths share the cache. They live here rather than in a user's ccache.conf:
#   - base_dir: paths under the checkout are hashed relative to the build folder, so a fresh clone
#     elsewhere finds what another clone compiled (its debug information is relative too:
#     cmake/TposCompilerCache.cmake maps the checkout to "." with -fdebug-prefix-map);
#   - sloppiness pch_defines,time_macros: without them ccache refuses every compile that uses the
#     precompiled header; include_file_mtime,include_file_ctime: a header written a moment ago counts;
#   - pch_external_checksum: a compile that uses the precompiled header is hashed with "<pch>.sum",
#     which this launcher writes when it makes the header, instead of the header's binary, which
#     names the files of the checkout that made it.
# The precompiled header itself is cached per checkout path: its command line names the header by
# its absolute path after -Xclang, which ccache keeps as it is. Clang refuses a precompiled header
# made in another checkout once that one is gone, so a fresh clone makes it anew (one compile per
# folder) and takes its users from the cache.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:+$CCACHE_SLOPPINESS,}pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_PCH_EXTSUM=1

output=""
makes_pch=0
for ((i = 1; i <= $#; i++)); do
    case "${!i}" in
        -o) j=$((i + 1)); output=${!j} ;;
        -emit-pch) makes_pch=1 ;;
    esac
done
if [ "$makes_pch" = 0 ]; then
    exec ccache "$@"
fi

# The checksum that the header's users are cached by: the preprocessed header with every macro it
# defines (the command line's and the compiler's own too) and the command line with the checkout's
# path left out. Equal in every checkout of the same sources and options; any change of what the
# header holds changes it.
rm -f "$output.sum"
ccache "$@"
preprocess=()
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do
    case "${args[i]}" in
        -o | -MT | -MF | -MQ) i=$((i + 1)) ;;
        -c | -MD | -MMD) ;;
        -Xclang)
            case "${args[i + 1]:-}" in
                -emit-pch | -fno-pch-timestamp) i=$((i + 1)) ;;
                *) preprocess+=("${args[i]}") ;;
            esac
            ;;
        *) preprocess+=("${args[i]}") ;;
    esac
done
{
    printf '%s\n' "${preprocess[@]}" | sed "s|$CCACHE_BASEDIR|.|g"
    "${preprocess[@]}" -E -P -dD -o -
} | sha256sum | cut -d' ' -f1 >"$output.sum.tmp"
mv "$output.sum.tmp" "$output.sum"
