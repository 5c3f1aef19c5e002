#!/usr/bin/env bash
# make_sheet.sh <noise_sheet program> <output.png>: renders every noise kind
# and blend mode and lays the tiles out, labelled, on one sheet.
set -euo pipefail
program=$1
out=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$program" "$work"
args=()
while IFS=$'\t' read -r file label; do
  args+=(-label "$label" "$work/$file")
done < "$work/labels.txt"
montage "${args[@]}" -tile 8x -geometry +6+6 -pointsize 13 -background '#d8d8d8' "$out"
