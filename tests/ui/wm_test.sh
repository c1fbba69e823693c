#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The window program under a real window manager, driven by xdotool as a
# user drives it:
#   wm_test.sh SIEVELINE DIGEST
# SIEVELINE is the program, DIGEST a copy of examples/CCat_Anek.txt (three
# sessions; its name brings its marks). Needs an X display with a window
# manager (tools/test runs it through with_openbox.sh under xvfb-run);
# without one it is skipped (status 77).
#
# 1. The file dialog opened with Ctrl+O, a full path typed and Enter: after
#    the dialog closes no completion list stays on screen, and a single click
#    on "Proceed filtering !!!" scans. The close box ends the program with 0.
# 2. The file named on the command line, relative: opened with its marks;
#    the session keys move the view; F1 shows its box; Ctrl+Q ends it.
# 3. A file that does not exist: the error box, then a usable window.
# 4. Maximised by a double click on the title bar, the view fills the window
#    beside the session list (F9) and the zoom key takes; the next run
#    offers the session shown last, and F8 goes back to it; a scan of a
#    file of many gigabytes is cancelled with Esc and the window ends at
#    once.
# 5. The find bar: Ctrl+F, a text typed and Enter, F3 and Shift+F3 past
#    the ends; Esc closes it.
# 6. The find bar open while the window is maximised, and while it is
#    brought back to its size: the bar stays under the view and the list,
#    across the view's area, inside the window.
# The program reports the session its view showed last when it ends
# (SIEVELINE_REPORT_SESSION), which shows what the clicks and keys reached.
set -euo pipefail

program=$(realpath "$1")
digest=$(realpath "$2")

if [ -z "${DISPLAY:-}" ] || ! command -v xdotool >/dev/null ||
  ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
  echo "wm_test: skipped, needs an X display with a window manager, and xdotool" >&2
  exit 77
fi

