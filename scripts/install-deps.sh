#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the demo need.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libcups2-dev cups cups-client cups-bsd
  libgtk-3-dev libcairo2-dev libharfbuzz-dev libfontconfig-dev
  # Right-to-left text: the Unicode bidirectional algorithm, line by line.
  libfribidi-dev
  # Fonts the tests name: the metric twins of the Windows core fonts, faces
  # with one style only (DejaVu Math TeX Gyre, DejaVu Sans ExtraLight), a CJK fallback.
  fonts-liberation2 fonts-dejavu-core fonts-dejavu-extra fonts-droid-fallback adwaita-icon-theme
  # Faces the text engine cannot use, which fontconfig still offers: Type 1
  # files (Nimbus Sans Narrow, Standard Symbols PS) and a colour emoji face
  # with bitmaps only.
  fonts-urw-base35 fonts-noto-color-emoji
  libcli11-dev nlohmann-json3-dev
  xvfb xauth x11-utils openbox xdotool
  libpoppler-cpp-dev poppler-utils qpdf ghostscript
  libdeflate-dev zlib1g-dev
  python3-reportlab time
  # The fault suite sees an export's fsync and rename order through strace.
  strace
  libzint-dev libgdk-pixbuf-2.0-dev libuemf-dev
  libemf-dev imagemagick zbar-tools
  # Readers for the 2-D symbols zbar does not read: libdmtx's for Data Matrix,
  # ZXing's command-line runner (with its Java runtime) for PDF417.
  dmtx-utils libzxing-core-java libzxing-javase-java openjdk-17-jre-headless
  g++-mingw-w64-i686 libz-mingw-w64-dev
  wine wine32:i386
  libcups2:i386 cups-filters cups-ipp-utils dbus-daemon
  clang libclang-rt-14-dev
  # The DLL's import library (short import objects, which link with
  # /SAFESEH) and the Visual C++-style host that proves it.
  llvm lld
  # The Debian package: CPack reads its dependencies with dpkg-shlibdeps
  # (dpkg-dev), and only when it finds the file command.
  dpkg-dev file
  # Free Pascal, from which build-windows-deps.sh builds the win32 cross
  # compiler that tests the Delphi unit (Debian ships none).
  fpc fpc-source
  # The library's messages are tested under a Spanish locale, as a till sets it.
  locales
)

if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi

# es_ES.UTF-8, through /etc/locale.gen so that a later locale-gen keeps it.
spanish_locale() {
  locale -a 2>/dev/null | grep -qix 'es_ES\.utf-\?8' && return 0
  echo "install-deps: generating the es_ES.UTF-8 locale"
  $SUDO sed -i 's/^# *\(es_ES\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -qx 'es_ES.UTF-8 UTF-8' /etc/locale.gen || echo 'es_ES.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen
}

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  spanish_locale
  exit 0
fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# The Windows build's tests run under 32-bit wine.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
fi
$SUDO apt-get update -qq
# Recommended packages come too: the toolkits lean on some of them at run time.
$SUDO apt-get install -y -qq "${missing[@]}"
spanish_locale
