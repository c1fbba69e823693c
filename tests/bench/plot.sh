#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# bench/plot on a small figures file written by hand: each SVG is written,
# is well-formed, and holds the labels of what it draws and not those of
# what it leaves out; a file it cannot draw fails with its reason and leaves
# no SVG behind. Exits 77 (skipped) where gnuplot is not installed.
# Usage: plot.sh PLOT FIGURES GROWTH (GROWTH: the figures of bench/run --sizes)
source "$(dirname "$0")/../install/lib.sh"
plot=$1 fixture=$2 growth=$3

if ! command -v gnuplot >/dev/null; then
  echo "gnuplot is not installed (tools/setup installs gnuplot-nox): skipped"
  exit 77
fi
need xmllint

# texts SVG: the text of every <text> element, one a line, trimmed, with
# XML's escapes as xmllint writes them.
texts() {
  xmllint --xpath '//*[local-name()="text"]//text()' "$1" | sed 's/^ *//; s/ *$//'
}
esc() { sed 's/&/\&amp;/g; s/</\&lt;/g; s/>/\&gt;/g' <<<"$1"; }

# check_svg SVG LABEL...: SVG is well-formed SVG, and each LABEL is the
# whole text of one of its text elements.
check_svg() {
  local svg=$1 label
  shift
  [ -s "$svg" ] || fail "$(basename "$svg") was not written"
  xmllint --noout "$svg" || fail "$(basename "$svg") is not well-formed XML"
  [ "$(xmllint --xpath 'local-name(/*)' "$svg")" = svg ] || fail "$(basename "$svg") is not an SVG"
  texts "$svg" >"$scratch/texts"
  for label in "$@"; do
    grep -qxF -- "$(esc "$label")" "$scratch/texts" ||
      fail "$(basename "$svg") has no text \"$label\"; its texts: $(paste -sd'|' "$scratch/texts")"
  done
}
# lacks SVG TEXT: no text element of SVG holds TEXT.
lacks() {
  ! texts "$1" | grep -qF -- "$(esc "$2")" || fail "$(basename "$1") holds \"$2\""
}

# The help.
"$plot" --help >"$scratch/help" || fail "--help failed"
grep -q '^usage: bench/plot' "$scratch/help" || fail "--help prints no usage line"

# The whole file: both plots.
out=$scratch/out
"$plot" --out "$out" "$fixture" >"$scratch/log" 2>&1 || { cat "$scratch/log" >&2; fail "bench/plot failed"; }
# The series, the x axis's workers, and the speed-up at the most workers,
# whichever row of the file it is on (the scan's 4 comes before its 2).
check_svg "$out/scaling.svg" scan export "clean --text" ideal 1 2 4 \
  4.00x 1.60x 0.80x "--threads" "median seconds" "speed-up over --threads 1"
texts "$out/scaling.svg" | grep -q 'commit abc1234, 2026-01-02T03:04Z; 4 CPUs; medians of 3 runs' ||
  fail "scaling.svg does not say which run it draws"
texts "$out/scaling.svg" | grep -q '^1 MiB digest, 1500 sessions' ||
  fail "scaling.svg does not say the digest's size"
lacks "$out/scaling.svg" "vs wc -l"
# Every ratio row a bar with its value and target; the scaling and the
# displays' rows none.
check_svg "$out/ratios.svg" "scan vs wc -l" "clean --text vs LC_ALL=C grep -vF" \
  "export vs cat FILE > OUT" "find WORD vs rg -c bytes" \
  "1.12 (target ≤ 0.5)" "0.24 (target < 1.0)" "1.94 (target ≤ 1.0)" "0.51 (target ≤ 0.7)" \
  "target met" "target missed" target
lacks "$out/ratios.svg" "--threads 1"
lacks "$out/ratios.svg" "last session"

[ ! -e "$out/growth.svg" ] || fail "a run without --sizes gives a growth.svg"

# The growth of the time with the size: every command and peer a line (a
# peer measured beside two commands once), the sizes on the x axis, and the
# slope from 256 MiB to the largest size in each line's key; the other plots
# none.
gout=$scratch/growth
"$plot" --out "$gout" "$growth" >"$scratch/log" 2>&1 || { cat "$scratch/log" >&2; fail "bench/plot failed on growth rows"; }
check_svg "$gout/growth.svg" "scan: slope 1.00" "export: slope 1.16" "list: slope 1.00" \
  "wc -l (peer): slope 1.00" "cat FILE > OUT (peer): slope 0.90" \
  "64 MiB" "256 MiB" "1 GiB" "digest size" "median seconds"
texts "$gout/growth.svg" | grep -q 'commit abc1234, 2026-01-02T05:06Z; 4 CPUs; medians of 3 runs' ||
  fail "growth.svg does not say which run it draws"
[ "$(texts "$gout/growth.svg" | grep -c ': slope ')" = 5 ] || fail "growth.svg has not one slope a line"
[ ! -e "$gout/scaling.svg" ] && [ ! -e "$gout/ratios.svg" ] || fail "growth rows gave other plots"
# Below 256 MiB alone there is no slope to give.
awk -F'\t' 'NR == 1 || $3 < 268435456' "$growth" >"$scratch/small.tsv"
"$plot" --out "$scratch/small" "$scratch/small.tsv" >"$scratch/log" 2>&1 || { cat "$scratch/log" >&2; fail "bench/plot failed on small sizes"; }
check_svg "$scratch/small/growth.svg" scan "wc -l (peer)" "64 MiB"
[ "$(texts "$scratch/small/growth.svg" | grep -c ': slope ')" = 0 ] || fail "a slope below 256 MiB"

