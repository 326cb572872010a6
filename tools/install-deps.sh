#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing. With the argument
# "fuzz", also clang and libFuzzer's runtime (libclang_rt.fuzzer) for the fuzz preset.
set -euo pipefail

packages=(
  cmake
  ninja-build
  g++
  pkg-config
  googletest
  libgtest-dev
  libgmock-dev
  libbenchmark-dev
  libsdl2-dev
  libopenal-dev
  libalut-dev
  libgl-dev
  libegl1
  libegl-mesa0
  libgl1-mesa-dri
  libogg-dev
  libvorbis-dev
  zlib1g-dev
  libpng-dev
  libode-dev
  libavformat-dev
  libavcodec-dev
  libswscale-dev
  libswresample-dev
  libavutil-dev
  libopenjp2-7-dev
  libboost-dev
  libfreetype-dev
  fonts-dejavu-core
  fonts-dejavu-extra
)
if [[ "${1:-}" == fuzz ]]; then
  packages+=(clang libclang-rt-14-dev)
fi

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
if [[ $(id -u) -eq 0 ]]; then
  sudo=()
elif command -v sudo >/dev/null; then
  sudo=(sudo)
else
  echo "Missing packages and no way to install them (not root, no sudo): ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
