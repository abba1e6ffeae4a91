#!/usr/bin/env bash
# Installs the Debian packages Brakkon needs to build, run and test.
# Only what is missing is installed, so a second run is quick.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libgl-dev libegl-dev libgl1-mesa-dri libegl-mesa0 libepoxy-dev
  libbullet-dev libbox2d-dev libopenal-dev
  nlohmann-json3-dev libssl-dev libboost-dev
  libfreetype-dev libharfbuzz-dev libfribidi-dev fonts-noto-core fonts-noto-cjk
  libstb-dev libspdlog-dev libcli11-dev
  xvfb xauth
)
# The fuzzing's compiler and libFuzzer: wanted, but a machine that cannot get them still
# builds and tests (tools/fuzz.sh then says it skipped).
fuzz_packages=(clang-14 libclang-rt-14-dev)

missing_of() {
  local p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      echo "$p"
    fi
  done
}
mapfile -t missing < <(missing_of "${packages[@]}")
mapfile -t missing_fuzz < <(missing_of "${fuzz_packages[@]}")

if [ ${#missing[@]} -eq 0 ] && [ ${#missing_fuzz[@]} -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
"${sudo_cmd[@]}" apt-get update -q
install() {
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "$@"
}
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  install "${missing[@]}"
fi
if [ ${#missing_fuzz[@]} -gt 0 ]; then
  echo "Installing for fuzzing: ${missing_fuzz[*]}"
  install "${missing_fuzz[@]}" ||
    echo "setup.sh: ${missing_fuzz[*]} could not be installed; tools/fuzz.sh will skip" >&2
fi
