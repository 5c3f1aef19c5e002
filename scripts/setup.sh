#!/usr/bin/env bash
# Installs the Debian packages of scripts/deps.txt that are missing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mapfile -t packages < <(grep -v '^\s*#' "$here/deps.txt" | grep -v '^\s*$')
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi

# Tests check that number parsing and formatting ignore the C library's locale
# under one whose decimal separator is a comma.
# CI (VELMORA_REQUIRE_ORACLES=1) stops here when it cannot be made, rather
# than run those tests to a failure further on.
if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf8'; then
  if ! $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8; then
    if [ "${VELMORA_REQUIRE_ORACLES:-0}" != 0 ]; then
      echo "error: could not generate the locale de_DE.UTF-8 (package locales)" >&2
      exit 1
    fi
    echo "note: could not generate de_DE.UTF-8; the tests that need it are skipped"
  fi
fi
