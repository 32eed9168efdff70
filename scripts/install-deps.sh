#!/usr/bin/env bash
# Installs every Debian package the build, the application and the tests need.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config git binutils lld
  # libraries of the core
  libpcre2-dev libicu-dev nlohmann-json3-dev libcurl4-openssl-dev libcpp-httplib-dev
  libssl-dev libbrotli-dev libfmt-dev
  libavformat-dev libavcodec-dev libavutil-dev libswresample-dev
  libsoxr-dev
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # fuzz targets (libFuzzer with ASan/UBSan; the product itself builds with g++)
  clang-16 libclang-rt-16-dev
  # the desktop layer
  libgtk-3-dev libwebkit2gtk-4.1-dev libayatana-appindicator3-dev libsecret-1-dev
  libpulse-dev libx11-dev libxtst-dev libxi-dev
  # the desktop test session
  xvfb xauth dbus dbus-x11 pulseaudio pulseaudio-utils gnome-keyring libsecret-tools
  python3-dbus python3-gi libglib2.0-bin espeak-ng sox x11-utils xdotool imagemagick
  # compositing managers, started and stopped by the overlay's screen tests
  xcompmgr picom
  # page tests in the real engine (WebKitWebDriver)
  webkit2gtk-driver gir1.2-gtk-3.0
  # media fixtures and the download and decoding benchmarks
  ffmpeg curl
)

# One query for every package (one dpkg-query each took seconds on a busy machine).
mapfile -t installed < <(dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' "${packages[@]}" 2>/dev/null |
  awk '$1 == "ii" { print $2 }')
missing=()
for p in "${packages[@]}"; do
  if [[ " ${installed[*]} " != *" $p "* ]]; then
    missing+=("$p")
  fi
done

# Node.js and npm come with the machine, not from Debian (whose nodejs is too old for the
# front end's build tool): check them, never install them.
node_version=$(node --version 2>/dev/null || true)
if ! command -v npm >/dev/null 2>&1 ||
  ! printf '%s\n' v20.19.0 "$node_version" | sort -V -C 2>/dev/null || [[ $node_version != v* ]]; then
  echo "install-deps: Node.js 20.19 or newer with npm is needed (found: ${node_version:-none})" >&2
  exit 1
fi

if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "install-deps: installing ${missing[*]}" >&2
sudo_cmd=()
if [[ $(id -u) != 0 ]]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
