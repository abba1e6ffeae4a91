#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test. Warnings are errors
# (BRAKKON_WERROR=OFF bash tools/test.sh builds with them as plain warnings).
# BRAKKON_SANITIZE=ON builds into build-asan with AddressSanitizer and UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
# The layers' include rules first: a broken one fails in a second, before the build.
bash tools/check_includes.sh

build_dir=build
flags=(-DBRAKKON_WERROR="${BRAKKON_WERROR:-ON}")
if [ "${BRAKKON_SANITIZE:-OFF}" = "ON" ]; then
  build_dir=build-asan
  flags+=(-DBRAKKON_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug)
fi

cmake -S . -B "$build_dir" -G Ninja "${flags[@]}"
cmake --build "$build_dir" -j "$(nproc)"
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)" --timeout 300
# Then a minute of fuzzing every loader (skipped with a line when clang cannot be had); a crash
# fails the run.
bash tools/fuzz.sh
