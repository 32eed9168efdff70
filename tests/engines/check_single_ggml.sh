#!/usr/bin/env bash
# Fails when a binary holds more than one definition of any ggml symbol, or when the build tree
# produced more than one ggml base library (whisper.cpp must reuse llama.cpp's ggml).
set -euo pipefail
binary=$1 build_dir=$2
dups=$(nm --defined-only "$binary" | awk '$2 ~ /^[TDBRV]$/ && $3 ~ /^_?ggml_/ { print $3 }' | sort | uniq -d)
if [[ -n $dups ]]; then
  echo "ggml symbols defined more than once:"; echo "$dups" | head; exit 1
fi
count=$(nm --defined-only "$binary" | awk '$3 ~ /^ggml_init$/' | wc -l)
[[ $count == 1 ]] || { echo "expected one ggml_init, found $count"; exit 1; }
libs=$(find "$build_dir" -name 'libggml-base.a' | wc -l)
[[ $libs == 1 ]] || { echo "expected one libggml-base.a in the build tree, found $libs"; exit 1; }
echo "one ggml"
