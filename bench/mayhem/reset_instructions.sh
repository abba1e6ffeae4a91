#!/bin/bash
# The work of one room reset counted in instructions, which the machine's load does not
# change (frame times vary by a third from run to run on a busy machine). The game runs
# headless twice under callgrind up to the same frame, once with a reset in that frame and
# once without; the difference is what the reset frame does beyond an ordinary frame.
#
#   bench/mayhem/reset_instructions.sh [BUILD_DIR] [intact|wrecked]
#
# intact: a reset of the untouched room at 0.5 s. wrecked: the mayhem script up to its first
# reset (6 s). A wrecked room's own frame costs more than a fresh room's, so there the
# difference can be below zero: compare it between two commits.
set -euo pipefail
build=${1:-build}
kind=${2:-intact}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$here/mayhem_script.json" "$kind" "$work" <<'PY'
import json, sys
script, kind, work = sys.argv[1], sys.argv[2], sys.argv[3]
if kind == "intact":
    at, before = 0.5, []
else:
    steps = json.load(open(script))
    at = min(s["at"] for s in steps if s.get("do") == "reset")
    before = [s for s in steps if s["at"] < at]
json.dump(before + [{"at": at, "do": "reset"}, {"at": at, "do": "quit"}],
          open(work + "/with.json", "w"))
json.dump(before + [{"at": at, "do": "quit"}], open(work + "/without.json", "w"))
PY

# Both runs start from the same stored settings (a first start measures the frame rate).
"$build/brakkon" --headless --seed 1 --scene Brakkon --data-dir "$work/data" \
  --script "$work/without.json" > /dev/null 2>&1
count() {
  cp -r "$work/data" "$work/data_$1"
  valgrind --tool=callgrind --callgrind-out-file="$work/$1.out" --collect-atstart=no \
    --toggle-collect='engine::Engine::Frame(double)' "$build/brakkon" --headless --seed 1 \
    --scene Brakkon --data-dir "$work/data_$1" --script "$work/$1.json" > /dev/null 2>&1
  callgrind_annotate "$work/$1.out" 2>/dev/null | awk '/PROGRAM TOTALS/ {gsub(",", "", $1); print $1}'
}
with=$(count with)
without=$(count without)
echo "frames with the reset: $with instructions; without: $without"
echo "reset frame instructions beyond an ordinary frame ($kind): $((with - without))"
