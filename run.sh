#!/usr/bin/env bash
# Builds the program (release) and starts it on the sample program folder in data/.
set -euo pipefail
cd "$(dirname "$0")"
. tools/setup/packages.sh
kx_ensure_packages "${KX_RUN_PACKAGES[@]}"

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release --target contract
# The program folder: the executable with the library, translation file and resources beside it.
mkdir -p build/release/bin
cp -a data/. build/release/bin/
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "Built build/release/bin/contract; no display is set, so it cannot be shown here." >&2
  exit 1
fi
exec build/release/bin/contract "$@"
