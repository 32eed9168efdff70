#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the unit tests directly, the tests that
# need a desktop (label "desktop") inside scripts/desktop-session.sh.
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${KAVEL_BUILD_DIR:-$root/build}

bash "$root/scripts/build.sh" || exit 1

jobs=$(nproc)
cd "$build" || exit 1
# Files from an earlier run would be counted in the closing line when this run writes none.
rm -f unit.xml desktop.xml
status=0
ctest --output-on-failure -j "$jobs" -LE desktop --output-junit unit.xml || status=1
if [[ -n $(ctest -N -L desktop | grep -E '^ +Test +#') ]]; then
  bash "$root/scripts/desktop-session.sh" \
    ctest --output-on-failure -L desktop --output-junit desktop.xml || status=1
fi
# Every fuzz target for a few seconds (clang build in build-fuzz/): a target that no longer builds
# or fails on its first inputs shows up here; long runs are scripts/fuzz.sh's. The fuzz build embeds
# the front end built above instead of building it a second time.
KAVEL_FRONTEND_FROM=$build bash "$root/scripts/fuzz.sh" all 5 || status=1

# One closing line over both runs.
python3 - "$build/unit.xml" "$build/desktop.xml" <<'PY'
import sys, os, xml.etree.ElementTree as ET
passed = failed = skipped = 0
for path in sys.argv[1:]:
    if not os.path.exists(path):
        continue
    for case in ET.parse(path).getroot().iter("testcase"):
        status = case.get("status", "run")
        if case.find("failure") is not None or status == "fail":
            failed += 1
        elif case.find("skipped") is not None or status in ("notrun", "disabled"):
            skipped += 1
        else:
            passed += 1
print(f"{passed} passed, {failed} failed, {skipped} skipped")
PY
exit $status
