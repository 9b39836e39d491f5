#!/usr/bin/env bash
# Sets up, builds, and runs the engine tests (ctest) and the module tests (pytest).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
build=${BUILD_DIR:-build}
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR=$(mktemp -d)
fi
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
PYTHONPATH="$PWD/$build/python" /usr/bin/python3 -m pytest -q tests/python
