#!/usr/bin/env bash
# Builds the whole project (sources, tests, benchmarks, tools, the program) with clang 14 in
# build/clang, warnings on, to check that it compiles with clang as well as with g++. Not part of
# ./test.sh; run it after changes that may trouble one of the two compilers.
#
#   tools/clang/build.sh [-k] [-W] [NINJA TARGET...]
#     -k   keep going after a failing file (every error in one run)
#     -W   treat warnings as errors
set -euo pipefail
cd "$(dirname "$0")/../.."
. tools/setup/packages.sh

keep=()
werror=OFF
while getopts "kW" opt; do
  case $opt in
    k) keep=(-- -k 0) ;;
    W) werror=ON ;;
    *) sed -n '6,8p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

kx_ensure_packages "${KX_RUN_PACKAGES[@]}" "${KX_TEST_PACKAGES[@]}" "${KX_FUZZ_PACKAGES[@]}"

export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
export CCACHE_NOHASHDIR=1
build=build/clang
CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DKX_TESTS=ON -DKX_BENCH=ON -DCMAKE_COMPILE_WARNING_AS_ERROR="$werror" >/dev/null
targets=()
[ $# -gt 0 ] && targets=(--target "$@")
cmake --build "$build" "${targets[@]}" "${keep[@]}"
