#!/usr/bin/env bash
# Sets up, builds, and runs the example script against the built module.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
build=${BUILD_DIR:-build}
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR=$(mktemp -d)
fi
PYTHONPATH="$PWD/$build/python" /usr/bin/python3 examples/example.py "$@"
