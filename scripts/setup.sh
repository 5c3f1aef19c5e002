#!/usr/bin/env bash
# Installs the Debian packages of scripts/deps.txt that are missing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mapfile -t packages < <(grep -v '^\s*#' "$here/deps.txt" | grep -v '^\s*$')
# One dpkg-query for all of them: asking package by package takes seconds
# on every start, even with nothing to install. A package dpkg has never
# heard of is not printed at all, so whatever is not listed as installed
# is missing.
declare -A installed=()
while IFS=$'\t' read -r name status; do
  [ "$status" = "install ok installed" ] && installed["${name%%:*}"]=1
done < <(dpkg-query -W -f='${binary:Package}\t${Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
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
