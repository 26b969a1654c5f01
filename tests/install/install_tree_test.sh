#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks what a desktop and a packager find there.
# Usage: install_tree_test.sh BUILD_DIR APP_ID
set -euo pipefail

build_dir=$1
app_id=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

cmake --install "$build_dir" --prefix "$prefix" >/dev/null

for program in bin/pelo bin/pelo-gif; do
    [ -x "$prefix/$program" ] || fail "$program is not installed as a program"
done
# The metafile helper runs as the viewer's child, out of the PATH.
[ -x "$prefix/libexec/pelo/pelo-metafile" ] || fail "libexec/pelo/pelo-metafile is not installed"

desktop=$prefix/share/applications/$app_id.desktop
metainfo=$prefix/share/metainfo/$app_id.metainfo.xml
[ -f "$desktop" ] || fail "no desktop file $desktop"
[ -f "$metainfo" ] || fail "no metainfo $metainfo"
if [ -f "$desktop" ]; then
    desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the desktop file"
    grep -qx "Icon=$app_id" "$desktop" || fail "the desktop file's icon is not $app_id"
    exec_program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
    [ -x "$prefix/bin/$exec_program" ] || fail "Exec=$exec_program is not an installed program"
fi
if [ -f "$metainfo" ]; then
    appstreamcli validate --no-net "$metainfo" >/dev/null ||
        fail "appstreamcli rejects the metainfo: $(appstreamcli validate --no-net "$metainfo")"
    grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
        fail "the metainfo does not launch $app_id.desktop"
    grep -q '@[A-Z_]*@' "$metainfo" && fail "the metainfo holds an unreplaced @VARIABLE@"
fi

icons=$prefix/share/icons/hicolor
grep -q '<svg' "$icons/scalable/apps/$app_id.svg" 2>/dev/null || fail "no scalable icon"
for size in 48 256; do
    icon=$icons/${size}x${size}/apps/$app_id.png
    if [ ! -f "$icon" ]; then
        fail "no ${size} px icon"
        continue
    fi
    geometry=$(identify -format '%wx%h' "$icon")
    [ "$geometry" = "${size}x${size}" ] || fail "the ${size} px icon is $geometry"
done

compgen -G "$prefix/share/pelo/*.lng" >/dev/null || fail "no language files in share/pelo"

for page in pelo pelo-gif; do
    man_page=$prefix/share/man/man1/$page.1
    if [ ! -f "$man_page" ]; then
        fail "no manual page $page.1"
        continue
    fi
    warnings=$(groff -man -ww -z "$man_page" 2>&1)
    [ -z "$warnings" ] || fail "$page.1: $warnings"
done

# The installed tool runs from its new place; without a command it prints its usage and exits 2.
status=0
"$prefix/bin/pelo-gif" >/dev/null 2>&1 || status=$?
[ "$status" -eq 2 ] || fail "installed pelo-gif without arguments exits $status, not 2"

if [ "$failures" -ne 0 ]; then
    exit 1
fi
echo "install tree complete under a temporary prefix"
