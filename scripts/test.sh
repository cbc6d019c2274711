#!/usr/bin/env bash
# Builds and runs every test: the Release build, then the Debug build with AddressSanitizer and
# UndefinedBehaviorSanitizer. GUI code runs under a virtual X display.
# Usage: scripts/test.sh [--release-only]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

run_ctest() {
    local dir=$1
    xvfb-run -a ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" --timeout 900
}

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)"
run_ctest build

if [[ "${1:-}" != "--release-only" ]]; then
    cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVOREL_SANITIZE=ON
    cmake --build build-asan -j "$(nproc)" --target vorel_tests
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 run_ctest build-asan

    # ThreadSanitizer on what runs on several threads: processing (with its path switches and
    # oversampling), state, queues, the editor with its A/B and level matching, renders (their
    # loudness meters and batches), signal clean-up and the standalone app's file player.
    cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOREL_TSAN=ON
    cmake --build build-tsan -j "$(nproc)" --target vorel_tests
    TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 xvfb-run -a build-tsan/bin/vorel_tests \
        --gtest_filter='Stress.*:AudioPath.*:Transitions.*:Oversampling.*:State.*:ApplyState.*:AnalysisQueues.*:Processor.*:*Editor*:RenderCli.*:RenderFiles.*:Analyze.*:Player.*:PlaybackIntegrity.Oversampling*:CompareSlots.*:LevelMatch.*'
fi
