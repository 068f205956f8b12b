#!/usr/bin/env bash
# One version everywhere: scripts/check-versions on the tree itself (with the version this build
# was configured with and the manual pages it made), then on copies in which one place was
# changed, as a release is made.
# Arguments: the source folder, CMake's PROJECT_VERSION, the folder of the built manual pages.
set -euo pipefail
source_dir=$1 configured=$2 mandir=$3
"$source_dir/scripts/check-versions" "$configured" "$mandir"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
check() { # what, expected status (0 or 1), change (a command run in a fresh copy)
    local what=$1 status=$2 change=$3 code=0
    rm -rf "$work/tree"
    mkdir -p "$work/tree/scripts" "$work/tree/data" "$work/tree/debian"
    cp "$source_dir/CMakeLists.txt" "$work/tree/"
    cp "$source_dir/scripts/check-versions" "$work/tree/scripts/"
    cp "$source_dir/debian/changelog" "$work/tree/debian/"
    cp -r "$source_dir/data/man" "$source_dir"/data/*.metainfo.xml "$work/tree/data/"
    cp -r "$mandir" "$work/tree/built-man"
    (cd "$work/tree" && eval "$change")
    "$work/tree/scripts/check-versions" "" "$work/tree/built-man" >/dev/null 2>&1 || code=$?
    if [[ $code != "$status" ]]; then
        echo "FAILED: $what: status $code, expected $status"
        failures=$((failures + 1))
    fi
}

v=$configured
next=${v%.*}.$((${v##*.} + 1))
changelog_entry="printf 'tavelin (%s) unstable; urgency=medium\n\n  * Next.\n\n -- A <a@b.example>  Tue, 15 Dec 2026 10:00:00 +0000\n\n' "
release_in() { echo "sed -i 's|<releases>|&\n    <release version=\"$next\" date=\"2027-01-01\"/>|' $*"; }
metainfo_release=$(release_in 'data/*.metainfo.xml')
cmake_version="sed -i 's/^project(Tavelin VERSION $v /project(Tavelin VERSION $next /' CMakeLists.txt"
man_headers="sed -i 's/\"Tavelin $v\"/\"Tavelin $next\"/' \$(find data/man built-man -name '*.1')"
prepend_changelog() { echo "{ $changelog_entry '$1'; cat debian/changelog; } >c && mv c debian/changelog"; }

check "the tree as it is" 0 ":"
check "the package rebuilt as the next version" 1 "$(prepend_changelog "$next")"
check "an epoch and a Debian revision" 0 "$(prepend_changelog "1:$v-2")"
check "a new release only in the metainfo" 1 "$metainfo_release"
check "the teacher's window released, the pupils' program not" 1 \
    "$cmake_version; $(prepend_changelog "$next"); $man_headers; $(release_in data/org.tavelin.Teacher.metainfo.xml)"
check "only CMake's version changed" 1 "$cmake_version"
# A build of the old version left in place: its Russian page says the old version.
check "one built manual page left behind" 1 "$cmake_version; $(prepend_changelog "$next"); \
    $metainfo_release; $man_headers; sed -i 's/\"Tavelin $next\"/\"Tavelin $v\"/' built-man/ru/man1/tavelin.1"
check "no built manual pages" 1 "rm -r built-man/*"
check "every place changed" 0 "$cmake_version; $(prepend_changelog "$next"); $metainfo_release; $man_headers"
check "the newest release not listed first" 1 \
    "sed -i 's|</releases>|    <release version=\"0.9\" date=\"2026-01-01\"/>\n  &|; s|<releases>|&\n    <release version=\"0.8\" date=\"2025-01-01\"/>|' data/org.tavelin.Tavelin.metainfo.xml"
exit $((failures > 0))
