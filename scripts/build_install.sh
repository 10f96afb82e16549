#!/usr/bin/env bash
# Sets up the machine, builds the plug-in in Release and installs it for the current user:
# the bundle as ~/.vst3/Kettrima.vst3 and the factory content (samples, patches with the
# start-up patch, the manuals) in the static data folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"

build="${KETTRIMA_BUILD_DIR:-$root/build/release}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKETTRIMA_TESTS=OFF ${KETTRIMA_CMAKE_ARGS:-}
cmake --build "$build" -j"$(nproc)" --target Kettrima_VST3 kettrima_factory_content

bundle="$build/Kettrima_artefacts/Release/VST3/Kettrima.vst3"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Kettrima.vst3"
cp -R "$bundle" "$HOME/.vst3/"
echo "Installed $HOME/.vst3/Kettrima.vst3"

# The plug-in's static data folder: the XDG data folder (an absolute XDG_DATA_HOME,
# else ~/.local/share), then "Application Support", the maker and the product.
data_home="${XDG_DATA_HOME:-}"
case "$data_home" in
  /*) ;;
  *) data_home="$HOME/.local/share" ;;
esac
"$build/tools/kettrima_factory_content" "$data_home/Application Support/Quilmora/Kettrima"