work=$(mktemp -d)
app=
cleanup() {
  if [ -n "$app" ]; then kill "$app" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
mkdir "$work/sub"
cp "$digest" "$work/sub/CCat_Anek.txt"
name=$(basename "$program")  # the caption of the boxes, and the class of every window

fail() {
  echo "wm_test: $*" >&2
  if [ -s "$work/errors" ]; then sed 's/^/  sieveline: /' "$work/errors" >&2; fi
  exit 1
}

# Runs the command until it succeeds, for at most five seconds.
within() {
  local i
  for ((i = 0; i < 100; i++)); do
    if "$@"; then return 0; fi
    sleep 0.05
  done
  return 1
}

# The program's visible windows whose title matches a pattern.
windows() { xdotool search --all --onlyvisible --pid "$app" --name "$1" 2>/dev/null || true; }
shown() { [ -n "$(windows "$1")" ]; }
gone() { [ -z "$(windows "$1")" ]; }
active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
active_named() { [ "$(xdotool getactivewindow getwindowname 2>/dev/null)" = "$1" ]; }

# A popup (a completion list) is a window of the program that the window
# manager does not frame; it bears no title.
popup_shown() {
  local w
  for w in $(xdotool search --all --onlyvisible --pid "$app" --class "^$name\$" 2>/dev/null); do
    if xwininfo -id "$w" | grep -q 'Override Redirect State: yes'; then return 0; fi
  done
  return 1
}
no_popup() { ! popup_shown; }

# Starts the program in the test's folder; sets `app` and `window`.
start() {
  (cd "$work" && exec env QT_QPA_PLATFORM=xcb SIEVELINE_REPORT_SESSION=1 SIEVELINE_REPORT_TOTAL=1 \
    XDG_STATE_HOME="$work/state" \
    ${layout:+SIEVELINE_REPORT_LAYOUT=1} "$program" "$@" \
    >"$work/report" 2>"$work/errors") &
  app=$!
  within shown '^Sieveline Version 2\.4' || fail "no window"
  window=$(windows '^Sieveline Version 2\.4' | head -1)
}

# The program's window is in front, with the keyboard.
focus() {
  xdotool windowactivate "$window" 2>/dev/null || true
  within active "$window" || fail "the window does not get the focus"
}

# Waits for the program to end; checks its status and last session shown.
ends_showing() {
  within eval '! kill -0 "$app" 2>/dev/null' || fail "the program did not end"
  local status=0
  wait "$app" || status=$?
  app=
  [ "$status" -eq 0 ] || fail "exit status $status"
  local shown
  shown=$(grep -m 1 '^session ' "$work/report")
  [ "$shown" = "$1" ] || fail "the view showed '$shown', not '$1'"
}

# The total field reads $1: a scan has come that far.
total_reads() { grep -q "^total $1\$" "$work/report"; }

# "Proceed filtering !!!" until the total reads $1. The window's title is
# set while the choice of its file still runs on the command thread, and a
# click that comes while a command runs is not taken: on a loaded machine,
# under the sanitizers, the first click may come too early. Up to 30 s.
proceed_to() {
  local i
  for ((i = 0; i < 6; i++)); do
    proceed
    if within total_reads "$1"; then return 0; fi
  done
  return 1
}

# The client-area centre of "Proceed filtering !!!" (16, 160, 233 x 57).
proceed() { xdotool mousemove --window "$window" 132 188 click 1; }

# 1. The dialog, a typed path, Enter, one click, the close box.
start
focus
xdotool key ctrl+o
within shown '^Open$' || fail "Ctrl+O opened no dialog"
within active_named Open || fail "the dialog does not get the focus"
xdotool type --delay 15 "$work/sub/CCat_Anek.txt"
within popup_shown || fail "typing showed no completion list"
xdotool key Return
within shown '^Sieveline Version 2\.4 - CCat_Anek\.txt$' || fail "Enter chose no file"
within gone '^Open$' || fail "the dialog stayed"
within no_popup || fail "the completion list stayed on screen"
# The close box reaches the window while a command runs (keys wait for its
# end) and cancels it: the scan, slow under the sanitizers, is let finish,
# and the display that ends it.
proceed_to 3 || fail "no scan found the three sessions"
sleep 0.5
focus
xdotool key alt+F4
ends_showing "session 1 of 3"

# 2. A relative path on the command line, the keys, F1, Ctrl+Q.
start sub/CCat_Anek.txt
within shown '^Sieveline Version 2\.4 - CCat_Anek\.txt$' || fail "the named file was not opened"
focus
proceed_to 3 || fail "no scan found the three sessions"
focus
xdotool key alt+End alt+Left
xdotool key F1
within shown "^$name\$" || fail "F1 showed no box"
xdotool key Return
within gone "^$name\$" || fail "the F1 box stayed"
focus
xdotool key ctrl+q
ends_showing "session 2 of 3"

# 3. A missing file: the error box, and the window goes on.
start missing.txt
within shown "^$name\$" || fail "no error box for a missing file"
xdotool key Return
within gone "^$name\$" || fail "the error box stayed"
[ "$(xdotool getwindowname "$window")" = "Sieveline Version 2.4" ] || fail "a missing file was chosen"
focus
xdotool key ctrl+o
within shown '^Open$' || fail "the window is not usable after the error"
xdotool key Escape
within gone '^Open$' || fail "Esc left the dialog open"
focus
xdotool key alt+F4
ends_showing "session  of "

# 4. Maximised, the list, the zoom; back to the session; Cancel.
layout=1
start sub/CCat_Anek.txt
within shown '^Sieveline Version 2\.4 - CCat_Anek\.txt$' || fail "the named file was not opened"
focus
proceed_to 3 || fail "no scan found the three sessions"
focus
xdotool key alt+End
# The title bar lies above the client area, whose place on the screen
# xwininfo tells; openbox maximises, and brings back, on a double click there.
click_title_bar() {
  local left top
  left=$(xwininfo -id "$window" | awk '/Absolute upper-left X/ { print $4 }')
  top=$(xwininfo -id "$window" | awk '/Absolute upper-left Y/ { print $4 }')
  xdotool mousemove $((left + 200)) $((top - 8)) click --repeat 2 --delay 80 1
}
maximised() {
  eval "$(xdotool getwindowgeometry --shell "$window")"
  [ "$WIDTH" -ge 1200 ] && [ "$HEIGHT" -ge 900 ]
}
designed() {
  eval "$(xdotool getwindowgeometry --shell "$window")"
  [ "$WIDTH" -eq 911 ] && [ "$HEIGHT" -eq 640 ]
}
click_title_bar
within maximised || fail "a double click on the title bar did not maximise the window"
focus
xdotool key F9 ctrl+plus
focus
xdotool key ctrl+q
ends_showing "session 3 of 3"
read -r _ width height _ vx vy vw vh _ lx ly lw lh _ font _ < <(tail -n 1 "$work/report")
[ "$width" -ge 1200 ] && [ "$height" -ge 900 ] || fail "the window was not maximised: $(tail -n 1 "$work/report")"
# The view and the list fill the area below the controls, to the window's edges less the margins.
[ "$vx" -eq 8 ] && [ "$vy" -eq 264 ] && [ "$ly" -eq 264 ] || fail "the view moved: $(tail -n 1 "$work/report")"
[ $((lx + lw)) -eq $((width - 14)) ] && [ $((vy + vh)) -eq $((height - 23)) ] && [ "$lh" -eq "$vh" ] ||
  fail "the view does not fill the window: $(tail -n 1 "$work/report")"
[ $((vx + vw)) -lt "$lx" ] || fail "the view runs under the list: $(tail -n 1 "$work/report")"
[ "$font" -eq 12 ] || fail "Ctrl+plus did not zoom the view: font $font"

# Coming back: the scan offers session 3, F8 goes there.
start sub/CCat_Anek.txt
within shown '^Sieveline Version 2\.4 - CCat_Anek\.txt$' || fail "the named file was not opened"
focus
proceed_to 3 || fail "no scan found the three sessions"
focus
xdotool key F8
focus
xdotool key ctrl+q
ends_showing "session 3 of 3"

# Cancel: a sparse file of 64 GiB takes minutes to scan; Esc stops it.
truncate -s 64G "$work/sub/zeros.txt"
start sub/zeros.txt
within shown '^Sieveline Version 2\.4 - zeros\.txt$' || fail "the named file was not opened"
focus
xdotool mousemove --window "$window" 276 68 click 1
xdotool type x
xdotool key Return
proceed
sleep 1
xdotool key Escape
focus
xdotool key ctrl+q
ends_showing "session  of "
# The close box while the scan runs cancels it and ends the program.
start sub/zeros.txt
within shown '^Sieveline Version 2\.4 - zeros\.txt$' || fail "the named file was not opened"
focus
xdotool mousemove --window "$window" 276 68 click 1
xdotool type x
xdotool key Return
proceed
sleep 1
xdotool key alt+F4
ends_showing "session  of "

# 5. The find bar: "?" stands in sessions 1 and 2 (the third's ends at its
#    end mark); Enter shows 1, F3 2, F3 1 again, Shift+F3 2 again.
start sub/CCat_Anek.txt
within shown '^Sieveline Version 2\.4 - CCat_Anek\.txt$' || fail "the named file was not opened"
focus
proceed_to 3 || fail "no scan found the three sessions"
focus
xdotool key ctrl+f
xdotool type --delay 15 '?'
xdotool key Return F3 F3 shift+F3 Escape
focus
xdotool key ctrl+q
ends_showing "session 2 of 3"

# 6. The find bar open, the window maximised; then brought back.
for back in no yes; do
  start sub/CCat_Anek.txt
  within shown '^Sieveline Version 2\.4 - CCat_Anek\.txt$' || fail "the named file was not opened"
  focus
  proceed_to 3 || fail "no scan found the three sessions"
  focus
  xdotool key ctrl+f
  xdotool type --delay 15 '?'
  xdotool key Return
  click_title_bar
  within maximised || fail "a double click on the title bar did not maximise the window"
  if [ "$back" = yes ]; then
    click_title_bar
    within designed || fail "a double click on the title bar did not bring the window back"
  fi
  focus
  xdotool key ctrl+q
  ends_showing "session 1 of 3"
  line=$(tail -n 1 "$work/report")
  read -r _ width height _ vx vy vw vh _ <<<"$line"
  read -r bx by bw bh <<<"${line##* bar }"
  if [ "$back" = yes ]; then
    [ "$width" -eq 911 ] && [ "$height" -eq 640 ] || fail "the window was not brought back: $line"
  fi
  # Under the view and the list (shown since step 4), across the view's
  # area (the window less its margins), at its foot.
  [ "$bx" = 8 ] && [ "$by" -eq $((vy + vh)) ] && [ "$bw" -eq $((width - 22)) ] &&
    [ $((by + bh)) -eq $((height - 23)) ] ||
    fail "the find bar is not under the view: $line"
done
