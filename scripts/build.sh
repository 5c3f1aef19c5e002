#!/usr/bin/env bash
# build.sh <build-dir> [cmake options...]: configures and builds with ccache.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=$1; shift
export CCACHE_BASEDIR="$top"
export CCACHE_NOHASHDIR=1
# The test programs' precompiled headers: ccache may reuse a result made
# with one, the header's own content being part of what it hashes.
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
# Configuring takes seconds; a tree configured before with the same options
# needs none, ninja configuring again by itself when a CMakeLists.txt or a
# globbed folder changes.
options="$*"
stamp="$dir/.velmora-configured-with"
if [[ ! -f "$dir/build.ninja" || ! -f "$stamp" || "$(cat "$stamp")" != "$options" ]]; then
  cmake -S "$top" -B "$dir" -G Ninja \
    -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache "$@"
  printf '%s' "$options" > "$stamp"
fi
# VELMORA_BUILD_TARGET, if set, names the one target to build;
# VELMORA_BUILD_JOBS, if set, how many jobs run at once (else one a core).
cmake --build "$dir" --parallel "${VELMORA_BUILD_JOBS:-$(nproc)}" ${VELMORA_BUILD_TARGET:+--target "$VELMORA_BUILD_TARGET"}
