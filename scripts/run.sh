#!/usr/bin/env bash
# Installs what is missing, builds Velmora and starts it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
"$top/scripts/build.sh" "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_TESTS=OFF
exec "$top/build/Velmora 2.app/Contents/MacOS/velmora" "$@"
