#!/usr/bin/env bash
# own_display.sh <command> [arguments...]
# Runs a window test on an X server of its own, with configuration and cache
# folders of its own, so that window tests run side by side: none sees
# another's windows, focus, pointer, clipboard or preferences.
set -uo pipefail
folder=$(mktemp -d "${TMPDIR:-/tmp}/velmora-display-XXXXXX")
server=""
finish() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
  fi
  rm -rf "$folder"
}
trap finish EXIT
trap 'exit 143' TERM INT HUP

# The server picks a free display number itself and writes it to the pipe
# once it listens: no race between tests started at the same moment. On a
# loaded machine a server that gave its number could now and then not be
# reached at all: such a one is put away and a new one started, twice at
# most.
start_server() {
  local attempt=$1
  rm -f "$folder/number"
  mkfifo "$folder/number"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$folder/number" \
    >"$folder/server-$attempt.log" 2>&1 &
  server=$!
  number=""
  # A loaded machine may take seconds to start a server; 60 s is a failure.
  if ! read -r -t 60 number <"$folder/number" || [ -z "$number" ]; then
    echo "own_display.sh: the X server did not start:" >&2
    cat "$folder/server-$attempt.log" >&2
    return 1
  fi
  for _ in $(seq 60); do
    xdpyinfo -display ":$number" >/dev/null 2>&1 && return 0
    kill -0 "$server" 2>/dev/null || break
    sleep 0.5
  done
  echo "own_display.sh: the X server of display :$number could not be reached:" >&2
  tail -n 20 "$folder/server-$attempt.log" >&2
  return 1
}
for attempt in 1 2 3; do
  start_server $attempt && break
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  server=""
  [ $attempt = 3 ] && exit 1
done
export DISPLAY=":$number"
unset XAUTHORITY
mkdir -p "$folder/config" "$folder/cache"
export XDG_CONFIG_HOME="$folder/config"
export XDG_CACHE_HOME="$folder/cache"
status=0
"$@" || status=$?
# A failing window test says whether its X server was still there, and what
# the server said.
if [ $status != 0 ]; then
  if kill -0 "$server" 2>/dev/null; then
    echo "own_display.sh: the X server :$number still runs" >&2
  else
    wait "$server"
    echo "own_display.sh: the X server :$number ended during the test (status $?)" >&2
    server=""
  fi
  tail -n 20 "$folder/server-$attempt.log" >&2
fi
exit $status
