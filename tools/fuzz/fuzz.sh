#!/usr/bin/env bash
# Coverage-guided fuzzing: builds every fuzz entry point as a libFuzzer program (clang 14,
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs each for a given time. The programs
# build in build/fuzz, with coverage of all the code, but for trips, which builds in
# build/fuzz-exchange with coverage of the readers and writers only (tests/Fuzz.cmake).
#
#   tools/fuzz/fuzz.sh [-t SECONDS] [-p PARALLEL] [-b] [-l] [-m] [NAME...]
#     -t SECONDS   run time of each program (default 60)
#     -p PARALLEL  programs run at the same time (default 1; each is one process)
#     -b           build only;  -l  list the programs
#     -m           minimise the working corpora instead of running (see minimise_one)
#     NAME...      the programs to run (default: all), e.g. rtf xls
#
# Each program starts from its seed corpus tests/data/fuzz/NAME (kept small: seeds and the inputs
# of earlier findings, which the ordinary test run feeds to the same entry point; rtf_native
# shares rtf's, xls_import takes xls's too) and grows a working corpus in build/fuzz/corpus/NAME,
# kept between runs. An input that crashes, trips a sanitizer, leaks or hangs is written to
# build/fuzz/findings/NAME/ and the run of that program stops; copy it to tests/data/fuzz/NAME
# once the fault is mended. The log of each run is build/fuzz/logs/NAME.log; the last lines
# printed are the figures of each program:
# executions, executions per second, coverage (edges) and features, corpus size, the longest input
# in the corpus (bytes: whether inputs grow to -max_len), findings.
# The exit status is non-zero when anything was found.
set -euo pipefail
cd "$(dirname "$0")/../.."
. tools/setup/packages.sh

seconds=60
parallel=1
build_only=0
list_only=0
minimise=0
while getopts "t:p:blm" opt; do
  case $opt in
    t) seconds=$OPTARG ;;
    p) parallel=$OPTARG ;;
    b) build_only=1 ;;
    l) list_only=1 ;;
    m) minimise=1 ;;
    *) sed -n '5,11p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

kx_ensure_packages "${KX_RUN_PACKAGES[@]}" "${KX_TEST_PACKAGES[@]}" "${KX_FUZZ_PACKAGES[@]}"

export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
export CCACHE_NOHASHDIR=1
# The corpora, findings and logs of every program are kept under build/fuzz.
build=build/fuzz

# The build tree of a program: the programs that fuzz a trip through a pair of readers and writers
# (tests/Fuzz.cmake's EXCHANGE) count the coverage of those alone.
tree_of() {
  case $1 in
    trips) echo build/fuzz-exchange ;;
    *) echo build/fuzz ;;
  esac
}
coverage_of_tree() {
  case $1 in
    build/fuzz-exchange) echo exchange ;;
    *) echo all ;;
  esac
}

