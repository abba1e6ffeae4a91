#!/usr/bin/env bash
# Runs tools/check_includes.sh on the fixture tree as it is (every rule kept), then on copies
# that each break one rule, and checks that the checker names the file and the rule.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
checker="$here/../../tools/check_includes.sh"
fixture="$here/fixtures/include_rules"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

failed=0
expect() {  # NAME EXPECTED_RC EXPECTED_TEXT TREE
  local name="$1" want_rc="$2" want_text="$3" tree="$4" out rc=0
  out="$(bash "$checker" "$tree" 2>&1)" || rc=$?
  if [ "$rc" -ne "$want_rc" ] || ! grep -qF -- "$want_text" <<<"$out"; then
    echo "FAIL $name: exit $rc (want $want_rc), output:"
    echo "$out" | sed 's/^/    /'
    failed=1
  else
    echo "ok   $name"
  fi
}

expect "the fixture keeps every rule" 0 "the include rules hold" "$fixture"

# Each case: name | file to write (in a copy of the fixture) | line appended | expected text.
while IFS='|' read -r name file line text; do
  [ -n "$name" ] || continue
  tree="$work/case"
  rm -rf "$tree"
  cp -r "$fixture" "$tree"
  mkdir -p "$(dirname "$tree/$file")"
  printf '%s\n' "$line" >>"$tree/$file"
  expect "$name" 1 "$text" "$tree"
done <<'CASES'
engine header includes a weapon|engine/core/clock.h|#include "weapons/weapon.h"|engine/core/clock.h:7: engine/ includes game code or app/: weapons/weapon.h
engine source includes core|engine/core/clock.cpp|#include "core/singleton.h"|engine/core/clock.cpp:4: engine/ includes game code or app/: core/singleton.h
engine includes platform|engine/core/clock.h|#include "platform/shake/shake.h"|engine/ includes platform/: platform/shake/shake.h
platform includes game code|platform/shake/shake.h|#include "weapons/weapon_data.h"|platform/shake/shake.h:3: platform/ includes game code or app/: weapons/weapon_data.h
platform includes app|platform/shake/shake.cpp|#include "app/main.h"|platform/shake/shake.cpp:1: platform/ includes game code or app/: app/main.h
core includes weapons|core/singleton.h|#include "weapons/weapon_data.h"|core/singleton.h:5: core/ includes another game folder: weapons/weapon_data.h
core source includes weapons|core/singleton.cpp|#include "weapons/weapon.h"|core/singleton.cpp:1: core/ includes another game folder
game code includes app|weapons/weapon.cpp|#include "app/options.h"|weapons/weapon.cpp:5: game code includes app/: app/options.h
game header includes Bullet|weapons/weapon.h|#include <btBulletDynamicsCommon.h>|weapons/weapon.h:7: game header includes a library header (only .cpp files may): <btBulletDynamicsCommon.h>
game header includes SDL by quotes|core/singleton.h|#include "SDL.h"|core/singleton.h:5: game header includes a library header (only .cpp files may): "SDL.h"
game header includes nlohmann|weapons/weapon_data.h|#include <nlohmann/json_fwd.hpp>|weapons/weapon_data.h:2: game header includes a library header
game header includes spdlog by quotes|weapons/weapon_data.h|#include "spdlog/spdlog.h"|weapons/weapon_data.h:2: game header includes a library header
game source left out of its list|weapons/arrow.cpp|#include "weapons/weapon.h"|weapons/arrow.cpp: not in weapons/CMakeLists.txt
CASES

# The build names a folder the checker must know: no list is an error of its own.
tree="$work/nolist"
rm -rf "$tree"
cp -r "$fixture" "$tree"
: >"$tree/CMakeLists.txt"
expect "no game folder list" 2 "no one-line set(BRAKKON_GAME_FOLDERS" "$tree"

exit "$failed"
