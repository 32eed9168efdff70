#!/bin/sh
# Started by WebKitWebDriver in place of kavel: notes the wall-clock start (ns) and becomes kavel.
date +%s%N > "$KAVEL_BENCH_STAMP"
exec "$KAVEL_BENCH_APP" "$@"
