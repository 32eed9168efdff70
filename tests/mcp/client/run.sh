#!/usr/bin/env bash
# Runs client.mjs with the SDK from package-lock.json, installed once (no install scripts) into
# the deps cache under a folder named by the lock's hash.
#   run.sh ipc KAVEL_IPC   or   run.sh app KAVEL   (see client.mjs)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cache=${KAVEL_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kavel-deps}
lock_hash=$(sha256sum "$here/package-lock.json" | cut -c1-16)
sdk="$cache/mcp-client-$lock_hash"
if [[ ! -d "$sdk/node_modules" ]]; then
  mkdir -p "$cache"
  tmp=$(mktemp -d "$cache/mcp-client-tmp.XXXXXX")
  cp "$here/package.json" "$here/package-lock.json" "$tmp/"
  (cd "$tmp" && npm ci --ignore-scripts --no-audit --no-fund --silent)
  # Another run may have finished first; either copy will do.
  mv -T "$tmp" "$sdk" 2>/dev/null || rm -rf "$tmp"
fi
exec node "$here/client.mjs" "$1" "$2" "$sdk"
