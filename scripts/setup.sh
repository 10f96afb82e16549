#!/usr/bin/env bash
# Installs every Debian package the build and the tests need. Safe to run again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config patch
  lld               # the Debug builds' linker (the tests' executables link several times faster)
  juce-modules-source
  libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev
  libfreetype-dev libfontconfig1-dev libasound2-dev libx11-dev libxext-dev
  libxinerama-dev libxrandr-dev libxcursor-dev libgl-dev
  libgl1-mesa-dri   # Mesa's software OpenGL driver: the editor's OpenGL tests under Xvfb
  libstb-dev        # stb_image_resize.h: the image resampler of the image fader style
  libgtest-dev googletest
  xvfb xauth
  groff perl        # the factory content's manuals: groff's gropdf (a Perl program) with tbl and the ms macros
  fonts-urw-base35  # the base fonts' files, embedded in the manuals
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo_cmd apt-get update
  $sudo_cmd apt-get install -y --no-install-recommends "${missing[@]}"
fi
