#!/bin/sh
# SPDX-License-Identifier: MIT
# Starts the real program on the current display with a throw-away HOME, waits for
# the main window titled "Twinlode" (it follows the one-second About box), closes
# it as a window manager would, and expects a clean exit that saved the settings.
# The window's class is the one its desktop entry names, so that a desktop ties the
# two together.
# Usage: smoke_twinlode.sh TWINLODE X11_CLOSE_WINDOW DESKTOP_ENTRY
set -u
program=$1
close_window=$2
desktop_entry=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config"
export DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent/twinlode-test-bus"
mkdir -p "$HOME"

"$program" >"$scratch/out.txt" 2>&1 &
pid=$!

# Up to 20 s for the main window; the About box is titled "About Twinlode...". The
# window exists, unmapped, while the About box is up: a close sent then is lost.
shown=no
for _ in $(seq 200); do
    if xwininfo -name Twinlode 2>/dev/null | grep -q 'Map State: IsViewable'; then shown=yes; break; fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if [ "$shown" != yes ]; then
    echo "no window titled Twinlode appeared"; cat "$scratch/out.txt"; kill "$pid" 2>/dev/null; exit 1
fi

class=$(xprop -name Twinlode WM_CLASS | sed -n 's/.*", "\(.*\)"$/\1/p')
if ! grep -qx "StartupWMClass=$class" "$desktop_entry"; then
    echo "the window's class '$class' is not the StartupWMClass of $desktop_entry"; kill "$pid"; exit 1
fi

"$close_window" Twinlode || { echo "could not ask the window to close"; kill "$pid"; exit 1; }
for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
    echo "still running after its window was closed"; kill "$pid"; exit 1
fi
wait "$pid"; status=$?
[ "$status" -eq 0 ] || { echo "exit status $status"; cat "$scratch/out.txt"; exit 1; }
grep -q '^LAST_PATHIN=' "$XDG_CONFIG_HOME/Twinlode/Twinlode.conf" || { echo "settings not saved"; exit 1; }
echo "started, showed its window, closed cleanly"
