#!/bin/sh
# keeps-old-file.sh OUTPUT COMMAND...: runs COMMAND under a file size limit of 4 KB (or
# KEEPS_OLD_FILE_LIMIT_KB) with OUTPUT holding an old file. Passes when the command fails (a non-zero exit, not a signal), OUTPUT still
# holds the old bytes and no temporary file is left beside it.
set -u
output=$1
shift
folder=$(dirname "$output")
mkdir -p "$folder"
find "$folder" -name ".$(basename "$output").*" -delete
printf 'old file\n' > "$output"
(ulimit -f $((${KEEPS_OLD_FILE_LIMIT_KB:-4} * 2)); exec "$@")
status=$?
if [ "$status" -eq 0 ]; then
  echo "keeps-old-file: the command reported success"
  exit 1
fi
if [ "$status" -gt 128 ]; then
  echo "keeps-old-file: the command was killed (status $status)"
  exit 1
fi
if [ "$(cat "$output")" != "old file" ]; then
  echo "keeps-old-file: $output was replaced or damaged"
  exit 1
fi
leftovers=$(find "$folder" -name ".$(basename "$output").*")
if [ -n "$leftovers" ]; then
  echo "keeps-old-file: left behind: $leftovers"
  exit 1
fi
echo "keeps-old-file: $output kept, exit status $status"
