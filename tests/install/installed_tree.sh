# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build tree into a scratch prefix and checks what lands there:
# the expected files and nothing else, and binaries that run without the
# build tree. The manual pages have a check of their own (man_pages.sh).
# VERSION is the product version the tool names, such as 2.4.
# Usage: installed_tree.sh CMAKE BUILD_DIR VERSION FILE...
source "$(dirname "$0")/lib.sh"
cmake=$1 build=$2 version=$3
shift 3

prefix=$scratch/prefix
install_into "$prefix" "$build" "$cmake"
(cd "$prefix" && find . -type f -o -type l) | sed 's|^\./||' |
  expect_list "installed files" "$@"

need readelf
for exe in "$prefix"/bin/*; do
  if readelf -d "$exe" | grep -E 'R(UN)?PATH' | grep -qF "$build"; then
    fail "$exe still looks for libraries in the build tree"
  fi
done

cli=$prefix/bin/sieveline-cli
out=$("$cli" --version) || fail "installed sieveline-cli --version failed"
grep -qwF "$version" <<<"$out" ||
  fail "sieveline-cli --version does not name $version: $out"
"$cli" --help >/dev/null || fail "installed sieveline-cli --help failed"


# The installed tool finds its translations beside itself: Russian on a
# Russian desktop, today's English under the C locale whatever else is set.
ru_help=$(env -u LC_ALL -u LC_MESSAGES -u LANGUAGE LANG=ru_RU.UTF-8 "$cli" --help) ||
  fail "installed sieveline-cli --help failed under LANG=ru_RU.UTF-8"
grep -q '^Использование: sieveline-cli' <<<"$ru_help" ||
  fail "installed sieveline-cli --help is not in Russian under LANG=ru_RU.UTF-8"
c_help=$(env -u LANGUAGE LC_ALL=C LANG=ru_RU.UTF-8 "$cli" --help)
grep -q '^Usage: sieveline-cli' <<<"$c_help" && ! LC_ALL=C grep -q $'[\xd0\xd1]' <<<"$c_help" ||
  fail "installed sieveline-cli --help under LC_ALL=C is not the English help"
