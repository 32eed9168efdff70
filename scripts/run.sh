#!/usr/bin/env bash
# Installs what is missing, builds, and starts the application.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${KAVEL_BUILD_DIR:-$root/build}

bash "$root/scripts/build.sh"
if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
  echo "run: no display found; starting Kavel inside a virtual desktop session (scripts/desktop-session.sh)" >&2
  exec bash "$root/scripts/desktop-session.sh" "$build/src/kavel" "$@"
fi
exec "$build/src/kavel" "$@"
