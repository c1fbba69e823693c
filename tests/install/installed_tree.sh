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

