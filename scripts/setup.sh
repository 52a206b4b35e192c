#!/usr/bin/env bash
# Installs the Debian packages the project needs, and nothing that is already there. This is the one place
# that lists them, in two lists:
#
#   scripts/setup.sh          what building and running the bundle needs (`make run`)
#   scripts/setup.sh --tests  that, and what only the tests, screenshots, benches and fuzz targets need
set -euo pipefail

# One package a line, so additions from parallel work merge cleanly.
bundle_packages=(
  # Building.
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
  libxcb1-dev
  libxcb-keysyms1-dev
  libtesseract-dev
  libfftw3-dev
  libpoppler-cpp-dev
  libexif-dev
  libstb-dev
  libjpeg62-turbo-dev
  zlib1g-dev
  libzstd-dev
  qt6-base-dev
  libcurl4-openssl-dev
  libsecret-1-dev
  libsystemd-dev
  # What the programs start or load while they run: the disk listing and file-system checks, S.M.A.R.T.
  # data, open-file lookups, the studio's symbols and image formats, a font to draw text with, and the fonts
  # the language menu needs for the names it shows in their own scripts (Chinese, Japanese and Korean; Hindi;
  # Thai).
  util-linux
  mount
  e2fsprogs
  dosfstools
  exfatprogs
  smartmontools
  lsof
  libqt6svg6
  qt6-translations-l10n
  qt6-image-formats-plugins
  breeze-icon-theme
  fonts-dejavu-core
  fonts-wqy-microhei
  fonts-lohit-deva
  fonts-tlwg-loma
)

test_packages=(
  libgtest-dev
  libgmock-dev
  libbenchmark-dev
  libcpp-httplib-dev
  libxcb-xtest0-dev
  libfreetype-dev
  libfuse3-dev
  fuse3
  procps
  gddrescue
  ntfs-3g
  mtools
  xvfb
  desktop-file-utils
  openbox
  tesseract-ocr-eng
  fonts-noto-color-emoji
  imagemagick
  ghostscript
  qpdf
  zip
  unzip
  bzip2
  xz-utils
  zstd
  sqlite3
  p7zip-full
  ffmpeg
  flac
  libjpeg-turbo-progs
  chromium
  clang
  libclang-rt-14-dev
  lld
  fio
  f3
  python3
  gnome-keyring
  dbus-daemon
  dbus-bin
)

packages=("${bundle_packages[@]}")
case "${1:-}" in
  "") ;;
  --tests) packages+=("${test_packages[@]}") ;;
  *) echo "usage: scripts/setup.sh [--tests]" >&2; exit 2 ;;
esac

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
