#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Lirune need.
# Idempotent: packages already present are left alone.
set -euo pipefail

PACKAGES=(
  # build
  cmake ninja-build ccache mold g++ pkg-config
  qt6-base-dev qt6-websockets-dev qt6-multimedia-dev qt6-svg-dev qt6-httpserver-dev qt6-image-formats-plugins
  qcoro-qt6-dev qtkeychain-qt6-dev libsqlite3-dev nlohmann-json3-dev libicu-dev
  libzxing-dev libqrencode-dev librlottie-dev libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
  libxcb-keysyms1-dev libgl-dev
  # the in-app browser's web view module (QtWebEngine; its runtime libraries come with it)
  qt6-webengine-dev libssl-dev
  # run: media playback, fonts
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav fonts-noto-cjk fonts-noto-color-emoji qt6-translations-l10n curl
  # tests: TLS certificates for the test backend, X server, session bus, keyring, screenshots
  openssl xvfb x11-utils xauth xdotool imagemagick dbus dbus-x11 gnome-keyring libbenchmark-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
$SUDO apt-get -o DPkg::Lock::Timeout=600 update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
