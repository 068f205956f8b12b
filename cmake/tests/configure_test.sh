#!/usr/bin/env bash
# How the build chooses its tests when it is not told: with GoogleTest they are built, without it
# (a plain scripts/build after scripts/setup) the build is configured without them and says so;
# asked for without GoogleTest, the build stops and says what to install. Configures only, the
# engine and the tools (no Qt), so that each case takes a few seconds.
# Arguments: cmake, the generator, the source folder.
set -uo pipefail
cmake=$1 generator=$2 source_dir=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
check() { # what, expected status, expected text, expected BUILD_TESTING in the cache, arguments...
    local what=$1 status=$2 expected=$3 cached=$4 code=0 output
    shift 4
    rm -rf "$work/build"
    output=$("$cmake" -S "$source_dir" -B "$work/build" -G "$generator" -DTAVELIN_WITH_GUI=OFF \
        "$@" 2>&1) || code=$?
    output=$(tr -s ' \n' ' ' <<<"$output") # CMake wraps its messages
    if [[ $code != "$status" || $output != *"$expected"* ]] ||
        ! grep -qx "BUILD_TESTING:BOOL=$cached" "$work/build/CMakeCache.txt"; then
        echo "FAILED: $what: status $code (expected $status), output: $output"
        grep BUILD_TESTING: "$work/build/CMakeCache.txt"
        failures=$((failures + 1))
    fi
}

check "GoogleTest installed" 0 "Found GTest" ON
check "GoogleTest missing: the tests off" 0 \
    "GoogleTest is not installed: building without the tests (BUILD_TESTING=OFF)" OFF \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
check "GoogleTest missing, the tests asked for" 1 "The tests (BUILD_TESTING=ON) need GoogleTest" ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DBUILD_TESTING=ON
check "the tests switched off" 0 "The tests are off" OFF -DBUILD_TESTING=OFF
exit $((failures > 0))
