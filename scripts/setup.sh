#!/usr/bin/env bash
# Installs every Debian package the build and the tests need, and nothing that is already there.
# This is the one list of packages of the project.
set -euo pipefail

# One package a line, so additions from parallel work merge cleanly.
packages=(
  cmake
  ninja-build
  g++
  make
  ccache
  pkg-config
  libfmt-dev
  nlohmann-json3-dev
  libplist-dev
  libicu-dev
  libssl-dev
  libudev-dev
  libblkid-dev
  libgtest-dev
  libgmock-dev
  libbenchmark-dev
  util-linux
  procps
  mount
  e2fsprogs
  lsof
  smartmontools
  gddrescue
  fuse3
  libfuse3-dev
  dosfstools
  mtools
  ntfs-3g
  exfatprogs
  libxcb1-dev
  libxcb-keysyms1-dev
  libxcb-xtest0-dev
  xvfb
  libtesseract-dev
  tesseract-ocr-eng
  libfftw3-dev
  libfreetype-dev
  fonts-dejavu-core
  fonts-wqy-microhei
  fonts-lohit-deva
  fonts-tlwg-loma
  fonts-noto-color-emoji
  imagemagick
  ghostscript
  qpdf
  zip
  unzip
  ffmpeg
  chromium
  libpoppler-cpp-dev
  libexif-dev
  libstb-dev
  clang
  libclang-rt-14-dev
  fio
  f3
  python3
  qt6-base-dev
  libqt6svg6
  breeze-icon-theme
  libcpp-httplib-dev
  libcurl4-openssl-dev
  libsecret-1-dev
  gnome-keyring
  dbus-daemon
  dbus-bin
  qt6-image-formats-plugins
  libsystemd-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq
"${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
