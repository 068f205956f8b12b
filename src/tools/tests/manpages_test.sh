#!/bin/bash
# The manual pages the build made from the programs' help texts, in English and in Russian: groff
# reads them without a warning, man-db finds their one-line description for whatis and apropos,
# they name every command and option that --help names in the same language, and nothing else,
# and the Russian ones are in Russian.
# Usage: manpages_test.sh MANDIR LOCALEDIR TAVELIN-BANK TAVELIN-RESULTS [TAVELIN TAVELIN-TEACHER]
# MANDIR is the build's man folder (man1/ in English, ru/man1/ in Russian), LOCALEDIR its compiled
# catalogues; without the programs with windows (a build without them) their pages are checked,
# but not against their --help.
set -u
mandir=$1
locales=$2
declare -A binaries=([tavelin-bank]=$3 [tavelin-results]=$4 [tavelin]=${5:-} [tavelin-teacher]=${6:-})
failed=0

fail() {
    echo "FAIL: $*"
    failed=1
}

# The roff source as plain text: "\-" is a minus, "\e" a backslash, font changes and special
# characters go, macro names and comments go, so that options stand as --help writes them.
plain_man() {
    sed -e '/^\.\\"/d' -e 's/\\-/-/g' -e 's/\\e/\\/g' -e 's/\\f[BIRP]//g' -e 's/\\(..//g' \
        -e 's/\\&//g' -e 's/^\.[A-Za-z]*//' "$1"
}

# Options: a "-" or "--" and a letter, at the start of a word (not "LF-only", "UTF-8", "6-7").
options_in() {
    grep -oE '(^|[][ (|"'\''«])--?[A-Za-z][A-Za-z0-9-]*' | sed -E 's/^([][ (|"'\'']|«)//' |
        sed -E 's/-+$//' | sort -u
}

# Commands: the word after the tool's name at the start of a usage line of --help.
commands_in() {
    local tool=$1
    grep -oE "^ *$tool [a-z][a-z-]*" | sed -E "s/^ *$tool //" | sort -u
}

# The headings of the page's sections, as the reader sees them.
headings() {
    sed -nE 's/^\.SH +"?([^"]*)"?.*/\1/p' "$1"
}

# Words of set A not in set B, one a line.
missing() {
    comm -23 <(printf '%s\n' "$1") <(printf '%s\n' "$2") | sed '/^$/d'
}

# The environment of a reader of one language; Russian also where ru_RU.UTF-8 is not generated.
reader() {
    local language=$1
    shift
    if [ "$language" = ru ]; then
        env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG=ru_RU.UTF-8 TAVELIN_LOCALEDIR="$locales" "$@"
    else
        env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG=C.UTF-8 "$@"
    fi
}

check_page() { # language, page, program
    local language=$1 page=$2 tool=$3
    if [ ! -s "$page" ]; then
        fail "$page is missing"
        return
    fi

    local warnings
    warnings=$(LC_ALL=C.UTF-8 groff -K utf-8 -man -wall -Tutf8 -z "$page" 2>&1)
    [ -z "$warnings" ] || fail "groff warns about $page: $warnings"
    # What whatis, apropos and lintian read: "tavelin-bank - build, read back...".
    local whatis
    whatis=$(LC_ALL=C.UTF-8 lexgrog "$page" 2>&1)
    if ! [[ $whatis == "$page: \"$tool - "?* ]]; then
        fail "lexgrog finds no description of $tool in $page: $whatis"
    fi

    local english=$mandir/man1/$tool.1 heading
    if [ "$language" = ru ]; then
        # Every heading translated, the page's own ones as well as NAME and SEE ALSO.
        if ! headings "$page" | grep -qx 'ИМЯ'; then
            fail "$page has no section ИМЯ: it is not the Russian page"
        fi
        while IFS= read -r heading; do
            if [[ $heading == *[A-Za-z]* ]]; then
                fail "$page: the heading \"$heading\" is not translated"
            fi
        done < <(headings "$page")
        if [ "$(headings "$page" | wc -l)" != "$(headings "$english" | wc -l)" ]; then
            fail "$page and $english have different sections"
        fi
    elif ! headings "$page" | grep -qx 'NAME'; then
        fail "$page has no section NAME: it is not the English page"
    fi

    local binary=${binaries[$tool]} help
    [ -n "$binary" ] || return
    if ! help=$(reader "$language" "$binary" --help); then
        fail "$tool --help ended with an error ($language)"
        return
    fi
    # -h and --help are how the text is asked for, so --help need not list them; they must
    # give the same text.
    if [ "$(reader "$language" "$binary" -h)" != "$help" ]; then
        fail "$tool -h does not write what $tool --help writes ($language)"
    fi

    local help_options man_options option
    help_options=$(printf '%s\n' "$help" | options_in | grep -vxE -- '-h|--help')
    man_options=$(plain_man "$page" | options_in | grep -vxE -- '-h|--help')
    # A parser that finds nothing would pass every page.
    if ! grep -qx -- '--version' <<<"$help_options"; then
        fail "$tool: found no --version in --help ($language); the test no longer reads it right:" \
            $help_options
        return
    fi
    for option in $(missing "$help_options" "$man_options"); do
        fail "$tool: option $option is in '$tool --help' but missing from $page"
    done
    for option in $(missing "$man_options" "$help_options"); do
        fail "$tool: option $option is in $page but missing from '$tool --help'"
    done

    # Each command of the usage lines, as "tavelin-bank pack", wherever the page has it: in its
    # synopsis, or within a paragraph (a line break between the two words counts as a blank).
    local flat command
    flat=$(plain_man "$page" | tr -s ' \n\t' '   ')
    for command in $(printf '%s\n' "$help" | commands_in "$tool"); do
        [[ $flat == *"$tool $command"* ]] ||
            fail "$tool: command $command is in '$tool --help' but missing from $page"
    done
}

for language in en ru; do
    folder=$mandir/man1
    [ "$language" = en ] || folder=$mandir/$language/man1
    for tool in tavelin tavelin-bank tavelin-results tavelin-teacher; do
        check_page "$language" "$folder/$tool.1" "$tool"
    done
done
# tavelin-bank has commands; finding none means the usage lines are no longer read right.
if [ -z "$(reader en "${binaries[tavelin-bank]}" --help | commands_in tavelin-bank)" ]; then
    fail "found no command in 'tavelin-bank --help'"
fi

if [ "$failed" = 0 ]; then
    echo "The manual pages read well, in English and Russian, and name what --help names."
fi
exit "$failed"
