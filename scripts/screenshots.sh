#!/usr/bin/env bash
# Draws the editor pictures of the README and the manual at 100 % from a built tree, under a
# virtual X server, into resources/manual/images/ (where the manual and the README take them).
# The drum loop plays through the real processor first, so the meters, readouts and graphs show
# what they show in use.
# Usage: scripts/screenshots.sh [BUILD_DIR] [OUTPUT_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out=${2:-resources/manual/images}
vorel="$build/bin/vorel"
[[ -x "$vorel" ]] || { echo "no $vorel: build the vorel_cli and vorel_artwork_files targets first" >&2; exit 1; }
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing (apt-get install xvfb)" >&2; exit 1; }
mkdir -p "$out"

# A screen large enough for every editor size, so no size button is shown dimmed.
shot() { xvfb-run -a -s "-screen 0 2560x1600x24" "$vorel" screenshot --size x1 "$@"; }

# Single band: a factory preset changed (marked *), the limiter at work (gain reduction, the
# output's true peak in dBTP), level matching showing its gain, PRESENCE under the mouse.
shot --state singleBand --preset "Punchy Drums" --set Threshold=-8 --set "True Peak=1" --set Presence=0.5 \
    --match --seconds 8 --hover Presence "$out/single-band.png"
# Multi-band, mid band selected: B active (A keeps the preset), the mid band's attack under the mouse.
shot --state multiBand_1 --preset "Punchy Drums" --slot B --set "Transient MB 2=0.6" --set Threshold=-6 \
    --seconds 6 --hover "Transient MB 2" "$out/multi-band.png"
# The options panel.
shot --state options --seconds 4 "$out/options.png"
