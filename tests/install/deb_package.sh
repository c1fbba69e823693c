# Builds the Debian package from the build tree into a scratch folder and
# checks its name, its fields, its dependencies as the packaging tools worked
# them out, that apt could install it, and that it holds the installed files
# under /usr.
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
description=$(field Description)
[ "$description" = "Filter for text files
 Can cut garbage from files" ] || fail "the description is '$description'"

depends=$(field Depends)
libs=(libc6 libstdc++6 libqt6core6)
if printf '%s\n' "$@" | grep -qx bin/sieveline; then
  libs+=(libqt6widgets6)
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
