#!/usr/bin/env bash
# Builds the program (release) and starts it on the sample program folder in data/.
#
# KX_RUN_BUILD_DIR names another build folder (default build/release); with KX_RUN_PREBUILT=1
# the package check and the build are left out and the program already in that folder's bin/
# is started (the test of this script uses both).
set -euo pipefail
cd "$(dirname "$0")"
build="${KX_RUN_BUILD_DIR:-build/release}"
if [ "${KX_RUN_PREBUILT:-0}" != 1 ]; then
  . tools/setup/packages.sh
  kx_ensure_packages "${KX_RUN_PACKAGES[@]}"
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" --target contract
fi
# The program folder: the executable with the library, translation file and resources beside it.
# A file of data/ goes there only when the folder has none of that name: the library saved at the
# last close, the translation file, the pictures and libraries a person may have changed stay as
# they are.
bin="$build/bin"
mkdir -p "$bin"
(cd data && find . -mindepth 1 -type d -print0) | while IFS= read -r -d '' dir; do
  mkdir -p "$bin/$dir"
done
(cd data && find . ! -type d -print0) | while IFS= read -r -d '' file; do
  [ -e "$bin/$file" ] || [ -L "$bin/$file" ] || cp -a "data/$file" "$bin/$file"
done
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "Built $bin/contract; no display is set, so it cannot be shown here." >&2
  exit 1
fi
exec "$bin/contract" "$@"