# A file of one kind of row gives its plot alone, and says so.
# only GROUP...: the fixture's header and its rows of those groups.
only() {
  awk -F'\t' -v keep=" $* " 'NR == 1 { for (i = 1; i <= NF; i++) if ($i == "group") g = i; print; next }
    index(keep, " " $g " ")' "$fixture"
}
while IFS='|' read -r groups written absent said; do
  dir=$scratch/only-${groups// /-}
  only $groups >"$scratch/part.tsv"
  "$plot" --out "$dir" "$scratch/part.tsv" >"$scratch/log" 2>&1 ||
    { cat "$scratch/log" >&2; fail "bench/plot failed on the $groups rows alone"; }
  [ -s "$dir/$written.svg" ] || fail "the $groups rows alone give no $written.svg"
  [ ! -e "$dir/$absent.svg" ] || fail "the $groups rows alone give a $absent.svg"
  grep -qF "has no $said rows; no $absent.svg" "$scratch/log" || fail "no word of the missing $absent.svg"
done <<'EOF'
ratio press|ratios|scaling|scaling
scaling|scaling|ratios|ratio
EOF

# What cannot be drawn: the exit status, the reason on standard error, and
# no SVG. Each case: the command that makes the file ("-": none is made),
# GNUPLOT for the run, and the arguments after --out DIR.
mkdir -p "$scratch/bin"
printf '#!/bin/sh\nexit 1\n' >"$scratch/bin/failing"
printf '#!/bin/sh\nexit 0\n' >"$scratch/bin/silent"
chmod +x "$scratch/bin/failing" "$scratch/bin/silent"
file=$scratch/case.tsv
cases=(
  # status | reason | how the file is made | GNUPLOT | arguments
  "1|cannot read|-||FILE"
  "1|: no column ratio in its header row|sed '1s/\tratio\t/\tquotient\t/' \"\$fixture\"||FILE"
  "1|no figures in it, only a header row or nothing|head -n 1 \"\$fixture\"||FILE"
  "1|no figures in it, only a header row or nothing|:||FILE"
  "1|line 3: rows of more than one run|sed '3s/abc1234/def5678/' \"\$fixture\"||FILE"
  "1|line 7: median_s is not a number: \"-\"|awk -F'\t' -v OFS='\t' 'NR == 7 { \$11 = \"-\" } 1' \"\$fixture\"||FILE"
  "1|line 6: median_s is not above zero|awk -F'\t' -v OFS='\t' 'NR == 6 { \$11 = 0 } 1' \"\$fixture\"||FILE"
  "1|line 2: target is not a number|awk -F'\t' -v OFS='\t' 'NR == 2 { \$18 = \"-\" } 1' \"\$fixture\"||FILE"
  "1|neither scaling, ratio nor growth rows: nothing to draw|only press||FILE"
  "1|line 4: rows of more than one run|sed '4s/2026-01-02T05:06Z/2026-01-03T05:06Z/' \"\$growth\"||FILE"
  "1|line 3: median_s is not above zero|awk -F'\t' -v OFS='\t' 'NR == 3 { \$11 = 0 } 1' \"\$growth\"||FILE"
  "1|/nonexistent/gnuplot is missing (tools/setup installs gnuplot-nox)|cat \"\$fixture\"|/nonexistent/gnuplot|FILE"
  "1|gnuplot failed on scaling.svg|cat \"\$fixture\"|$scratch/bin/failing|FILE"
  "1|gnuplot wrote no scaling.svg|cat \"\$fixture\"|$scratch/bin/silent|FILE"
  "2|usage: bench/plot|cat \"\$fixture\"||"
  "2|usage: bench/plot|cat \"\$fixture\"||FILE FILE"
  "2|usage: bench/plot|cat \"\$fixture\"||--size 1G FILE"
  "2|usage: bench/plot|cat \"\$fixture\"||FILE --out"
)
for c in "${cases[@]}"; do
  IFS='|' read -r status reason make gp args <<<"$c"
  rm -f "$file"
  [ "$make" = - ] || eval "$make" >"$file"
  read -ra argv <<<"${args//FILE/$file}"
  dir=$scratch/case
  rm -rf "$dir"
  got=0
  GNUPLOT=$gp "$plot" --out "$dir" "${argv[@]}" >"$scratch/log" 2>&1 || got=$?
  [ "$got" = "$status" ] || { cat "$scratch/log" >&2; fail "\"$reason\": exit status $got, not $status"; }
  grep -qF -- "$reason" "$scratch/log" || { cat "$scratch/log" >&2; fail "\"$reason\" not said"; }
  [ -z "$(find "$dir" -name '*.svg' 2>/dev/null)" ] || fail "\"$reason\": an SVG was left in $dir"
done

# A failed plot leaves the SVG an earlier run wrote.
cp "$out/scaling.svg" "$scratch/before.svg"
GNUPLOT=$scratch/bin/failing "$plot" --out "$out" "$fixture" >/dev/null 2>&1 && fail "a failing gnuplot passed"
cmp -s "$out/scaling.svg" "$scratch/before.svg" || fail "a failed plot changed scaling.svg"
echo "bench/plot: all checks passed"
