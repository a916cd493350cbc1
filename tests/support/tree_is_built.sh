#!/bin/sh
# Refuses, in one line, a build tree whose programs are older than their
# sources: a test of what the tree built would otherwise pass or fail on
# binaries of some earlier state. Ninja's own dry run tells, from the same
# dependencies a build follows (headers, build files and CMake's own inputs
# included); nothing is built or written.
#   tree_is_built.sh NAME TREE
NAME=$1
TREE=$2
if [ ! -f "$TREE/build.ninja" ]; then
  echo "$NAME: $TREE is not configured: build it (tools/build.sh)"
  exit 1
fi
plan=$(ninja -C "$TREE" -n 2>&1) || {
  echo "$NAME: ninja cannot plan a build of $TREE: $(printf '%s\n' "$plan" | tail -n 1)"
  exit 1
}
steps=$(printf '%s\n' "$plan" | grep -c '^\[')
if [ "$steps" != 0 ]; then
  first=$(printf '%s\n' "$plan" | grep -m 1 '^\[' | sed 's/^\[[0-9]*\/[0-9]*\] //')
  echo "$NAME: $TREE is older than its sources ($steps build steps to run, the first: $first): build it (tools/build.sh)"
  exit 1
fi
echo "$NAME: $TREE is built from its sources as they are"
