#!/usr/bin/env bash
# MCP throughput of the real application: Kavel started with its MCP server on (a scratch
# APPDATA with a 50-entry history), its token made in the keyring by a first request, then
# mcp_keyring_bench --app loading that endpoint beside a trivial handler. Inside the desktop session:
#   bash scripts/desktop-session.sh bash bench/mcp_app.sh KAVEL MCP_KEYRING_BENCH [seconds per case]
set -euo pipefail
kavel=$1 bench=$2 seconds=${3:-2}
appdata=$(mktemp -d /tmp/kavel-mcp-app-bench.XXXXXX)
config=$appdata/com.kavel.app
mkdir -p "$config"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
cat > "$config/settings.json" <<JSON
{"hotkey":"Ctrl+Alt+Space","mode":"hold_to_talk","model_name":"ggml-base.en-q5_1.bin","is_paused":false,
 "mcp_server_enabled":true,"mcp_port":$port,"onboarding_completed":true}
JSON
python3 - "$config/history.json" <<'PY'
import json, sys
entries = [{"id": f"hist-{1700000000000 + i}",
            "text": f"Dictation number {i} about the quarterly budget review and the Straße project",
            "timestamp": 1700000000000 + i, "formatted_time": "22:13 UTC", "duration_ms": 6000,
            "model_name": "ggml-base.en-q5_1.bin", "wpm": 130, "word_count": 12} for i in range(50)]
open(sys.argv[1], "w", encoding="utf-8").write(json.dumps(entries, indent=2, ensure_ascii=False))
PY
APPDATA=$appdata NO_COLOR=1 "$kavel" --autostart >"$appdata/kavel.log" 2>&1 &
app=$!
trap 'kill $app 2>/dev/null; wait $app 2>/dev/null; rm -rf "$appdata"' EXIT
# The first request, refused for want of a token, makes the token in the keyring.
for _ in $(seq 600); do
  status=$(curl -s -o /dev/null -w '%{http_code}' -X POST --data '{}' "http://127.0.0.1:$port/mcp" || true)
  [[ $status == 401 ]] && break
  kill -0 $app 2>/dev/null || { cat "$appdata/kavel.log"; exit 1; }
  sleep 0.1
done
[[ $status == 401 ]] || { echo "the endpoint never answered" >&2; exit 1; }
"$bench" --app "$port" "$seconds"
