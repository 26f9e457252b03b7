#!/usr/bin/env bash
# Builds the test configuration (AddressSanitizer and UndefinedBehaviorSanitizer) and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
. tools/setup/packages.sh
kx_ensure_packages "${KX_RUN_PACKAGES[@]}" "${KX_TEST_PACKAGES[@]}"

# Several checkouts of the project share one compiler cache: hash paths relative to the checkout.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
export CCACHE_NOHASHDIR=1

cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKX_TESTS=ON -DKX_SANITIZE=ON >/dev/null
cmake --build build/test

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Twice as many tests as cores: a session with the real program spends most of its time waiting
# for the program and the display (under half a core each), so as many tests as cores leave the
# processors half idle. A -j among the arguments counts instead (the last one holds).
ctest --test-dir build/test --output-on-failure -j "$(( $(nproc) * 2 ))" "$@"
