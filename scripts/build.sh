#!/usr/bin/env bash
# Installs what the build needs (when missing), then configures and builds Release into build/.
# Usage: scripts/build.sh [extra CMake arguments]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
cmake --build build -j "$(nproc)"
