#!/usr/bin/env bash
# Runs a test program labelled "gtk" (its arguments follow) on a display of its own when
# scripts/gtk-tests.sh runs the tests: the display's D-Bus session, keyring and home folder with
# it. ctest runs no more tests at once than there are displays; each test takes the first display
# no other test holds (its lock, which `flock` holds for as long as the test runs, and which the
# test's own programs do not inherit). Run otherwise (listing a program's tests, or ctest on its
# own), the program runs as it is.
set -euo pipefail
if [ "${1:-}" = "--on" ]; then
  source "$2/session"
  # Each test begins with no recently used documents: none of another test's shows in its file
  # choosers (whose list of them grows with every document the tests before opened).
  rm -f "$XDG_DATA_HOME/recently-used.xbel"
  shift 2
  exec "$@"
fi
if [ -n "${KELVO_GTK_SESSIONS:-}" ]; then
  # A display held by another test makes flock end with 200 at once.
  for ((tries = 0; tries < 6000; tries++)); do
    for session in "$KELVO_GTK_SESSIONS"/*/; do
      status=0
      flock --nonblock --close --conflict-exit-code 200 "$session/taken" "$0" --on "$session" "$@" || status=$?
      [ "$status" -eq 200 ] || exit "$status"
    done
    sleep 0.1
  done
  echo "gtk-display: no display came free within 10 minutes" >&2
  exit 1
fi
exec "$@"
