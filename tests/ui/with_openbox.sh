#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command on the current X display with openbox managing its windows,
# for the tests that need a real window manager:
#   xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" tests/ui/with_openbox.sh COMMAND...
# The command's exit status is the script's.
set -euo pipefail

# Openbox's own settings as Debian ships them, whatever the user has set.
config=$(mktemp -d)
export XDG_CONFIG_HOME=$config XDG_CACHE_HOME=$config
openbox --sm-disable >"$config/openbox.log" 2>&1 &
openbox=$!
finish() {
  kill "$openbox" 2>/dev/null || true
  wait "$openbox" 2>/dev/null || true
  rm -rf "$config"
}
trap finish EXIT

# A window manager announces itself on the root window.
announced() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
for ((i = 0; i < 100; i++)); do
  announced || ! kill -0 "$openbox" 2>/dev/null && break
  sleep 0.05
done
if ! announced; then
  cat "$config/openbox.log" >&2
  echo "with_openbox: openbox did not start" >&2
  exit 1
fi

status=0
"$@" || status=$?
exit "$status"
