# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from the build tree into a scratch folder and
# checks its name, its fields, its dependencies as the packaging tools worked
# them out, that apt could install it, that it holds the installed files
# under /usr, that its changelog's newest entry is this version, and that
# lintian finds neither an error nor a warning in it.
# Usage: deb_package.sh CPACK BUILD_DIR VERSION FILE...
source "$(dirname "$0")/lib.sh"
cpack=$1 build=$2 version=$3
shift 3
need dpkg-deb
need dpkg-shlibdeps

"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" \
    >"$scratch/cpack.log" 2>&1 || {
  cat "$scratch/cpack.log" >&2
  fail "cpack -G DEB failed"
}
debs=("$scratch"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made ${#debs[@]} packages"
deb=${debs[0]}
want=sieveline_${version}_$(dpkg --print-architecture).deb
[ "$(basename "$deb")" = "$want" ] || fail "the package is $(basename "$deb"), not $want"

# Directories aside, the package holds what an install into /usr holds.
dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./usr/||' |
  expect_list "the package's files" "$@"

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = sieveline ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)'"
[ -n "$(field Maintainer)" ] || fail "the package names no maintainer"
[ "$(field Maintainer)" = "Sieveline developers <developers@sieveline.org>" ] ||
  fail "the maintainer is '$(field Maintainer)'"
description=$(field Description)
# The summary line, then the long text led by the program's comment.
[ "$(sed -n 1p <<<"$description")" = "Filter for text files" ] ||
  fail "the description's summary is '$(sed -n 1p <<<"$description")'"
[[ $(sed -n 2p <<<"$description") == " Cuts long text files into sessions by a start mark. "* ]] ||
  fail "the long description does not begin with the comment: $description"
# It says what the program does: the encodings, the outputs, the list.
for said in KOI8-R "Mac Cyrillic" export "cleaned copy" "lists the sessions" sieveline-cli; do
  grep -qF "$said" <<<"$description" || fail "the description does not mention $said: $description"
done

depends=$(field Depends)
libs=(libc6 libstdc++6 libqt6core6)
if printf '%s\n' "$@" | grep -qx bin/sieveline; then
  # The fonts the window's layout is measured in, too.
  libs+=(libqt6widgets6 fonts-liberation)
fi
# The package names, one a line, without their version constraints.
names=$(sed 's/ *([^)]*)//g; s/, */\n/g' <<<"$depends")
for lib in "${libs[@]}"; do
  grep -qxF "$lib" <<<"$names" || fail "Depends lacks $lib: $depends"
done

# apt resolves those dependencies here; a simulation installs nothing.
need apt-get
apt-get install --simulate "$deb" >"$scratch/apt.log" 2>&1 || {
  cat "$scratch/apt.log" >&2
  fail "apt cannot install the package"
}

# The changelog the package carries speaks of the version it is.
need dpkg-parsechangelog
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/sieveline/changelog.gz |
  gzip -dc >"$scratch/changelog" || fail "the package holds no readable changelog"
newest=$(dpkg-parsechangelog -l "$scratch/changelog" -S Version) ||
  fail "dpkg-parsechangelog cannot read the changelog"
[ "$newest" = "$version" ] ||
  fail "the changelog's newest entry is for $newest, not $version: add one to doc/changelog"

# Debian's own checker. Its notes (I:) are allowed; errors and warnings fail.
need lintian
lintian --fail-on error,warning --display-info --no-tag-display-limit "$deb" \
    >"$scratch/lintian.log" 2>&1 || {
  cat "$scratch/lintian.log" >&2
  fail "lintian rejects the package"
}
