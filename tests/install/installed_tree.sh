# Installs the build tree into a scratch prefix and checks what lands there:
# the expected files and nothing else, binaries that run without the build
# tree, and a man page made from the tool's own help.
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

man=$(gzip -dc "$prefix/share/man/man1/sieveline-cli.1.gz") ||
  fail "the man page is not a gzip file"
grep -q '^\.TH SIEVELINE-CLI "1"' <<<"$man" || fail "the man page has no .TH line for sieveline-cli(1)"
grep -qwF "$version" <<<"$man" || fail "the man page does not name $version"
# help2man writes the options of --help with escaped dashes.
grep -qF '\-\-version' <<<"$man" || fail "the man page lists no --version option"
