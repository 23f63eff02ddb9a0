#!/usr/bin/env bash
# The desktop entry and the metainfo validate, name each other, and the metainfo's
# newest release is the project's version; the man pages render without a warning.
# Usage: packaging_files_test.sh PACKAGING_DIR VERSION
set -euo pipefail
dir=$1
version=$2
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
desktop="$dir/org.zelvaro.Zelvaro.desktop"
metainfo="$dir/org.zelvaro.Zelvaro.metainfo.xml"

desktop-file-validate "$desktop" || fail "desktop-file-validate"
# --no-net: the check never reaches for the web.
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"

grep -qx 'Categories=AudioVideo;Audio;Player;' "$desktop" || fail "categories"
grep -qx 'Exec=zelvaro --follow' "$desktop" || fail "command"
grep -qF '<launchable type="desktop-id">org.zelvaro.Zelvaro.desktop</launchable>' "$metainfo" ||
    fail "the metainfo does not launch the desktop entry"
newest=$(grep -o '<release version="[^"]*"' "$metainfo" | head -1 | cut -d'"' -f2)
[ "$newest" = "$version" ] || fail "newest release $newest, project version $version"
icon=$(sed -n 's/^Icon=//p' "$desktop")
[ -f "$dir/icons/$icon.svg" ] || fail "no icon $icon.svg"
for page in zelvaro zelvaro-lyrics zelvaro-msg; do
    man="$dir/man/$page.1"
    [ -f "$man" ] || fail "no man page $page.1"
    warnings=$(LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z "$man" 2>&1)
    [ -z "$warnings" ] || fail "$page.1: $warnings"
    grep -q "^\.TH ${page^^} 1 .*\"Zelvaro $version\"" "$man" || fail "$page.1 names another version"
done
echo "packaging files test: ok"
