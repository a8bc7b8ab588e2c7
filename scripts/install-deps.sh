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
  libxcb-keysyms1-dev libgl-dev libglib2.0-dev
  # the in-app browser's web view module (QtWebEngine; its runtime libraries come with it)
  qt6-webengine-dev libssl-dev
  # run: media playback, fonts, the icon font
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav fonts-noto-cjk fonts-noto-color-emoji fonts-material-design-icons-iconfont
  qt6-translations-l10n curl
  # calls: the WebRTC engine (webrtcbin, ICE, the desktop's sound server) and the media server
  gstreamer1.0-plugins-bad gstreamer1.0-nice gstreamer1.0-pulseaudio janus
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev libgstreamer-plugins-bad1.0-dev libnice-dev
  # tests: TLS certificates for the test backend, X server, session bus, keyring, screenshots
  openssl xvfb x11-utils xauth xdotool imagemagick dbus dbus-x11 gnome-keyring libbenchmark-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $SUDO apt-get -o DPkg::Lock::Timeout=600 update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
fi

# The janus package enables a system service that serves /etc/janus on every
# interface. Lirune starts its own media server on loopback when it needs one
# (scripts/media-server.sh): the service stays disabled and stopped.
janus_service_off() {
  [ -e /lib/systemd/system/janus.service ] || [ -e /etc/init.d/janus ] || return 0
  if [ -d /run/systemd/system ]; then
    if systemctl is-enabled --quiet janus.service 2>/dev/null || systemctl is-active --quiet janus.service; then
      $SUDO systemctl disable --now --quiet janus.service
    fi
    return 0
  fi
  # No systemd running (a container): remove the boot-time links, and stop a
  # daemon the init script started (only the one its pid file names).
  if [ -e /etc/systemd/system/multi-user.target.wants/janus.service ] || ls /etc/rc[2-5].d/S*janus >/dev/null 2>&1; then
    if ! $SUDO systemctl disable --quiet janus.service >/dev/null 2>&1; then
      $SUDO rm -f /etc/systemd/system/multi-user.target.wants/janus.service
      if [ -e /etc/init.d/janus ]; then $SUDO update-rc.d janus disable >/dev/null 2>&1 || true; fi
    fi
  fi
  if [ -s /run/janus.pid ] && [ -x /etc/init.d/janus ] && /etc/init.d/janus status >/dev/null 2>&1; then
    $SUDO /etc/init.d/janus stop >/dev/null
  fi
}
janus_service_off
