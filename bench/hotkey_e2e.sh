#!/usr/bin/env bash
# Key release to text in the focused window (hotkey_e2e_bench.cpp) inside a private desktop
# session, and prints the figures. Needs a build with the engines.   bench/hotkey_e2e.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-${KAVEL_BUILD_DIR:-$root/build}}
bench=$build/bench/hotkey_e2e_bench
[[ -x $bench ]] || { echo "no $bench: build first" >&2; exit 1; }
exec bash "$root/scripts/desktop-session.sh" "$bench"
