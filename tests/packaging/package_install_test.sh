#!/usr/bin/env bash
# Builds the package from the build tree, unpacks it into a scratch root and runs the
# installed player from there, as two users with their own data folders.
# Usage: package_install_test.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2

scratch=$(mktemp -d /tmp/zelvaro-package.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log" >&2; fail "cpack"; }
deb="$scratch/out/zelvaro_${version}_amd64.deb"
[ -f "$deb" ] || fail "no $deb: $(ls "$scratch/out")"
depends=$(dpkg-deb -f "$deb" Depends)
case "$depends" in *libqt6*) ;; *) fail "Depends lacks the Qt libraries: $depends" ;; esac

root="$scratch/root"
dpkg -x "$deb" "$root"
tree="$root/usr/lib/zelvaro"
for f in "$tree/zelvaro" "$tree/Plugins/vis_Zelvaro.so" "$tree/Plugins/Zelvaro/ZelvaroAgent" \
    "$tree/zelvaro.installed" "$root/usr/share/zelvaro/demo/demo.m3u" \
    "$root/usr/share/zelvaro/Help" "$root/usr/share/applications/org.zelvaro.Zelvaro.desktop" \
    "$root/usr/share/metainfo/org.zelvaro.Zelvaro.metainfo.xml" \
    "$root/usr/share/icons/hicolor/scalable/apps/zelvaro.svg" \
    "$root/usr/share/icons/hicolor/48x48/apps/zelvaro.png" \
    "$root/usr/share/man/man1/zelvaro.1" "$root/usr/bin/zelvaro-lyrics"; do
    [ -e "$f" ] || fail "not installed: ${f#"$root"}"
done
[ "$(readlink -f "$root/usr/bin/zelvaro")" = "$(readlink -f "$tree/zelvaro")" ] ||
    fail "/usr/bin/zelvaro does not lead to the installed player"

# Only the installed libraries' run path: no build tree on the library path.
out=$(env -u LD_LIBRARY_PATH "$root/usr/bin/zelvaro" --version) || fail "zelvaro --version"
case "$out" in *"$version"*) ;; *) fail "--version said: $out" ;; esac

display=()
if [ -z "${DISPLAY:-}" ]; then
    display=(xvfb-run -a -s "-screen 0 1280x1024x24")
fi

# The environment of user $1: a home, a data folder, a registry and a runtime folder of
# their own.
run_env() {
    mkdir -p "$scratch/$1/rt"
    chmod 700 "$scratch/$1/rt"
    user_env=(XDG_DATA_HOME="$scratch/$1/data" HOME="$scratch/$1"
        ZELVARO_REGISTRY="$scratch/$1/registry.ini" ZELVARO_RUNTIME_DIR="$scratch/$1/rt"
        XDG_RUNTIME_DIR="$scratch/$1/rt" ZELVARO_AUDIO_SINK=fakesink)
}

# Plays the demo with the display plug-in as user $1 until the screenshot is taken.
play_as() {
    local user=$1
    run_env $user
    env -u LD_LIBRARY_PATH "${user_env[@]}" \
        "${display[@]}" timeout 90 "$root/usr/bin/zelvaro" --screenshot "$scratch/$user/shot.png" \
        --after 4 "$root/usr/share/zelvaro/demo/demo.m3u" >"$scratch/$user/run.log" 2>&1 ||
        { cat "$scratch/$user/run.log" >&2; fail "playing the demo as $user"; }
}

installed_files=$(cd "$root" && find . | sort)
for user in alice bob; do
    play_as $user
    mine="$scratch/$user/data/zelvaro"
    [ -s "$scratch/$user/shot.png" ] || fail "no screenshot of the demo for $user"
    [ "$(readlink -f "$mine/Plugins/vis_Zelvaro.so")" = "$(readlink -f "$tree/Plugins/vis_Zelvaro.so")" ] ||
        fail "$user's plug-in is not the installed one"
    [ -d "$mine/Plugins/Zelvaro/lyrics" ] && [ ! -L "$mine/Plugins/Zelvaro/lyrics" ] ||
        fail "no lyrics folder of $user's own"
    ls "$mine/Plugins/Zelvaro/lyrics/"*.lrc >/dev/null || fail "no demo lyrics for $user"
    grep -qF "@=$mine/zelvaro" "$scratch/$user/registry.ini" ||
        fail "the registry does not name $user's folder"
done
[ "$(cd "$root" && find . | sort)" = "$installed_files" ] ||
    fail "running the player wrote into the installed tree"

# Each user's files are their own. (The plug-in saves Settings.ini when its window is
# closed by hand, so here the user's settings are written as an editor would.)
printf '[Settings]\nFontSize=13\n' >"$scratch/alice/data/zelvaro/Plugins/Zelvaro/Settings.ini"
printf '[00:01.00]only alice\n' >"$scratch/alice/data/zelvaro/Plugins/Zelvaro/lyrics/Mine.lrc"
[ ! -e "$scratch/bob/data/zelvaro/Plugins/Zelvaro/lyrics/Mine.lrc" ] ||
    fail "bob sees alice's lyrics"

# An upgrade: the package unpacked again over the tree, then the player started again
# (headless, stopped as a session would stop it), which refreshes the user's links.
sums() { (cd "$scratch/alice/data/zelvaro" && sha256sum Plugins/Zelvaro/Settings.ini \
    Plugins/Zelvaro/lyrics/*); }
before=$(sums)
dpkg -x "$deb" "$root"
run_env alice
env -u LD_LIBRARY_PATH "${user_env[@]}" timeout -s TERM 3 "$root/usr/bin/zelvaro" --no-vis \
    "$root/usr/share/zelvaro/demo/demo.m3u" >/dev/null 2>&1 || [ $? -eq 124 ] ||
    fail "the player after the upgrade"
[ "$(sums)" = "$before" ] || fail "the upgrade changed alice's settings or lyrics"
echo "package install test: ok"
