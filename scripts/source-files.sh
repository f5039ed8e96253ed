#!/usr/bin/env bash
# Prints the C++ files (*.cpp, *.hpp) of the source tree in the folder ROOT, under src, tests,
# tools, bench and fuzz, one a line, from ROOT: those git lists, tracked or not, less those it
# ignores (the build folders among them). scripts/check-format.sh checks their formatting.
#   scripts/source-files.sh ROOT
# A tree that is no git checkout of its own (a source archive, a copy, a checkout git refuses to
# read, such as one owned by another user) has its files listed by git from an empty repository of
# its own, so that its .gitignore files still leave out what they name, and nothing of the tree's
# own repository is read but its list of excluded files. It says so on the standard error. Fails,
# saying why, when it lists no file.
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: $0 ROOT" >&2
  exit 2
fi
cd "$1"
patterns=('src/*.[ch]pp' 'tests/*.[ch]pp' 'tools/*.[ch]pp' 'bench/*.[ch]pp' 'fuzz/*.[ch]pp')
if ! command -v git >/dev/null; then
  echo "error: git is needed to list the source files (scripts/packages.sh installs it)" >&2
  exit 1
fi

# A checkout whose top folder is ROOT (not a tree inside another checkout, where git would list
# only what that one tracks).
if top=$(git rev-parse --show-toplevel 2>/dev/null) && [ "$top" -ef . ]; then
  files=$(git ls-files -co --exclude-standard -- "${patterns[@]}")
else
  why=$(git rev-parse --show-toplevel 2>&1 | grep -m 1 '^fatal:' || true)
  [ -n "$why" ] || why="it belongs to the checkout in $top"
  echo "note: $PWD is no git checkout that git reads ($why): listing the files in it that its" \
    ".gitignore files do not exclude" >&2
  empty=$(mktemp -d)
  trap 'rm -rf "$empty"' EXIT
  git init -q --bare "$empty"
  excluded=()
  [ -f .git/info/exclude ] && [ -r .git/info/exclude ] && excluded=(--exclude-from=.git/info/exclude)
  files=$(git --git-dir="$empty" --work-tree=. ls-files -o --exclude-standard "${excluded[@]}" -- "${patterns[@]}")
fi
if [ -z "$files" ]; then
  echo "error: no C++ source files (${patterns[*]}) in $PWD" >&2
  exit 1
fi
printf '%s\n' "$files"