# The trees the named programs need (all of them without names), configured and built.
trees=()
if [ $# -eq 0 ]; then
  trees=(build/fuzz build/fuzz-exchange)
else
  for name in "$@"; do
    tree=$(tree_of "$name")
    [[ " ${trees[*]} " == *" $tree "* ]] || trees+=("$tree")
  done
fi
for tree in "${trees[@]}"; do
  if [ ! -f "$tree/build.ninja" ]; then
    CC=clang-14 CXX=clang++-14 cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DKX_FUZZ=ON -DKX_FUZZ_COVERAGE="$(coverage_of_tree "$tree")" >/dev/null
  fi
  cmake --build "$tree" --target fuzz
done

# Each tree's own programs (a program built in the other tree before it moved is left out).
all=$(for tree in "${trees[@]}"; do
  for program in "$tree"/fuzz/fuzz_*; do
    name=${program##*/fuzz_}
    [ "$(tree_of "$name")" = "$tree" ] && echo "$name"
  done
done | sort)
if [ "$list_only" = 1 ]; then echo "$all"; exit 0; fi
[ "$build_only" = 1 ] && exit 0
names=("$@")
[ ${#names[@]} -eq 0 ] && read -r -a names <<<"$(echo $all)"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:allocator_may_return_null=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# The seed corpus of a program: its own, or that of the program whose inputs it takes.
seeds_of() {
  case $1 in
    rtf_native) echo tests/data/fuzz/rtf ;;
    # The sheet import also starts from the reader's workbooks (the formula grid's pieces).
    xls_import) echo tests/data/fuzz/xls_import tests/data/fuzz/xls ;;
    *) echo "tests/data/fuzz/$1" ;;
  esac
}

# Options of a program beyond the common ones. The RTF programs try inputs of at most 2 KB: an
# input's cost grows with its size (tables above all), and 2 KB holds a table of a few rows with
# its styles; their seeds are kept within it (a larger document split into pieces that read on
# their own), so that no seed is cut. The deterministic tests still run the whole fixtures.
# rtf_native keeps fewer features as "rare" in libFuzzer's entropic schedule (those seen at most
# 16 times, not 255): its inputs reach tens of thousands of features, most of them seen less than
# 255 times, and the schedule searched that long list for every feature of every run (with the
# default the program ran 25-40 % fewer inputs in the same time). Run side by side from copies of
# one corpus, the setting reached coverage and features at least as high as the default's in the
# same time (twice, 11-12 minutes each); for rtf it did not reliably, so rtf keeps the default.
options_of() {
  case $1 in
    rtf|clipboard_rtf) echo -max_len=2048 ;;
    rtf_native) echo -max_len=2048 -entropic_feature_frequency_threshold=16 ;;
    # The settings store: its seeds are at most 192 bytes, room for several keys at depth with
    # their values; each registry call reads the whole file, so an input costs its keys times
    # their values. Its grown corpus was merged under the limit (-merge=1 -max_len=192).
    settings_file) echo -max_len=192 ;;
    # Plain text: its seeds are at most 38 bytes; 256 bytes hold lines of every kind of break,
    # tabs, both byte orders and GBK pairs. An input costs its lines (items) in eight documents:
    # a grown corpus without the limit ran at a third of the speed for no more coverage (merged
    # at 256 bytes it keeps every edge). Its grown corpus was merged under the limit (-merge=1
    # -max_len=256). Rare features as for rtf_native: side by side for 10 minutes from copies of
    # one corpus, coverage and features at least as high as the default's at every sample, with a
    # quarter more inputs run.
    plain_text) echo -max_len=256 -entropic_feature_frequency_threshold=16 ;;
    # The trips: the first byte of an input chooses the pair, each other byte one choice of the
    # document generator (the shapes, their rows, cells, letters and sizes), and once they are
    # used up every choice is the first; a document of several shapes takes a few hundred
    # choices, which the limit leaves to the input. Its coverage is that of the readers and
    # writers alone (build/fuzz-exchange): an input reaches some 30,000 features, not 100,000.
    # Rare features are those seen at most 4 times (with the default, 255, the entropic schedule's
    # search of them cost an eighth of the inputs run). Leaks are looked for once at the end
    # (run_one).
    # With libFuzzer's length control the inputs of trips and editing never grew past their
    # longest seed (84 and 180 bytes over runs of minutes): documents stayed small and sequences
    # short. Without it an input takes any length up to -max_len from the start (in 10 minutes
    # each, the corpora's longest inputs reached 1005 and 404 bytes).
    trips) echo -max_len=1024 -len_control=0 -entropic_feature_frequency_threshold=4 -detect_leaks=0 ;;
    # The editing sequences: four bytes choose the document, each further pair one step; the
    # entry point takes at most 200 steps (404 bytes).
    editing) echo -max_len=404 -len_control=0 ;;
    # The workbooks: an input costs about its cells (a formula's above all), and a mutation of a
    # large workbook stays large; 10 KB holds the largest seed whole. The formula grid (3,329
    # formulas, 147 KB, a second a run in this build) is split into pieces of about 110 formulas
    # that read on their own (tools/fuzz/xls-pieces.py, 7-9 KB each). Their grown corpora were
    # merged under the limit (fuzz.sh -m).
    xls|xls_import) echo -max_len=10240 ;;
    # The compound file: 20 KB holds a file of 4096-byte sectors with its stream (the seeds
    # v4-mini-stream and v4-large-stream, 16-17 KB) and every other seed. A file whose FAT takes
    # a second sector (more than 64 KB of 512-byte sectors) lies past it; the deterministic test
    # of the reader writes such files. Its grown corpus was merged under the limit (fuzz.sh -m).
    compound_file) echo -max_len=20480 ;;
  esac
}

