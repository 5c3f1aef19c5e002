#!/bin/sh
# project_seeds.sh <folder> <seed maker>: seeds for fuzz_ProjectReader,
# paintings saved by the controller (the seed maker) and the fixtures of the
# project reader's tests, packed with Python's struct module from the file
# layout (the older format among them).
set -eu
out=$1
maker=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
"$maker" "$out"
for kind in dravemox velmora-older older-wrong-size tool-4907 two-documents broken-layer doc-49x600; do
  /usr/bin/python3 "$here/../tests/Document/support/project_fixture.py" "$kind" "$out/$kind.vlm"
done
touch "$out/.stamp"
