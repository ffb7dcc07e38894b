#!/usr/bin/env bash
# Installs, on Debian 12, the packages that are missing from the list below:
# everything the build, the window application, the tests and the fuzz
# target need. With package names as arguments, only those are installed.
# Uses sudo when not run as root; does nothing when all are present.
set -euo pipefail

packages=(
  # build
  build-essential cmake pkg-config git
  # window application (Qt 6 Widgets) and its fonts
  qt6-base-dev qt6-base-dev-tools fonts-liberation
  # tests
  libgtest-dev libgmock-dev googletest python3
  # real readers and writers of archives used by the tests
  zip unzip libarchive-tools p7zip-full openjdk-17-jdk-headless
  # the program under a virtual display: screenshots, keys, clipboard
  xvfb xauth openbox xdotool x11-utils imagemagick xclip
  # the accessibility bus that the screen reader's test talks over
  at-spi2-core dbus-daemon
  # fuzz target (libFuzzer)
  clang libclang-rt-14-dev
  # peak memory in the benchmark
  time
)
if (($# > 0)); then
  packages=("$@")
fi

is_installed() {
  [[ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" == "install ok installed" ]]
}

missing=()
for package in "${packages[@]}"; do
  is_installed "$package" || missing+=("$package")
done
if ((${#missing[@]} == 0)); then
  echo "install-deps: all ${#packages[@]} packages are present."
  exit 0
fi

as_root=()
if ((EUID != 0)); then
  if ! command -v sudo >/dev/null; then
    echo "install-deps: missing packages (${missing[*]}); run as root or install sudo." >&2
    exit 1
  fi
  as_root=(sudo)
fi

echo "install-deps: installing ${missing[*]}"
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