# The sanitizer options of a program beyond the common ones. trips: freed memory is kept poisoned
# up to 16 MB, not 256 MB, and new memory is not filled: each of its inputs allocates tens of
# megabytes, which with the defaults touched fresh pages at every allocation (two fifths of a run).
asan_options_of() {
  case $1 in
    trips) echo ":quarantine_size_mb=16:max_malloc_fill_size=0" ;;
  esac
}

# The same for the fuzzing run alone (not the leak run after it). trips: an allocation keeps the
# 8 innermost frames of its call, not 30 (recording them took a tenth of the run); a report of
# use after free or overflow shows them, and the finding run again on its own
# (build/fuzz-exchange/fuzz/fuzz_trips FILE) shows the whole call.
asan_run_options_of() {
  case $1 in
    trips) echo ":malloc_context_size=8" ;;
  esac
}

run_one() {
  local name=$1 corpus=$build/corpus/$1 findings=$build/findings/$1 log=$build/logs/$1.log
  local leaks=$build/logs/$1.leaks.log
  local program
  program=$(tree_of "$name")/fuzz/fuzz_$name
  [ -x "$program" ] || { echo "$name: no such fuzz program" >&2; return 2; }
  mkdir -p "$corpus" "$findings" "$build/logs"
  local seeds dir
  seeds=$(seeds_of "$name")
  for dir in $seeds; do [ -d "$dir" ] || { echo "$name: no seed corpus $dir" >&2; return 2; }; done
  # -close_fd_mask=1: what the readers print on standard output is not kept in the log.
  # -reload=0: a program's corpus folder is filled by that one process only, so it is not listed
  # and read again every second (with thousands of inputs, a tenth of the run or more).
  # The program's temporary files (the trips write and read a file at every trip, each write
  # synced) go to a folder of its own on a memory file system where there is one.
  local tmp
  tmp=$(mktemp -d "$([ -w /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}")/kx-fuzz-$name.XXXXXX")
  local started=$tmp/started options
  touch "$started"
  options=$(options_of "$name")
  # shellcheck disable=SC2046,SC2086
  TMPDIR=$tmp ASAN_OPTIONS="$ASAN_OPTIONS$(asan_options_of "$name")$(asan_run_options_of "$name")" \
    "$program" "$corpus" $seeds -max_total_time="$seconds" -timeout=30 \
    -rss_limit_mb=4096 -print_final_stats=1 -close_fd_mask=1 -reload=0 $options \
    -artifact_prefix="$findings/" >"$log" 2>&1 || true
  # A program that runs without looking for leaks at each input (-detect_leaks=0) has the inputs
  # this run added run once more at the end, each looked at for leaks (at most the newest 1000;
  # the log of that run is build/fuzz/logs/NAME.leaks.log).
  rm -f "$leaks"
  if [[ " $options " == *" -detect_leaks=0 "* ]]; then
    mkdir -p "$tmp/added"
    find "$corpus" -type f -newer "$started" -printf '%T@ %p\n' | sort -rn | head -1000 | cut -d' ' -f2- |
      while read -r f; do ln -f "$f" "$tmp/added/" 2>/dev/null || cp "$f" "$tmp/added/"; done
    # shellcheck disable=SC2086
    TMPDIR=$tmp ASAN_OPTIONS="$ASAN_OPTIONS$(asan_options_of "$name")" \
      "$program" "$tmp/added" -runs=0 -timeout=30 -rss_limit_mb=4096 -close_fd_mask=1 \
      ${options//-detect_leaks=0/-detect_leaks=1} -artifact_prefix="$findings/" >"$leaks" 2>&1 || true
  fi
  rm -rf "$tmp"
  local execs rate cov ft units longest found
  execs=$(grep -aoE 'stat::number_of_executed_units: *[0-9]+' "$log" | awk '{print $2}' | tail -1)
  rate=$(grep -aoE 'stat::average_exec_per_sec: *[0-9]+' "$log" | awk '{print $2}' | tail -1)
  # Without final figures (a run that stopped at a finding), the last status line's.
  [ -n "$execs" ] || execs=$(grep -aoE '^#[0-9]+' "$log" | tr -d '#' | tail -1)
  cov=$(grep -ao 'cov: [0-9]*' "$log" | awk '{print $2}' | tail -1)
  ft=$(grep -ao 'ft: [0-9]*' "$log" | awk '{print $2}' | tail -1)
  units=$(ls "$corpus" | wc -l)
  longest=$(find "$corpus" -type f -printf '%s\n' | sort -n | tail -1)
  found=$(cat "$log" "$leaks" 2>/dev/null | grep -ac 'Test unit written to' || true)
  printf '%-18s %10s execs %7s/s  cov %6s  ft %7s  corpus %6s  longest %6s  findings %s\n' \
    "$name" "${execs:-?}" "${rate:-?}" "${cov:-?}" "${ft:-?}" "$units" "${longest:-0}" "$found"
  [ "$found" = 0 ]
}

# A working corpus minimised: the inputs that reach every coverage edge the corpus reaches, the
# smallest first (libFuzzer -merge=1 into a fresh folder, which then replaces it; the old one is
# kept as CORPUS.old until the next minimising). Edges alone, not their hit counts: a corpus grown
# from a large seed (xls's formula grid, before it was split) otherwise keeps hundreds of copies of
# it that differ in a count only, and every run spends its time reading them. The seeds are not
# touched.
minimise_one() {
  local name=$1 corpus=$build/corpus/$1 program
  program=$(tree_of "$name")/fuzz/fuzz_$name
  [ -d "$corpus" ] || return 0
  local before after
  before="$(ls "$corpus" | wc -l) inputs, $(du -sk "$corpus" | cut -f1) KB"
  rm -rf "$corpus.new" "$corpus.old"
  mkdir -p "$corpus.new" "$build/logs"
  # shellcheck disable=SC2046
  "$program" -merge=1 -use_counters=0 -timeout=30 -rss_limit_mb=4096 -close_fd_mask=1 \
    $(options_of "$name" | grep -oE -- '-max_len=[0-9]+') "$corpus.new" "$corpus" \
    >"$build/logs/$name.merge.log" 2>&1 || { echo "$name: merge failed" >&2; return 1; }
  mv "$corpus" "$corpus.old"
  mv "$corpus.new" "$corpus"
  after="$(ls "$corpus" | wc -l) inputs, $(du -sk "$corpus" | cut -f1) KB"
  printf '%-18s %s -> %s\n' "$name" "$before" "$after"
}

status=0
pids=()
for name in "${names[@]}"; do
  if [ "$minimise" = 1 ]; then minimise_one "$name" & else run_one "$name" & fi
  pids+=($!)
  if [ ${#pids[@]} -ge "$parallel" ]; then
    wait "${pids[0]}" || status=1
    pids=("${pids[@]:1}")
  fi
done
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
exit $status
