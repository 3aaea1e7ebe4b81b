#!/bin/sh
# SPDX-License-Identifier: MIT
# The tree that `cmake --install` makes, as a packager and a desktop see it: the desktop
# entry and the AppStream metainfo pass their own validators, the entry's icon is there
# at 256 px and scalable, each PNG has the size its folder names, both manual pages
# render without a warning and have their sections, the licence and the completion
# are installed, and the program claims its own reports and no other JSON.
# Usage: install_tree.sh BUILD_DIR APP_ID
set -u
build=$1
id=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
failed=0
fail() { echo "$*"; failed=1; }

cmake --install "$build" --prefix "$prefix" >/dev/null || { echo "cmake --install failed"; exit 1; }
share=$prefix/share
for path in bin/twinlode bin/twinlode-cli share/doc/twinlode/LICENSE \
    share/bash-completion/completions/twinlode-cli \
    "share/icons/hicolor/256x256/apps/$id.png" "share/icons/hicolor/scalable/apps/$id.svg"; do
    [ -e "$prefix/$path" ] || fail "not installed: $path"
done

desktop-file-validate "$share/applications/$id.desktop" || fail "desktop-file-validate: $id.desktop"
grep -qx "Icon=$id" "$share/applications/$id.desktop" || fail "$id.desktop does not name the icon $id"
# The metainfo, and what it points to (its desktop entry).
appstreamcli validate-tree --no-net "$prefix" || fail "appstreamcli validate-tree"

# The reports' type, as a desktop with nothing else installed sees the tree: a report
# is Twinlode's, other JSON stays JSON, and JSON has no default application from us.
mimecheck=$(mktemp -d)
mkdir -p "$mimecheck/data/mime/packages" "$mimecheck/data/applications" "$mimecheck/home"
cp "$share/mime/packages/$id.xml" "$mimecheck/data/mime/packages/"
cp "$share/applications/$id.desktop" "$mimecheck/data/applications/"
update-mime-database "$mimecheck/data/mime" || fail "update-mime-database"
update-desktop-database "$mimecheck/data/applications" || fail "update-desktop-database"
printf '{\n  "version": "Twinlode Version 1.1",\n  "groups": []\n}\n' > "$mimecheck/report.json"
printf '{"name": "something else"}\n' > "$mimecheck/other.json"
# The system's own types (JSON's among them) come from /usr/share; GNOME's way has
# xdg-mime ask GIO, which reads the shared MIME database as file managers do.
inclean() {
    env -i PATH="$PATH" HOME="$mimecheck/home" XDG_DATA_HOME="$mimecheck/home/.local/share" \
        XDG_DATA_DIRS="$mimecheck/data:/usr/share" XDG_CONFIG_HOME="$mimecheck/home/.config" \
        XDG_CURRENT_DESKTOP=GNOME "$@"
}
report_type=$(inclean xdg-mime query filetype "$mimecheck/report.json")
[ "$report_type" = application/x-twinlode-report ] || fail "a report is $report_type"
other_type=$(inclean xdg-mime query filetype "$mimecheck/other.json")
[ "$other_type" = application/json ] || fail "other JSON is $other_type"
report_app=$(inclean xdg-mime query default application/x-twinlode-report)
[ "$report_app" = "$id.desktop" ] || fail "a report opens with '$report_app'"
json_app=$(inclean xdg-mime query default application/json)
[ "$json_app" != "$id.desktop" ] || fail "every JSON file opens with $json_app"
rm -rf "$mimecheck"

for icon in "$share"/icons/hicolor/*x*/apps/*.png; do
    folder=$(basename "$(dirname "$(dirname "$icon")")")
    size=$(identify -format '%wx%h' "$icon")
    [ "$size" = "$folder" ] || fail "$icon is $size"
done

for page in "$share"/man/man1/twinlode.1 "$share"/man/man1/twinlode-cli.1; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$page: $warnings"
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS '"EXIT STATUS"' FILES EXAMPLES; do
        grep -qx "\.SH $section" "$page" || fail "$page has no section $section"
    done
    # FILES names the preference file, the digest cache and the trash.
    files=$(sed -n '/^\.SH FILES$/,/^\.SH /p' "$page")
    for file in Twinlode.conf digests.sqlite3 Trash; do
        echo "$files" | grep -q "$file" || fail "$page: FILES does not name $file"
    done
done
exit $failed
