#!/bin/sh
# SPDX-License-Identifier: MIT
# The desktop program's usage errors, on the current display: an unknown option or a
# second report is said on stderr with exit status 2, and no window opens; GTK's own
# options (--display=...) are the toolkit's and no error.
# Usage: usage_errors.sh TWINLODE
set -u
program=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch" XDG_CONFIG_HOME="$scratch/config"
export DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent/twinlode-test-bus"
failed=0
check() {
    expected=$1
    shift
    timeout 20 "$program" "$@" >"$scratch/out" 2>"$scratch/err"
    status=$?
    if [ "$status" -ne 2 ]; then
        echo "twinlode $*: exit status $status, not 2"; cat "$scratch/err"; failed=1
    elif ! grep -qxF "$expected" "$scratch/err"; then
        echo "twinlode $*: stderr lacks '$expected':"; cat "$scratch/err"; failed=1
    elif ! grep -qxF "Try 'twinlode --help' for more information." "$scratch/err"; then
        echo "twinlode $*: no pointer to --help"; failed=1
    elif [ -s "$scratch/out" ]; then
        echo "twinlode $*: output on stdout"; failed=1
    fi
}
check "twinlode: unknown option '--bogus'" --bogus
check "twinlode: unknown option '-x'" -x report.json
check "twinlode: only one report can be opened: 'b.json'" a.json b.json
check "twinlode: unknown option '--bogus'" --display="$DISPLAY" --bogus
check "twinlode: --new-search opens no report: 'r.json'" --new-search r.json
check "twinlode: --new-search opens no report: 'r.json'" r.json --new-search
exit $failed
