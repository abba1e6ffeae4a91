#!/usr/bin/env bash
# Fuzzes every loader of player-editable files with libFuzzer for a bounded time
# (BRAKKON_FUZZ_SECONDS in all, a minute by default), seeded from the shipped content and
# the crashes found before (fuzz/regressions/). A crash is left in build-fuzz/crashes/:
# copy it into fuzz/regressions/<target>/ so the replay tests keep it.
set -euo pipefail
cd "$(dirname "$0")/.."
targets=(content script settings sound_recipe animator_controller localisation weapon_groups save)
total=${BRAKKON_FUZZ_SECONDS:-60}
each=$((total / ${#targets[@]}))

cxx=$(command -v clang++-14 || command -v clang++ || true)
cc=$(command -v clang-14 || command -v clang || true)
if [ -z "$cxx" ] || [ -z "$cc" ]; then
  echo "fuzz.sh: SKIPPED: no clang (tools/setup.sh could not install clang-14); only the" \
    "replay tests of the fixed corpora ran" >&2
  exit 0
fi
# libFuzzer itself comes with libclang-rt-14-dev: a clang without it cannot link a target.
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
printf 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }\n' \
  > "$probe/probe.cpp"
if ! "$cxx" -fsanitize=fuzzer "$probe/probe.cpp" -o "$probe/probe" 2> /dev/null; then
  echo "fuzz.sh: SKIPPED: $cxx has no libFuzzer runtime (libclang-rt-14-dev could not be" \
    "installed); only the replay tests of the fixed corpora ran" >&2
  exit 0
fi
launcher=$(command -v ccache || true)
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRAKKON_FUZZ=ON \
  -DBRAKKON_SANITIZE=ON -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
  ${launcher:+-DCMAKE_CXX_COMPILER_LAUNCHER="$launcher"} > /dev/null
cmake --build build-fuzz -j "${BRAKKON_JOBS:-$(nproc)}" --target "${targets[@]/%/_fuzz}"
mkdir -p build-fuzz/crashes
for t in "${targets[@]}"; do
  work=build-fuzz/corpus/$t
  mkdir -p "$work"
  # shellcheck disable=SC2046
  env SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null ASAN_OPTIONS=detect_leaks=0 \
    "build-fuzz/${t}_fuzz" -max_total_time="$each" -max_len=65536 -timeout=10 \
    -artifact_prefix="build-fuzz/crashes/${t}-" "$work" $(cat "build-fuzz/fuzz/$t.corpus")
done
echo "fuzz.sh: no crash in ${total} s"
