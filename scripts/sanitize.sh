#!/usr/bin/env bash
# Builds the render and chemistry tests with clang under AddressSanitizer and UBSan into
# ${SANITIZE_BUILD_DIR:-build-sanitize} and runs them, so that undefined behaviour in painting and in the
# chemistry bridge stops the run: scripts/sanitize.sh [gtest filter, default all]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh fuzz
build=${SANITIZE_BUILD_DIR:-build-sanitize}
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=offscreen
# Any finding fails the run, a leak too: the tests link the fuzz drivers' suppressions, which pass over only
# the toolkits' own leaks (fuzz/leak_suppressions.cpp).
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPython_EXECUTABLE=/usr/bin/python3 -DVORLANE_LEAK_SUPPRESSIONS=ON \
  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$build" -j"${SANITIZE_JOBS:-3}" --target render_tests chem_tests
status=0
for binary in render_tests chem_tests; do
  echo "sanitize: $binary"
  if ! "$build/tests/$binary" --gtest_filter="${1:-*}" --gtest_brief=1; then
    echo "sanitize: $binary failed; the report is above" >&2
    status=1
  fi
done
exit $status
