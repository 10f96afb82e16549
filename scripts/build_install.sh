#!/usr/bin/env bash
# Sets up the machine, builds the plug-in in Release and installs it for the current user.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"

build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKETTRIMA_TESTS=OFF ${KETTRIMA_CMAKE_ARGS:-}
cmake --build "$build" -j"$(nproc)"

if [ -d "$build/Kettrima_artefacts/Release/VST3/Kettrima.vst3" ]; then
  mkdir -p "$HOME/.vst3"
  rm -rf "$HOME/.vst3/Kettrima.vst3"
  cp -R "$build/Kettrima_artefacts/Release/VST3/Kettrima.vst3" "$HOME/.vst3/"
  echo "Installed $HOME/.vst3/Kettrima.vst3"
fi
