#!/usr/bin/env bash
# Starts a virtual X display (Xvfb) that lasts as long as the process PID, and prints, once the
# display takes clients, the settings that reach it, for a shell to evaluate (apart, so that a
# display that did not start fails the shell's `set -e`):
#   display=$(scripts/virtual-display.sh $$)
#   eval "$display"
# ./run.sh does so and then becomes the program: the display serves the program whatever ends it
# (its window closed, SIGTERM, Ctrl+C, SIGKILL), and goes with it. A keeper process in a session
# of its own (so that Ctrl+C in the terminal reaches only the program) watches PID and, once it is
# gone, ends the display and removes its folder (made with mktemp, under TMPDIR). The display
# number is the first free one, which the server picks itself. Only clients that hold the
# display's cookie, written in that folder, may connect. The keeper keeps the standard error, where
# it tells when the display ended on its own.
set -euo pipefail

# The keeper: starts the server, which writes its display number into the folder's "ready" FIFO
# once it takes clients, and looks twice a second whether the owner and the server still run (a
# process that ended but was not yet collected by its parent counts as ended: a parent may never
# collect it). A server that ended by itself leaves its messages on the standard error. Ended
# itself, the keeper ends the server too.
if [ "${1:-}" = "--keep" ]; then
  owner=$2 folder=$3 server=""
  end_display() {
    [ -z "$server" ] || kill "$server" 2>/dev/null || true
    wait || true
    rm -rf "$folder"
  }
  trap end_display EXIT
  trap 'exit 0' TERM HUP INT
  running() {
    local stat
    { read -r stat <"/proc/$1/stat"; } 2>/dev/null || return 1
    stat=${stat##*) }
    [ "${stat%% *}" != Z ]
  }
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -auth "$folder/server-authority" \
    3>"$folder/ready" </dev/null >"$folder/server.log" 2>&1 &
  server=$!
  # The pause between looks waits on a FIFO that nothing writes to (no process started for it).
  mkfifo "$folder/pause"
  exec {pause}<>"$folder/pause"
  while running "$owner" && running "$server"; do
    read -r -t 0.5 -u "$pause" _ || true
  done
  if ! running "$server"; then
    echo "The virtual display ended:" >&2
    cat "$folder/server.log" >&2
    server=""
  fi
  exit 0
fi

if [ $# -ne 1 ]; then
  echo "usage: $0 PID" >&2
  exit 2
fi
owner=$1
folder=$(mktemp -d -t vostra-display.XXXXXX)
# The server takes every cookie of its authority file, whichever display the entry names; a client
# looks up its display's own, which is written once the number is known.
cookie=$(od -An -tx1 -N16 /dev/urandom | tr -d ' \n')
touch "$folder/server-authority" "$folder/authority"
xauth -q -f "$folder/server-authority" add :0 . "$cookie"
mkfifo "$folder/ready"
setsid -f "$0" --keep "$owner" "$folder" </dev/null >/dev/null
# The FIFO opens once the server's end of it is open; a server that ends before it is ready
# closes it with no number.
number=""
read -r -t 60 number <"$folder/ready" || true
if [ -z "$number" ]; then
  echo "error: the virtual display (Xvfb) did not start" >&2
  exit 1
fi
xauth -q -f "$folder/authority" add ":$number" . "$cookie"
printf 'export DISPLAY=%q XAUTHORITY=%q\n' ":$number" "$folder/authority"
