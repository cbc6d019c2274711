#!/usr/bin/env bash
# Builds the Debian package from a built tree with CPack and checks it: its name, that every file
# lands where hosts and the programs look, that its dependencies name packages that exist, and that
# it installs into and removes from a scratch root cleanly (dpkg --root).
# Usage: check-package.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack"; }
arch=$(dpkg --print-architecture)
deb="$work/out/vorel_${version}_${arch}.deb"
[[ -f "$deb" ]] || fail "no $(basename "$deb"); cpack made: $(ls "$work/out")"

contents=$(dpkg-deb --contents "$deb" | awk '{ print $6 }')
for path in \
    ./usr/bin/vorel ./usr/bin/vorel-standalone \
    ./usr/lib/vst3/Vorel.vst3/Contents/x86_64-linux/Vorel.so \
    ./usr/lib/vst3/Vorel.vst3/Contents/Resources \
    ./usr/lib/lv2/Vorel.lv2/libVorel.so ./usr/lib/lv2/Vorel.lv2/manifest.ttl ./usr/lib/lv2/Vorel.lv2/Resources \
    ./usr/share/Quelmar/Vorel/Manual/index.html ./usr/share/Quelmar/Vorel/Presets/Factory/ \
    ./usr/share/applications/vorel.desktop ./usr/share/icons/hicolor/scalable/apps/vorel.svg \
    ./usr/share/man/man1/vorel.1.gz ./usr/share/man/man1/vorel-standalone.1.gz \
    ./usr/share/doc/vorel/copyright ./usr/share/doc/vorel/changelog.gz
do
    grep -qxF "$path" <<<"$contents" || fail "the package lacks $path"
done
stray=$(grep -vE '^\./(usr/?|usr/bin/.*|usr/lib/?|usr/lib/(vst3|lv2)/.*|usr/share/?|usr/share/(Quelmar|applications|doc|icons|man)(/.*)?)$' <<<"$contents" || true)
[[ -z "$stray" ]] || fail "files outside the expected folders: $stray"
# The artwork, presets and manual once: the bundles link to them.
copies=$(dpkg-deb --contents "$deb" | grep -c '/Presets/Factory/Punchy Drums.qn$' || true)
[[ $copies -eq 1 ]] || fail "the factory presets are in the package $copies times"

# lintian, as Debian's archive runs it: no errors.
if command -v lintian >/dev/null; then
    lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || { cat "$work/lintian.log"; fail "lintian"; }
    grep -E '^E: ' "$work/lintian.log" && fail "lintian errors"
fi

[[ $(dpkg-deb -f "$deb" Package) == vorel && $(dpkg-deb -f "$deb" Version) == "$version" ]] || fail "package name or version"
depends=$(dpkg-deb -f "$deb" Depends)
names=$(tr ',|' '\n\n' <<<"$depends" | sed 's/(.*)//; s/ //g' | sort -u)
for lib in libc6 libstdc++6 libfreetype6 libasound2 libx11-6 libxext6 libxrandr2 libxinerama1 libxcursor1 libxrender1 libebur128-1; do
    grep -qxF "$lib" <<<"$names" || fail "Depends lacks $lib: $depends"
done
[[ $(dpkg-deb -f "$deb" Provides) == lv2-plugin ]] || fail "Provides: $(dpkg-deb -f "$deb" Provides)"
grep -q jackd2 <<<"$(dpkg-deb -f "$deb" Recommends)" || fail "Recommends: $(dpkg-deb -f "$deb" Recommends)"
# Every package named is one this system knows (it built the binaries, so it has them all).
for package in $names; do
    dpkg-query -W "$package" >/dev/null 2>&1 || fail "Depends names $package, which is not installed here"
done

# Install into a scratch root, run the program from there, remove: nothing is left behind.
# dpkg sets the files' owner to root: as another user that needs fakeroot.
as_root=()
if [[ $(id -u) -ne 0 ]]; then
    if ! command -v fakeroot >/dev/null; then
        echo "$(basename "$deb"): contents and dependencies OK; install and removal skipped (not root, no fakeroot)"
        exit 0
    fi
    as_root=(fakeroot)
fi
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
touch "$root/var/lib/dpkg/status"
dpkg=("${as_root[@]}" dpkg --root="$root" --force-not-root --force-script-chrootless --log=/dev/null)
"${dpkg[@]}" --force-depends -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i"; }
XDG_DATA_HOME="$work/data" "$root/usr/bin/vorel" preset list | grep -q "$root/usr/share/Quelmar/Vorel/Presets/Factory/" \
    || fail "the packaged vorel does not find its factory presets"
"${dpkg[@]}" -r vorel >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -r"; }
left=$(find "$root/usr" -type f 2>/dev/null || true)
[[ -z "$left" ]] || fail "files left after removal: $left"

echo "$(basename "$deb"): $(wc -l <<<"$contents") entries, Depends: $depends"
