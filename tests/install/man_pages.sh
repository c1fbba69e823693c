# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build tree into a scratch prefix and reads each installed
# manual page as man reads it: it renders without a single warning, both
# where the terminal shows Cyrillic and where it does not; its name line
# suits the whatis index; it has the sections a reader looks for; it names
# the version. The tool's page is held to the tool itself: it lists the
# options of --help, no more and no fewer, and its examples, run on the
# installed digest, print what the page says they print.
# VERSION is the product version, such as 2.4.
# Usage: man_pages.sh CMAKE BUILD_DIR VERSION PAGE...
source "$(dirname "$0")/lib.sh"
cmake=$1 build=$2 version=$3
shift 3
need man
need lexgrog

prefix=$scratch/prefix
install_into "$prefix" "$build" "$cmake"

# render PAGE LOCALE OUT: the page as man shows it on an 80-column terminal
# of LOCALE, with groff's warnings on.
render() {
  local err=$scratch/man.err
  LC_ALL=$2 MANWIDTH=80 man --warnings -l "$1" >"$3" 2>"$err" ||
    fail "man cannot render $1 under $2"
  if [ -s "$err" ]; then
    cat "$err" >&2
    fail "man warns about $(basename "$1") under $2"
  fi
}

# section NAME < TEXT: the lines under the heading NAME of a rendered page.
section() {
  awk -v name="$1" '/^[A-Z]/ { inside = ($0 == name); next } inside'
}

for name in "$@"; do
  page=$prefix/share/man/man1/$name.1.gz
  [ -f "$page" ] || fail "no manual page $name(1) installed"
  text=$scratch/$name.txt
  # C.UTF-8 draws the Cyrillic marks; C, a terminal without them, gets the
  # page's Latin stand-ins, and groff must not miss a glyph there either.
  render "$page" C "$scratch/$name.ascii"
  render "$page" C.UTF-8 "$text"

  whatis=$(lexgrog "$page") || fail "lexgrog cannot read $name(1): $whatis"
  grep -qE "^[^:]*: \"$name - .+\"$" <<<"$whatis" ||
    fail "lexgrog finds no whatis line for $name: $whatis"

  sections=(NAME SYNOPSIS DESCRIPTION OPTIONS PRESETS OUTPUTS "EXIT STATUS"
            EXAMPLES FILES "SEE ALSO")
  [ "$name" = sieveline ] && sections+=(KEYS "DRAG AND DROP")
  for s in "${sections[@]}"; do
    [ -n "$(section "$s" <"$text" | tr -d ' \n')" ] || fail "$name(1) has no section $s"
  done
  tail -n 1 "$text" | grep -qE "^Sieveline $version +[0-9]{4}-[0-9]{2}-[0-9]{2} " ||
    fail "$name(1) is not dated for Sieveline $version: $(tail -n 1 "$text")"
done

# The tool's own page from here on.
case " $* " in *" sieveline-cli "*) ;; *) exit 0 ;; esac
cli=$prefix/bin/sieveline-cli
page=$prefix/share/man/man1/sieveline-cli.1.gz

# The options the page describes are the items of its OPTIONS section in the
# page's source, where each stands on the line after a .TP.
page_options=$(gzip -dc "$page" |
  awk '/^\.SH/ { inside = ($2 == "OPTIONS"); next }
       inside && tagged { print } { tagged = inside && /^\.TP/ }' |
  sed 's/\\-/-/g' | grep -oE -- '--[a-z][a-z-]*' | sort -u)
help_options=$("$cli" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u)
diff -u --label 'sieveline-cli --help' --label 'sieveline-cli(1) OPTIONS' \
    <(echo "$help_options") <(echo "$page_options") >&2 ||
  fail "the page's options differ from those of --help"

# The examples: each "$ " line is run in a folder that holds the examples, and
# what it prints must be the lines that follow it on the page, empty lines
# and the width of blanks aside (tabs come out as spaces). The outputs go into
# a scratch folder instead of /tmp.
work=$scratch/examples out=$scratch/out
mkdir -p "$work" "$out"
cp "$prefix/share/doc/sieveline/examples/"* "$work/"
section EXAMPLES <"$scratch/sieveline-cli.txt" | sed -n 's/^              //p' >"$scratch/shown"
grep -q '^\$ ' "$scratch/shown" || fail "sieveline-cli(1) shows no example run"
ran=$scratch/ran
: >"$ran"
while IFS= read -r line; do
  [[ $line == '$ '* ]] || continue
  printf '%s\n' "$line" >>"$ran"
  command=${line#'$ '}
  (cd "$work" && PATH=$prefix/bin:$PATH LC_ALL=C.UTF-8 bash -c "${command//\/tmp/$out}") \
      >>"$ran" 2>&1 || fail "the example '$command' failed"
done <"$scratch/shown"
normal() { sed -E 's/[[:space:]]+/ /g; s/ $//; /^$/d' "$1"; }
diff -u --label 'sieveline-cli(1) EXAMPLES' --label 'what the examples print' \
    <(normal "$scratch/shown") <(normal "$ran") >&2 ||
  fail "the examples do not print what the page shows"
for f in CCat_Anek_fil.txt CCat_Anek_bak.txt; do
  [ -s "$out/$f" ] || fail "the examples wrote no $f"
done
