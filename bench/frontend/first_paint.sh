#!/usr/bin/env bash
# First paint of the settings window against the floor (bench/frontend/floor.c: a GtkWindow with
# a WebKitWebView and a small page), from the screen alone: no driver, nothing in the program.
# Every program gets STARTS cold starts (default 10), one of each in turn; each start is timed
# from the exec to the window's first painted frame and to its settled picture
# (first_paint_watch.c). Prints the medians and each program's ratio to the floor.
#   bench/frontend/first_paint.sh [KAVEL ...]     (default: build/src/kavel)
# Runs itself inside scripts/desktop-session.sh; the floor and the watcher are built into
# build/bench (cmake target first-paint-bench).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${KAVEL_BUILD_DIR:-$root/build}
if [[ -z ${KAVEL_FIRST_PAINT_SESSION:-} ]]; then
  exec bash "$root/scripts/desktop-session.sh" env KAVEL_FIRST_PAINT_SESSION=1 bash "${BASH_SOURCE[0]}" "$@"
fi
starts=${STARTS:-10}
watch=$build/bench/first_paint_watch
floor=$build/bench/first_paint_floor
[[ -x $watch && -x $floor ]] || { echo "build the target first-paint-bench first" >&2; exit 1; }
apps=("$@")
[[ ${#apps[@]} -gt 0 ]] || apps=("$build/src/kavel")

settings='{"hotkey": "Ctrl+Alt+Space", "mode": "hold_to_talk", "mic_device": "", "model_name": "ggml-base.en-q5_1.bin",
  "is_paused": false, "mcp_server_enabled": false, "onboarding_completed": true}'
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT

# One cold start of kavel in fresh folders.
start_kavel() {
  local appdata
  appdata=$(mktemp -d)
  mkdir -p "$appdata/com.kavel.app"
  printf '%s\n' "$settings" > "$appdata/com.kavel.app/settings.json"
  APPDATA=$appdata NO_COLOR=1 KAVEL_LOG=warn "$watch" Kavel "$1" 2>/dev/null || true
  rm -rf "$appdata"
}

# One round first, not counted: the session's own services (accessibility bus, font cache) start
# with the first program that asks for them.
"$watch" Floor "$floor" > /dev/null 2>&1 || true
for app in "${apps[@]}"; do start_kavel "$app" > /dev/null; done
for ((i = 0; i < starts; ++i)); do
  "$watch" Floor "$floor" 2>/dev/null >> "$results/floor" || true
  for index in "${!apps[@]}"; do
    start_kavel "${apps[$index]}" >> "$results/app$index"
  done
done
if [[ -n ${VERBOSE:-} ]]; then
  for file in "$results"/*; do echo "${file##*/}:"; cat "$file"; done
fi

# Median of the field `name` (mapped, paint, content) in a result file.
median() {
  grep -o "$1=[0-9.]*" "$2" | cut -d= -f2 | sort -n |
    awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

echo "load average (1, 5, 15 min) at the end: $(cut -d' ' -f1-3 /proc/loadavg); $starts cold starts each, in turn; ms after exec"
printf '%-40s %6s %9s %9s %9s %12s %14s\n' program starts mapped paint content "paint/floor" "content/floor"
floor_paint=$(median paint "$results/floor")
floor_content=$(median content "$results/floor")
printf '%-40s %6s %9s %9s %9s\n' floor "$(wc -l < "$results/floor")" "$(median mapped "$results/floor")" \
  "$floor_paint" "$floor_content"
for index in "${!apps[@]}"; do
  file=$results/app$index
  paint=$(median paint "$file")
  content=$(median content "$file")
  printf '%-40s %6s %9s %9s %9s %12s %14s\n' "${apps[$index]}" "$(wc -l < "$file")" "$(median mapped "$file")" \
    "$paint" "$content" "$(awk -v a="$paint" -v b="$floor_paint" 'BEGIN { printf "%.2f", a / b }')" \
    "$(awk -v a="$content" -v b="$floor_content" 'BEGIN { printf "%.2f", a / b }')"
done
