#!/usr/bin/env bash
# Starts Vostra Studio, the program at PROGRAM (a path), in place of this shell, so that its
# process id is this shell's, and prints that id once the program takes SIGTERM as it does from
# then on until it ends: SIGTERM sent to that id from the moment the line shows ends the program
# cleanly. (While the system still loads the program, before its first line runs, SIGTERM would end
# it at once, without its closing trace records.) No line comes when the program ends before.
# ./run.sh starts the program with it.
#   scripts/start-program.sh PROGRAM [ARGUMENT...]
set -euo pipefail
if [ $# -lt 1 ]; then
  echo "usage: $0 PROGRAM [ARGUMENT...]" >&2
  exit 2
fi
pid=$$
program=$1

# Whether the process catches SIGTERM: bit 14 (SIGTERM less one) of its SigCgt, a hexadecimal mask.
catches_sigterm() {
  local key value
  while read -r key value; do
    if [ "$key" = "SigCgt:" ]; then
      (((0x$value >> 14) & 1))
      return
    fi
  done <"/proc/$pid/status"
  return 1
}

# The watch runs in a process this shell does not wait for and that is no child of the program
# (which this shell becomes), and gives up once the process is gone.
(
  (
    while [ -e "/proc/$pid" ]; do
      if [ "/proc/$pid/exe" -ef "$program" ] && catches_sigterm 2>/dev/null; then
        echo "Vostra Studio runs as process $pid. End it by closing its window, with Ctrl+C, or with: kill -TERM $pid"
        exit 0
      fi
      sleep 0.005
    done
  ) &
)
exec "$@"
