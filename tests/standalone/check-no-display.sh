#!/usr/bin/env bash
# The standalone app without a display: --help and --version answer, a start says why it cannot
# run and ends with status 1 (no crash), an unknown option ends with status 2.
# Usage: check-no-display.sh STANDALONE_PROGRAM
set -uo pipefail
app=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
run() { env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work" XDG_DATA_HOME="$work/data" timeout 60 "$app" "$@"; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

out=$(run --version 2>&1); code=$?
[[ $code -eq 0 && "$out" == "vorel-standalone "[0-9]* ]] || fail "--version: exit $code: $out"
out=$(run --help 2>&1); code=$?
[[ $code -eq 0 && "$out" == "usage: vorel-standalone"* ]] || fail "--help: exit $code: $out"
out=$(run 2>&1); code=$?
[[ $code -eq 1 && "$out" == *"cannot open a display (DISPLAY is not set)"* ]] || fail "no display: exit $code: $out"
out=$(env -u WAYLAND_DISPLAY DISPLAY=:97 HOME="$work" XDG_DATA_HOME="$work/data" timeout 60 "$app" 2>&1); code=$?
[[ $code -eq 1 && "$out" == *"cannot open a display (DISPLAY=:97)"* ]] || fail "unreachable display: exit $code: $out"
out=$(run --frobnicate 2>&1); code=$?
[[ $code -eq 2 && "$out" == *"unknown option --frobnicate"* ]] || fail "unknown option: exit $code: $out"
echo "vorel-standalone without a display: OK"
