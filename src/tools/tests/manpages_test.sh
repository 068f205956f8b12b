#!/bin/bash
# The manual pages name every command and option that the tools' --help names, and nothing
# that --help does not: a teacher who reads `man tavelin-bank` finds what the tool can do.
# Usage: manpages_test.sh TAVELIN-BANK TAVELIN-RESULTS MANDIR
set -u
bank=$1
results=$2
mandir=$3
failed=0

fail() {
    echo "FAIL: $*"
    failed=1
}

# The roff source as plain text: "\-" is a minus, font changes and special characters go,
# macro names and comments go, so that options stand as --help writes them.
plain_man() {
    sed -e '/^\.\\"/d' -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' -e 's/\\(..//g' -e 's/\\&//g' \
        -e 's/^\.[A-Za-z]*//' "$1"
}

# Options: a "-" or "--" and a letter, at the start of a word (not "LF-only", "UTF-8", "6-7").
options_in() {
    grep -oE '(^|[][ (|"'\''])--?[A-Za-z][A-Za-z0-9-]*' | sed -E 's/^[][ (|"'\'']//' |
        sed -E 's/-+$//' | sort -u
}

# Commands: the word after the tool's name at the start of a usage line.
commands_in() {
    local tool=$1
    grep -oE "^ *$tool [a-z][a-z-]*" | sed -E "s/^ *$tool //" | sort -u
}

# The man page's SYNOPSIS section, and the tags of its COMMANDS section (the line after .TP).
man_section() {
    sed -e '/^\.\\"/d' -e 's/\\-/-/g' "$1" | awk -v want="$2" '
        /^\.SH / { heading = $2; gsub(/"/, "", heading); on = (heading == want); next }
        on' | sed -e 's/\\f[BIRP]//g' -e 's/^\.[A-Za-z]* *//' -e 's/"//g'
}
man_command_tags() {
    sed -e '/^\.\\"/d' -e 's/\\-/-/g' "$1" | awk '
        /^\.SH / { heading = $2; gsub(/"/, "", heading); on = (heading == "COMMANDS"); next }
        on && tag { print; tag = 0; next }
        on && /^\.TP/ { tag = 1 }' |
        sed -e 's/\\f[BIRP]//g' -e 's/^\.[A-Za-z]* *//' -e 's/"//g' | awk '{ print $1 }' | sort -u
}

# Words of set A not in set B, one a line.
missing() {
    comm -23 <(printf '%s\n' "$1") <(printf '%s\n' "$2") | sed '/^$/d'
}

check_tool() {
    local tool=$1 binary=$2 page=$mandir/$1.1
    local help
    if ! help=$("$binary" --help); then
        fail "$tool --help ended with an error"
        return
    fi
    # -h and --help are how the text is asked for, so --help need not list them; they must
    # give the same text.
    if [ "$("$binary" -h)" != "$help" ]; then
        fail "$tool -h does not write what $tool --help writes"
    fi
    if [ ! -f "$page" ]; then
        fail "$page is missing"
        return
    fi

    local help_options man_options
    help_options=$(printf '%s\n' "$help" | options_in | grep -vxE -- '-h|--help')
    man_options=$(plain_man "$page" | options_in | grep -vxE -- '-h|--help')
    # A parser that finds nothing would pass every page.
    if ! grep -qx -- '-o' <<<"$help_options" || ! grep -qx -- '--version' <<<"$help_options"; then
        fail "$tool: found no -o or --version in --help; the test no longer reads it right:" \
            $help_options
        return
    fi
    local option
    for option in $(missing "$help_options" "$man_options"); do
        fail "$tool: option $option is in '$tool --help' but missing from $page"
    done
    for option in $(missing "$man_options" "$help_options"); do
        fail "$tool: option $option is in $page but missing from '$tool --help'"
    done

    local help_commands synopsis_commands tagged_commands command
    help_commands=$(printf '%s\n' "$help" | commands_in "$tool")
    synopsis_commands=$(man_section "$page" SYNOPSIS | commands_in "$tool")
    tagged_commands=$(man_command_tags "$page")
    for command in $(missing "$help_commands" "$synopsis_commands"); do
        fail "$tool: command $command is in '$tool --help' but missing from the SYNOPSIS of $page"
    done
    for command in $(missing "$synopsis_commands" "$help_commands"); do
        fail "$tool: command $command is in the SYNOPSIS of $page but missing from '$tool --help'"
    done
    for command in $(missing "$help_commands" "$tagged_commands"); do
        fail "$tool: command $command is in '$tool --help' but has no entry under COMMANDS in $page"
    done
}

check_tool tavelin-bank "$bank"
check_tool tavelin-results "$results"
# tavelin-bank has commands; finding none means the usage lines are no longer read right.
if [ -z "$("$bank" --help | commands_in tavelin-bank)" ]; then
    fail "found no command in 'tavelin-bank --help'"
fi

if [ "$failed" = 0 ]; then
    echo "The manual pages name every command and option of --help."
fi
exit "$failed"
