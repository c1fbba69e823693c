# SPDX-License-Identifier: GPL-3.0-or-later
# Sources the bash completion scripts as bash-completion would and completes
# command lines with them, the built tool answering for its options.
# Usage: completion_test.sh COMPLETION_DIR TOOL_DIR
set -euo pipefail
scripts=$(cd "$1" && pwd) tools=$(cd "$2" && pwd)

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

main=$(pkg-config --variable=datadir bash-completion 2>/dev/null)/bash-completion/bash_completion
[ -r "$main" ] || fail "bash-completion is missing (tools/setup installs it)"
set +eu  # bash-completion is not written for either
# shellcheck source=/dev/null
source "$main"
source "$scripts/sieveline-cli"
source "$scripts/sieveline"
export PATH=$tools:$PATH

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir adir bdir
touch a.txt b.log

# complete WORD...: the completions of the last word, sorted, one a line.
complete_line() {
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMP_LINE="$*"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  local spec
  spec=$(complete -p "$1") || fail "no completion for $1"
  local function=${spec#*-F }
  function=${function%% *}
  "$function" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sort
}

# expect WANTED WORD...: the completions are exactly WANTED (lines).
expect() {
  local wanted=$1
  shift
  local got
  got=$(complete_line "$@")
  [ "$got" = "$wanted" ] || fail "completing '$*': got [$got], wanted [$wanted]"
}

# has WANTED WORD...: WANTED is among the completions.
has() {
  local wanted=$1
  shift
  complete_line "$@" | grep -qxF -- "$wanted" || fail "completing '$*' does not give $wanted"
}

expect export sieveline-cli ex
expect $'bookmarks\nclean\nexport\nfind\nlist\npresets\nscan\nshow' sieveline-cli ''
expect $'--unique\n--utf8' sieveline-cli list --u
expect presets sieveline-cli pr
expect $'--help\n--version' sieveline-cli --
# Each command's own options, from its own --help.
expect $'--offset\n--out-dir\n--output\n--output-encoding' sieveline-cli export --o
expect $'--first' sieveline-cli show --fi
expect $'--text\n--threads' sieveline-cli clean --t
has --progress sieveline-cli scan -s x a.txt --p
expect '' sieveline-cli scan --fi
expect $'--no-presets' sieveline-cli presets --no
expect $'--containing\n--count' sieveline-cli find a.txt --co
expect $'--containing' sieveline-cli export --cont
expect '' sieveline-cli find --not-containing ''
# Values.
expect $'adir\nbdir' sieveline-cli export --out-dir ''
expect $'adir' sieveline-cli export -d a
expect $'bdir' sieveline-cli clean --out-dir=b
expect '' sieveline-cli export --start ''
expect '--threads' sieveline-cli clean --th
expect '' sieveline-cli scan --threads ''
expect $'text\ntsv' sieveline-cli list --format t
expect $'--follow\n--format\n--forms' sieveline-cli find --fo
expect $'--range' sieveline-cli export --ra
expect $'--repeats' sieveline-cli list --re
expect $'--unique' sieveline-cli export --un
expect '' sieveline-cli list --range ''
expect '' sieveline-cli export --sessions ''
expect '--sessions' sieveline-cli export --sess
expect $'a.txt\nadir' sieveline-cli export --presets a
expect $'b.log\nbdir' sieveline-cli presets -p b
expect $'a.txt\nadir' sieveline-cli export x.txt -o a
has -7 sieveline-cli show --offset ''
# The encoding names, exactly those the tool lists when it refuses one.
names=$(sieveline-cli scan a.txt --encoding '?' 2>&1 | sed -n 's/.*; supported: //p' | tr -d ,)
[ -n "$names" ] || fail "the tool lists no encoding names"
aliases='utf8 cp1251 cp866 koi8r koi8u maccyrillic'
# Every alias is one the tool takes.
for alias in $aliases; do
  sieveline-cli scan a.txt -s x --encoding "$alias" >/dev/null 2>&1 || fail "the tool refuses the alias $alias"
done
# shellcheck disable=SC2086
expect "$(printf '%s\n' $names $aliases | sort)" sieveline-cli scan --encoding ''
# The names and the aliases in either letter case.
koi8=$(printf '%s\n' KOI8-R KOI8-U koi8r koi8u | sort)
expect "$koi8" sieveline-cli show a.txt --encoding K
expect "$koi8" sieveline-cli show a.txt --encoding k
expect 'KOI8-R' sieveline-cli show a.txt --encoding koi8-r
expect 'x-mac-cyrillic' sieveline-cli clean --encoding=x
# --output-encoding: the same but auto.
# shellcheck disable=SC2086
expect "$(printf '%s\n' $names $aliases | grep -vx auto | sort)" sieveline-cli export --output-encoding ''
expect "$(printf '%s\n' UTF-8 utf8 | sort)" sieveline-cli clean --output-encoding=u
expect $'crlf\nlf\nsource' sieveline-cli export --line-ends ''
expect 'lf' sieveline-cli clean --line-ends l
# Files.
expect $'a.txt\nadir' sieveline-cli export a
expect $'b.log\nbdir' sieveline-cli scan -s x a.txt b
touch ./-x.txt
expect $'-x.txt' sieveline-cli scan -- -x
expect $'a.txt\nadir' sieveline a
echo "completion: ok"
