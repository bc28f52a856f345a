#!/usr/bin/env bash
# Installs the Debian 12 packages Tessavel needs to build, test and run. Idempotent and
# non-interactive; run as root (or through sudo).
set -euo pipefail

packages=(
  g++ clang libclang-rt-14-dev cmake ninja-build pkg-config
  libre2-dev libicu-dev libtomlplusplus-dev nlohmann-json3-dev libcpp-httplib-dev libssl-dev
  libbrotli-dev libwebkit2gtk-4.1-dev libgtk-3-dev libx11-dev libwayland-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-utils xdotool xclip openbox webkit2gtk-driver dbus
  weston wl-clipboard
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done
if ((${#missing[@]})); then
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}"
fi
# Node (for the page's bundle and its tests) comes with the machine; install it where it does not.
if ! command -v node >/dev/null 2>&1; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends nodejs npm
fi
# The page's bundler, pinned by ui/package-lock.json; reinstalled only when the lock file changes.
ui_dir="$(dirname "$0")/../ui"
if [[ ! -f $ui_dir/node_modules/.package-lock.json ||
      $ui_dir/package-lock.json -nt $ui_dir/node_modules/.package-lock.json ]]; then
  npm ci --prefix "$ui_dir" --ignore-scripts --no-audit --no-fund
fi
