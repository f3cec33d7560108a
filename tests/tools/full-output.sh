#!/bin/sh
# full-output.sh PROGRAM COMMAND...: runs COMMAND with its standard output on a full device (a
# private node of the kernel's full device, made in a temporary folder: writes to it fail with
# ENOSPC like a full disk). Passes when the command fails (status 1 to 125) saying "PROGRAM:
# standard output cannot be written" (and why, where the last write is the one that failed). Exits 77 (skipped) where device
# nodes cannot be made (not root).
set -u
program=$1
shift
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
if ! mknod "$folder/full" c 1 7 2> /dev/null; then
  echo "full-output: cannot make a device node here (needs root); skipped"
  exit 77
fi
"$@" > "$folder/full" 2> "$folder/errors"
status=$?
tail -3 "$folder/errors"
if [ "$status" -eq 0 ] || [ "$status" -gt 125 ]; then
  echo "full-output: the command exited with status $status"
  exit 1
fi
if ! grep -Eq "^$program: standard output cannot be written: (No space left on device|an earlier write failed)" "$folder/errors"; then
  echo "full-output: the failure was not reported"
  exit 1
fi
[ -c "$folder/full" ] || { echo "full-output: the device node was replaced"; exit 1; }
echo "full-output: status $status, reported"
