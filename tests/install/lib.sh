# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the install checks: a scratch folder that goes away on exit, a
# way to fail with a reason, and the comparison of file lists.
set -euo pipefail

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# need TOOL: these checks run where tools/setup has run, so a missing tool is
# a fault of the machine, never a reason to pass.
need() {
  command -v "$1" >/dev/null || fail "$1 is missing (tools/setup installs it)"
}

# expect_list WHAT EXPECTED... < FOUND: the lines read are exactly EXPECTED,
# in any order.
expect_list() {
  local what=$1
  shift
  diff -u --label expected --label found \
      <(printf '%s\n' "$@" | sort) <(sort) >&2 ||
    fail "$what differ from the expected list"
}

# install_into PREFIX BUILD CMAKE: a fresh install of the build tree.
install_into() {
  "$3" --install "$2" --prefix "$1" >"$scratch/install.log" 2>&1 || {
    cat "$scratch/install.log" >&2
    fail "cmake --install failed"
  }
}
