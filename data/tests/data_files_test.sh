#!/usr/bin/env bash
# The menu entries and the AppStream metainfo, as installing puts them on a computer: each
# .desktop file and each metainfo file passes its validator (each check skipped where its tool is
# missing), and they fit together: a menu entry's icon is there at every size, its command is a
# program its metainfo provides, the metainfo launches the menu entry beside it, and the teacher's
# window names its menu entry as its desktop file name (through which a desktop matches the
# window to its entry).
# Arguments: the source folder.
set -uo pipefail
source_dir=$1
data=$source_dir/data
failures=0 validated=0
failed() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

sizes=(16x16 24x24 32x32 48x48 64x64 128x128 256x256)
# The programs that say which menu entry is their own, by the command of the entry.
declare -A main_source=([tavelin-teacher]=src/teacher/teacher_main.cpp)

for entry in "$data"/*.desktop; do
    id=$(basename "$entry" .desktop)
    if command -v desktop-file-validate >/dev/null; then
        messages=$(desktop-file-validate "$entry" 2>&1) || failed "desktop-file-validate $entry: $messages"
        [[ -z $messages ]] || failed "desktop-file-validate warns about $entry: $messages"
        validated=$((validated + 1))
    fi
    value() { sed -n "s/^$1=//p" "$entry"; }
    icon=$(value Icon)
    for size in "${sizes[@]}"; do
        [[ -f $data/icons/hicolor/$size/apps/$icon.png ]] || failed "$id: no $size icon $icon.png"
    done
    [[ -f $data/icons/hicolor/scalable/apps/$icon.svg ]] || failed "$id: no scalable icon $icon.svg"
    command=$(value Exec)
    command=${command%% *}
    # The class an X11 window manager matches the window by, where given: Qt names the window
    # after the program.
    class=$(value StartupWMClass)
    [[ -z $class || $class == "$command" ]] || failed "$id: StartupWMClass $class is not $command"
    metainfo=$data/$id.metainfo.xml
    if [[ ! -f $metainfo ]]; then
        failed "$id: no metainfo $metainfo"
        continue
    fi
    grep -qF "<binary>$command</binary>" "$metainfo" || failed "$metainfo does not provide $command"
    grep -qF "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
        failed "$metainfo does not launch $id.desktop"
    grep -qF "<id>$id</id>" "$metainfo" || failed "$metainfo's id is not $id"
    source=${main_source[$command]:-}
    if [[ -n $source ]] && ! grep -qF "setDesktopFileName(\"$id\")" "$source_dir/$source"; then
        failed "$source does not name $id as its desktop file"
    fi
done

for metainfo in "$data"/*.metainfo.xml; do
    if command -v appstreamcli >/dev/null; then
        messages=$(appstreamcli validate --no-net "$metainfo" 2>&1) ||
            failed "appstreamcli validate $metainfo: $messages"
        validated=$((validated + 1))
    fi
done

if ((validated == 0 && failures == 0)); then
    echo "skipped: neither desktop-file-validate nor appstreamcli is installed (scripts/setup package)"
    exit 77
fi
exit $((failures > 0))
