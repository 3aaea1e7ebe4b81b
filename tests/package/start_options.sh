#!/bin/sh
# SPDX-License-Identifier: MIT
# --help and --version of both programs: answered on stdout without a display (the
# desktop program before its toolkit starts), exit status 0, the licence named.
# Usage: start_options.sh PROGRAM...
set -u
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
for program in "$@"; do
    name=$(basename "$program")
    for option in --help -h --version -V; do
        env -u DISPLAY -u WAYLAND_DISPLAY "$program" "$option" >"$scratch/out" 2>"$scratch/err"
        status=$?
        case $option in
            -h|--help) first="Usage: $name " ;;
            *) first="Twinlode Version " ;;
        esac
        problem=
        if [ "$status" -ne 0 ]; then problem="exit status $status"
        elif [ -s "$scratch/err" ]; then problem="output on stderr: $(cat "$scratch/err")"
        elif ! head -n 1 "$scratch/out" | grep -q "^$first"; then problem="first line is not '$first...'"
        elif ! grep -q "^Copyright (c) " "$scratch/out"; then problem="no copyright line"
        elif ! grep -q "free software under the MIT License" "$scratch/out"; then problem="the licence is not named"
        fi
        [ -z "$problem" ] || { echo "$name $option: $problem"; failed=1; }
    done
done
exit $failed
