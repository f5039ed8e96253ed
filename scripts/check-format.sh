#!/usr/bin/env bash
# Checks that the C++ files of the source tree in the folder ROOT (those scripts/source-files.sh
# lists, which it fails rather than list none of) are formatted as the tree's .clang-format says:
# prints where each one differs and fails if one does. ./test.sh runs it on its own tree.
#   scripts/check-format.sh ROOT
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: $0 ROOT" >&2
  exit 2
fi
listed=$("$(dirname "$0")/source-files.sh" "$1")
cd "$1"
mapfile -t sources <<<"$listed"
# clang-format never reads the terminal (given no file, it would format its standard input).
clang-format --dry-run --Werror "${sources[@]}" </dev/null
