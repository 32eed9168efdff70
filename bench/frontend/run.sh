#!/usr/bin/env bash
# Runs the front-end timings (frontend_bench.mjs) against a built tree inside a private desktop
# session and prints the figures.   bench/frontend/run.sh [BUILD_DIR]
# The page tests' npm packages (tests/frontend/node_modules) come with the build.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-${KAVEL_BUILD_DIR:-$root/build}}
export KAVEL_APP=$build/src/kavel
[[ -x $KAVEL_APP ]] || { echo "no kavel executable in $build/src: build first" >&2; exit 1; }
[[ -d $root/tests/frontend/node_modules ]] || { echo "tests/frontend/node_modules missing: build first" >&2; exit 1; }
exec bash "$root/scripts/desktop-session.sh" node "$root/bench/frontend/frontend_bench.mjs"
