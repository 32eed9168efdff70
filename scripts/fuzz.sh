#!/usr/bin/env bash
# scripts/fuzz.sh TARGET SECONDS
# Runs a libFuzzer target (tests/fuzz/TARGET_fuzz.cpp; "all" runs every target, one after the
# other) for SECONDS each on one core. The targets are built with clang-16, ASan and UBSan into
# build-fuzz/ (engines off). The committed corpus tests/fuzz/corpus/TARGET/ seeds the run and is
# never written; inputs that reach new code collect in build-fuzz/corpus/TARGET/, and an input that
# crashes or breaks an invariant is saved in build-fuzz/findings/TARGET/ and fails the run. To keep
# a finding, copy it into tests/fuzz/corpus/TARGET/ (the normal build replays that folder in ctest)
# and fix the fault. KAVEL_FRONTEND_FROM=BUILD_DIR embeds that build's front end instead of
# building the front end again.
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${KAVEL_FUZZ_BUILD_DIR:-$root/build-fuzz}
jobs=${KAVEL_JOBS:-$(nproc)}

if [[ $# -ne 2 || ! $2 =~ ^[0-9]+$ ]]; then
  echo "usage: scripts/fuzz.sh TARGET|all SECONDS" >&2
  exit 2
fi
target=$1 seconds=$2

mapfile -t all_targets < <(sed -n 's/^kavel_fuzz_target(\([a-z0-9_]*\).*/\1/p' "$root/tests/fuzz/CMakeLists.txt")
if [[ $target == all ]]; then
  targets=("${all_targets[@]}")
elif [[ " ${all_targets[*]} " == *" $target "* ]]; then
  targets=("$target")
else
  echo "fuzz: unknown target $target (known: ${all_targets[*]})" >&2
  exit 2
fi

bash "$root/scripts/install-deps.sh" || exit 1
export CCACHE_DIR=${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/ccache}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}  # entries shared between clones, as in build.sh
# libFuzzer's usual flags: light optimisation, and line tables for the sanitizers' reports (-O2 with
# full debug information took an eighth longer to build).
fuzz_flags="-O1 -gline-tables-only -DNDEBUG"
CC=clang-16 CXX=clang++-16 cmake -S "$root" -B "$build" -G Ninja -DKAVEL_FUZZ=ON -DKAVEL_WITH_ENGINES=OFF \
  -DKAVEL_BUILD_TESTS=OFF -DKAVEL_BUILD_BENCH=OFF -DKAVEL_WERROR=OFF -DKAVEL_FRONTEND_FROM="${KAVEL_FRONTEND_FROM:-}" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_FLAGS_RELWITHDEBINFO="$fuzz_flags" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$fuzz_flags" \
  >/dev/null || exit 1
cmake --build "$build" -j "$jobs" --target "${targets[@]/#/fuzz_}" || exit 1

# Per target, where the defaults (-max_len 4096 from a small corpus, 2 GB of memory) fall short: an
# audio file reaches what its header claims only past its first kilobytes, and one input of at
# most 256 KiB (tried at full length from the start, not grown slowly from the seeds) must never
# take more than the frame or two a decode holds.
declare -A target_flags=(
  [audio_file]="-max_len=262144 -len_control=0 -rss_limit_mb=1024"
)

export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
for t in "${targets[@]}"; do
  mkdir -p "$build/corpus/$t" "$build/findings/$t"
  echo "fuzz: $t for ${seconds}s" >&2
  # -timeout: one input running this long (seconds) is a finding too (a hang in a pattern, say).
  # shellcheck disable=SC2086 # the target's flags are words
  "$build/tests/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 ${target_flags[$t]:-} \
    -print_final_stats=1 -artifact_prefix="$build/findings/$t/" "$build/corpus/$t" "$root/tests/fuzz/corpus/$t" \
    >"$build/fuzz-$t.log" 2>&1
  rc=$?
  grep -E '^stat::number_of_executed_units|^Done|SUMMARY|==ERROR|fuzz invariant' "$build/fuzz-$t.log" >&2
  if ((rc != 0)); then
    echo "fuzz: $t failed (log: $build/fuzz-$t.log, input: $build/findings/$t/)" >&2
    status=1
  fi
done
exit $status
