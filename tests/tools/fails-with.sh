#!/bin/sh
# fails-with.sh PATTERN COMMAND...: passes when COMMAND exits with a failure status of its own (1 to
# 125: not success, not a signal) and its output (standard output and error together) matches the
# extended regular expression PATTERN.
set -u
pattern=$1
shift
output=$("$@" 2>&1)
status=$?
printf '%s\n' "$output" | tail -5
if [ "$status" -eq 0 ] || [ "$status" -gt 125 ]; then
  echo "fails-with: the command exited with status $status"
  exit 1
fi
if ! printf '%s\n' "$output" | grep -Eq -- "$pattern"; then
  echo "fails-with: no line matches: $pattern"
  exit 1
fi
echo "fails-with: status $status, as expected"
