#!/usr/bin/env bash
# Builds the fuzz drivers with clang under AddressSanitizer and UBSan into ${FUZZ_BUILD_DIR:-build-fuzz} and runs
# each for a fixed time: scripts/fuzz.sh [seconds per driver, default 60] [driver name ...]
# Seeds come from tests/data/fuzz/<driver>/ (also the home of inputs that once failed) and, for the ChemDraw
# drivers, also from the shared folder when it is there; new crashes land in ${FUZZ_BUILD_DIR}/crashes/<driver>/.
# FUZZ_PARALLEL runs that many drivers at once, FUZZ_MAX_LEN sets the largest input (1 MiB).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh fuzz
build=${FUZZ_BUILD_DIR:-build-fuzz}
seconds=${1:-60}
shift || true
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
export QT_QPA_PLATFORM=offscreen
# Pictures decode up to Qt's 128 MB image limit; a small quarantine keeps the freed images from counting
# against the memory limit.
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=64}
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPython_EXECUTABLE=/usr/bin/python3 -DVORLANE_FUZZ=ON \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer" >/dev/null
drivers=("$@")
if [ ${#drivers[@]} -eq 0 ]; then
  mapfile -t drivers < <(sed -n 's/^vorlane_fuzzer(\([a-z_0-9]*\) .*/\1/p' fuzz/CMakeLists.txt)
fi
cmake --build "$build" -j"${FUZZ_JOBS:-3}" --target "${drivers[@]}"
# Inputs up to 1 MiB reach the faults that only size brings out (quadratic passes, memory bombs); the timeout
# leaves room for the heaviest input within the engine's budgets under the sanitizers.
max_len=${FUZZ_MAX_LEN:-1048576}
# Run one driver; its status is its fuzzer's.
run_driver() {
  local driver=$1
  local corpus="$build/corpus/$driver" crashes="$build/crashes/$driver"
  mkdir -p "$corpus" "$crashes"
  local seeds=()
  [ -d "tests/data/fuzz/$driver" ] && seeds+=("tests/data/fuzz/$driver")
  # The ChemDraw peer files also seed the CDX codec's drivers and the ChemDraw reader's, where they are.
  case "$driver" in
  fuzz_cdx | fuzz_cdxml_to_cdx | fuzz_chemdraw_reader)
    for d in ../shared/ref/chemdraw-samples ../shared/ref/chemdraw-more; do [ -d "$d" ] && seeds+=("$d"); done ;;
  esac
  echo "fuzz: $driver for ${seconds}s"
  if ! "$build/fuzz/$driver" -max_total_time="$seconds" -max_len="$max_len" -rss_limit_mb=2048 -timeout=60 \
      -artifact_prefix="$crashes/" "$corpus" "${seeds[@]}" >"$build/$driver.log" 2>&1; then
    echo "fuzz: $driver found a failure; see $build/$driver.log and $crashes" >&2
    return 1
  fi
}
# FUZZ_PARALLEL drivers at a time (1 by default: the machine may be shared).
parallel=${FUZZ_PARALLEL:-1}
status=0
pids=()
for driver in "${drivers[@]}"; do
  run_driver "$driver" &
  pids+=($!)
  if [ ${#pids[@]} -ge "$parallel" ]; then
    wait "${pids[0]}" || status=1
    pids=("${pids[@]:1}")
  fi
done
for pid in "${pids[@]}"; do
  wait "$pid" || status=1
done
exit $status
