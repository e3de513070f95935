#!/usr/bin/env bash
# Installs the Debian packages Lantrix needs to build, run and test.
# Idempotent: it asks apt only for what is missing, and says nothing when all is there.
set -euo pipefail

build_packages=(
  cmake ninja-build g++ clang pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libxml2-dev libsnmp-dev
  libcairo2-dev libpango1.0-dev libfreetype-dev libfontconfig-dev libx11-dev libxext-dev libxrender-dev
  libgdk-pixbuf-2.0-dev libpixman-1-dev nlohmann-json3-dev
  fonts-dejavu-core fonts-liberation2
)
test_packages=(
  snmpd snmptrapd snmp curl libxml2-utils
  imagemagick netpbm pngcheck xvfb xdotool x11-apps
  crudini socat python3 libclang-rt-14-dev locales
  xclip python3-gi gir1.2-gtk-3.0 openbox twm wmctrl
)
# What the running program calls on the desktop ("Open in the Web Browser" runs xdg-open).
run_packages=(
  xdg-utils
)
# Libraries only the benchmarks measure against.
bench_packages=(
  libdeflate-dev libpng-dev libspng-dev libcurl4-openssl-dev
)

missing=()
for pkg in "${build_packages[@]}" "${test_packages[@]}" "${run_packages[@]}" "${bench_packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null

# The packaged agent and trap daemon are only peers for the tests: keep the system's own copies
# from running on the standard ports.
if command -v systemctl >/dev/null 2>&1 && [ -d /run/systemd/system ]; then
  "${sudo_cmd[@]}" systemctl disable --now snmpd snmptrapd >/dev/null 2>&1 || true
fi
