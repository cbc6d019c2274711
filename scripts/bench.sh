#!/usr/bin/env bash
# Comparative benchmark: Vorel (LV2 and its processor alone) against the peer transient designer
# and limiters, all loaded through JUCE's LV2 hosting, and Vorel's soft clipper at every
# oversampling and its limiter oversampled with true peak. Installs the peers when missing, builds
# the Release LV2 bundle and the benchmark programs, then runs them; the tables (costs, then the
# ratios with their targets) end up on stdout.
# Usage: scripts/bench.sh [--seconds 60] [--repeats 5] [--blocks 64,512] [--only TEXT]
#        (VOREL_BUILD_DIR picks the build folder, default build/)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --bench

build="${VOREL_BUILD_DIR:-build}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j "$(nproc)" --target vorel_peer_bench

# lilv warns about every installed plug-in that it finds twice while it searches for bundles; those
# thousands of lines say nothing about the benchmark, the rest of stderr stays.
"$build/bin/vorel_peer_bench" "$@" 2> >(grep -v "Reloading plugin" >&2)
