#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks it as a user would meet it: every file
# where hosts and the programs look for it and nothing else, the installed programs finding their
# shared data, and the installed VST3 and LV2 bundles loaded by the host test.
# Usage: check-install.sh BUILD_DIR HOST_TEST_PROGRAM
set -euo pipefail
build=$1
host_tests=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
export XDG_DATA_HOME="$work/data"

fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; fail "cmake --install"; }

# Exactly these entries in a folder: no test programs, benchmarks or build leftovers.
only() {
    local dir=$1; shift
    local actual expected
    actual=$(cd "$prefix/$dir" && ls -A | sort | tr '\n' ' ')
    expected=$(printf '%s\n' "$@" | sort | tr '\n' ' ')
    [[ "$actual" == "$expected" ]] || fail "$dir holds: $actual; expected: $expected"
}
only . bin lib share
only bin vorel vorel-standalone
only lib lv2 vst3
only lib/vst3 Vorel.vst3
only lib/lv2 Vorel.lv2
only share Quelmar applications doc icons man
only share/man/man1 vorel.1.gz vorel-standalone.1.gz
only share/doc/vorel changelog.gz copyright

for file in \
    bin/vorel bin/vorel-standalone \
    lib/vst3/Vorel.vst3/Contents/x86_64-linux/Vorel.so \
    lib/lv2/Vorel.lv2/libVorel.so lib/lv2/Vorel.lv2/manifest.ttl lib/lv2/Vorel.lv2/dsp.ttl \
    share/applications/vorel.desktop share/icons/hicolor/scalable/apps/vorel.svg
do
    [[ -f "$prefix/$file" ]] || fail "$file is missing"
done
[[ -x "$prefix/bin/vorel" && -x "$prefix/bin/vorel-standalone" ]] || fail "the programs are not executable"

# The shared data is installed once: each bundle's resources are a relative link to it.
for resources in lib/vst3/Vorel.vst3/Contents/Resources lib/lv2/Vorel.lv2/Resources; do
    [[ -L "$prefix/$resources" ]] || fail "$resources is not a link to the shared data"
    [[ $(readlink "$prefix/$resources") != /* ]] || fail "$resources links to an absolute path"
    [[ $(realpath "$prefix/$resources") == $(realpath "$prefix/share/Quelmar/Vorel") ]] || fail "$resources leads elsewhere"
done
build_data="$build/share/Quelmar/Vorel"
for data in share/Quelmar/Vorel lib/vst3/Vorel.vst3/Contents/Resources lib/lv2/Vorel.lv2/Resources; do
    for part in GUI/Black/x1 GUI/Black/x2 GUI/Black/x4 Presets/Factory Manual; do
        diff -rq "$build_data/$part" "$prefix/$data/$part" >/dev/null || fail "$data/$part differs from the build's"
    done
done

grep -q '^Exec=vorel-standalone %f$' "$prefix/share/applications/vorel.desktop" || fail "the desktop file does not start vorel-standalone"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$prefix/share/applications/vorel.desktop" || fail "desktop-file-validate"
fi
if command -v groff >/dev/null; then
    for page in vorel vorel-standalone; do
        warnings=$(zcat "$prefix/share/man/man1/$page.1.gz" | groff -man -Tutf8 -ww -z 2>&1)
        [[ -z "$warnings" ]] || fail "the man page $page.1: $warnings"
    done
fi

# The installed program finds the installed factory presets, by name too.
vorel="$prefix/bin/vorel"
"$vorel" --version | grep -q '^vorel [0-9]' || fail "vorel --version"
list=$("$vorel" preset list)
grep -q "$prefix/share/Quelmar/Vorel/Presets/Factory/Punchy Drums.qn" <<<"$list" || fail "vorel preset list: $list"
"$vorel" demo "$work/demo" >/dev/null || fail "vorel demo"
"$vorel" render "$work/demo/drum-loop.wav" "$work/punchy.wav" --preset "punchy d" >/dev/null || fail "vorel render --preset"

# Started by name through PATH from an unrelated folder, as the desktop entry does: the programs
# find the installed data, and write nothing but the files named and the user's own folder.
elsewhere="$work/elsewhere/deeper"
mkdir -p "$elsewhere"
before=$(cd "$prefix" && find . | sort)
(
    cd "$elsewhere"
    export PATH="$prefix/bin:$PATH"
    list=$(vorel preset list)
    grep -q "$prefix/share/Quelmar/Vorel/Presets/Factory/Punchy Drums.qn" <<<"$list" || fail "vorel preset list by name: $list"
    vorel render "$work/demo/drum-loop.wav" out.wav --preset punchy -q || fail "vorel render --preset punchy by name"
    if command -v xvfb-run >/dev/null; then
        # Every control drawn from the installed artwork, as the build tree's program draws it.
        xvfb-run -a vorel screenshot --size x1 shot.png >/dev/null || fail "vorel screenshot by name"
        (cd "$build" && xvfb-run -a "$build/bin/vorel" screenshot --size x1 "$work/build-shot.png" >/dev/null)
        cmp -s shot.png "$work/build-shot.png" || fail "the installed vorel drew the controls differently (artwork missing?)"
        rm shot.png
    fi
    rm out.wav
    # Without a display the standalone app says why and ends; --help and --version need none.
    env -u DISPLAY -u WAYLAND_DISPLAY vorel-standalone --version | grep -q '^vorel-standalone [0-9]' \
        || fail "vorel-standalone --version without a display"
    env -u DISPLAY -u WAYLAND_DISPLAY vorel-standalone --help | grep -q '^usage: vorel-standalone' \
        || fail "vorel-standalone --help without a display"
    set +e
    message=$(env -u DISPLAY -u WAYLAND_DISPLAY timeout 60 vorel-standalone 2>&1 >/dev/null)
    code=$?
    set -e
    [[ $code -eq 1 && "$message" == *"cannot open a display"* ]] || fail "vorel-standalone without a display: exit $code, $message"
)
left=$(cd "$work/elsewhere" && find . -mindepth 1 | sort | tr '\n' ' ')
[[ "$left" == "./deeper " ]] || fail "running by name left files in the current folder: $left"
[[ "$(cd "$prefix" && find . | sort)" == "$before" ]] || fail "running the programs changed the installed files"

# lv2info (lilv, as LV2 hosts read bundles) shows the installed plug-in's class and its presets.
if command -v lv2info >/dev/null; then
    info=$(LV2_PATH="$prefix/lib/lv2:/usr/lib/lv2" lv2info https://quelmar.example/plugins/vorel)
    grep -qE '^\s*Class:\s+Dynamics Plugin$' <<<"$info" || fail "lv2info class: $(grep Class <<<"$info")"
    presets=$(sed -n '/^\s*Presets:/,/^\s*Port 0:/p' <<<"$info" | grep -cvE 'Presets:|Port 0:|^\s*$')
    [[ $presets -eq 12 ]] || fail "lv2info lists $presets presets"
fi

# Hosts load the installed bundles, and their render matches the installed program's. The host
# test clicks through the pointer, so it gets an X display of its own.
xvfb-run -a -s "-screen 0 1920x1080x24" "$host_tests" --vst3 "$prefix/lib/vst3/Vorel.vst3" --lv2 "$prefix/lib/lv2/Vorel.lv2" --vorel "$vorel"
echo "installed into a temporary prefix: files, programs and bundles OK"
