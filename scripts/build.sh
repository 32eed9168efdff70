#!/usr/bin/env bash
# Installs what is missing, fetches the pinned engine sources and builds everything.
# KAVEL_BUILD_DIR chooses the build folder (default: build/ in the clone);
# CMAKE_BUILD_PARALLEL_LEVEL the number of compile jobs (default: every core).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${KAVEL_BUILD_DIR:-$root/build}

bash "$root/scripts/install-deps.sh"
deps=$(bash "$root/scripts/fetch-deps.sh" | tail -n 1)

export CCACHE_DIR=${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/ccache}
# Paths relative to the clone, so another clone of the same tree (CI's) hits the same cache.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
# Debug builds would otherwise hash the working folder into every entry, so no other clone hits.
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
# Under CI, warnings in the project's own code fail the build.
cmake -S "$root" -B "$build" -G Ninja -DKAVEL_DEPS_DIR="$deps" ${CI:+-DKAVEL_WERROR=ON} >/dev/null
cmake --build "$build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
