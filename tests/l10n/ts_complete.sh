#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a translatable text has no finished translation: lupdate reads
# the sources into a copy of each .ts file, which marks every text that is
# new or changed since as unfinished; the copy must have none, nor may the
# file itself.
#   ts_complete.sh LUPDATE TS_FILE... -- SOURCE... [-- LUPDATE_OPTION...]
set -euo pipefail
lupdate=$1
shift
ts_files=()
while [ "$1" != "--" ]; do ts_files+=("$1"); shift; done
shift
sources=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do sources+=("$1"); shift; done
[ $# -gt 0 ] && shift
options=("$@")

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
for ts in "${ts_files[@]}"; do
  copy=$scratch/$(basename "$ts")
  cp "$ts" "$copy"
  "$lupdate" -silent "${options[@]}" "${sources[@]}" -ts "$copy" >"$scratch/log" 2>&1 || {
    cat "$scratch/log" >&2
    exit 1
  }
  for file in "$ts" "$copy"; do
    if grep -q 'type="unfinished"' "$file"; then
      echo "FAIL: $(basename "$ts"): texts without a finished translation:" >&2
      grep -B2 'type="unfinished"' "$file" | grep '<source>' | sort -u >&2
      status=1
      break
    fi
  done
  if ! grep -q '<translation>' "$copy"; then
    echo "FAIL: $(basename "$ts") has no translation at all" >&2
    status=1
  fi
done
exit $status
