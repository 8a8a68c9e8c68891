#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need.
# Does nothing when all are present; runs apt-get update once before the first install.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config
  libgtk-3-dev libwebkit2gtk-4.1-dev libsoup-3.0-dev
  rapidjson-dev libicu-dev libbrotli-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev
  clang libclang-rt-14-dev
  xvfb xauth xdotool x11-utils wmctrl openbox python3 hunspell-en-us
  # stand-ins for the desktop: a session bus and its notification service, a drag source, the clipboard
  dbus-daemon python3-dbus python3-gi gir1.2-gtk-3.0 xclip
  # the bridge script's JavaScript tests: node's test runner and ESLint
  nodejs eslint
  # icons and Windows resources
  imagemagick librsvg2-bin icnsutils binutils-mingw-w64-x86-64
  # content stand-ins of dist/ (tools/content/make_content.sh)
  fontforge-nox woff2 woff-tools
  # desktop files and the Debian package
  desktop-file-utils appstream dpkg-dev file lintian
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=""
[[ $(id -u) -eq 0 ]] || sudo="sudo"
echo "setup: installing ${missing[*]}" >&2
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
