#!/usr/bin/env bash
# Builds the project with AddressSanitizer and UndefinedBehaviorSanitizer (g++, engines off) into
# build-sanitize/ and runs the unit tests there. Any sanitizer report fails its test.
# KAVEL_SANITIZE_BUILD_DIR chooses the build folder; KAVEL_JOBS the parallel jobs (default: all cores).
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${KAVEL_SANITIZE_BUILD_DIR:-$root/build-sanitize}
jobs=${KAVEL_JOBS:-$(nproc)}

bash "$root/scripts/install-deps.sh" || exit 1
export CCACHE_DIR=${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/ccache}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
# Warnings are the normal build's business: sanitizer instrumentation changes what g++ sees.
cmake -S "$root" -B "$build" -G Ninja -DKAVEL_SANITIZE=address,undefined -DKAVEL_WITH_ENGINES=OFF \
  -DKAVEL_BUILD_BENCH=OFF -DKAVEL_WERROR=OFF >/dev/null || exit 1
cmake --build "$build" -j "$jobs" || exit 1

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd "$build" || exit 1
ctest --output-on-failure -j "$jobs" -LE desktop
