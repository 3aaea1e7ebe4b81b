#!/bin/sh
# SPDX-License-Identifier: MIT
# The scalable icon is the drawing the PNG icons come from: rendered at 256 px by
# librsvg, as desktops render it, it matches the art script's own 256 px rendering.
# Usage: scalable_icon.sh ICONS_DIR (the art script's --icons folder)
set -u
icons=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
rsvg-convert -w 256 -h 256 "$icons/scalable/twinlode.svg" -o "$scratch/svg.png" || exit 1
# The normalised root mean square difference; 0.005 for the same drawing, 0.04
# for the 128 px icon scaled up. compare exits 1 for images that differ at all.
difference=$(compare -metric RMSE "$icons/256/twinlode.png" "$scratch/svg.png" null: 2>&1)
[ $? -le 1 ] || { echo "compare failed: $difference"; exit 1; }
normalised=$(echo "$difference" | sed -n 's/.*(\(.*\))$/\1/p')
if ! awk -v d="$normalised" 'BEGIN { exit !(d != "" && d < 0.02) }'; then
    echo "the scalable icon differs from the 256 px one: RMSE $difference"
    exit 1
fi
