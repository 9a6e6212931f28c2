#!/usr/bin/env bash
# Installs the Debian packages Corvane needs to build, run and test, when any is missing.
set -euo pipefail

packages=(
  g++ clang libclang-rt-14-dev cmake ninja-build pkg-config git
  clang-format clang-tidy # the style check of the changed sources
  qt6-base-dev qt6-svg-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libsodium-dev
  libssl-dev libxml2-dev libpugixml-dev
  python3 # the layer check
  python3-nacl # the tests' own writer and reader of the strong envelope
  xvfb xauth xdotool hyperfine xclip dbus openbox x11-utils libxml2-utils
  fonts-dejavu-core
  # Test-only: xmllint checks that our XML is well-formed, keepassxc-cli is the real peer the
  # import and export tests run against.
  libxml2-utils keepassxc
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -q
  "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
