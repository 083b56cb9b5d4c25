#!/usr/bin/env bash
# Window tests: the real program in a real window under Xvfb.
#
#   KELVORA_BUILD=<debug build folder> tests/gui/run.sh
#
# The shipped program (KELVORA_BUILD/src/shell/gtk/kelvora) is tested for what needs no page
# driving: exit statuses, window size, the page drawn. Page-driven tests use kelvora-gui-test, the
# same program built with the test hooks (a page script from KELVORA_TEST_SCRIPT, reports on
# stdout, short UI timers), which the debug preset builds beside it. Each run gets a fresh copy of
# the binary in a temporary folder (its KelvoraData lands there) and a temporary HOME. Prints
# "N passed, N failed" and exits non-zero on any failure.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${KELVORA_BUILD:-$root/build/debug}

passed=0
failed=0
pids_to_stop=()
work=$(mktemp -d /tmp/kelvora-gui.XXXXXX)

pass() { passed=$((passed + 1)); echo "  ok   $1"; }
fail() {
  failed=$((failed + 1))
  echo "  FAIL $1${2:+: $2}"
  # A sanitizer report of the program under test, in full.
  if [ -n "${run_dir:-}" ] && grep -q -e 'ERROR: AddressSanitizer' -e 'ERROR: LeakSanitizer' -e 'runtime error:' "$run_dir/err.log" 2>/dev/null; then
    sed -n '/ERROR: \(Address\|Leak\)Sanitizer\|runtime error:/,$p' "$run_dir/err.log" | head -n 80
  fi
}
check() { # check NAME CONDITION-EXIT-STATUS [DETAIL]
  if [ "$2" -eq 0 ]; then pass "$1"; else fail "$1" "${3:-}"; fi
}

cleanup() {
  for pid in "${pids_to_stop[@]}"; do
    kill "$pid" 2>/dev/null
  done
  for pid in "${pids_to_stop[@]}"; do
    wait "$pid" 2>/dev/null
  done
  rm -rf "$work"
}
trap cleanup EXIT

# --- programs ---------------------------------------------------------------------------------

app="$build/src/shell/gtk/kelvora"
window_app="$build/src/shell/gtk/kelvora-window"
test_app="$build/src/shell/gtk/kelvora-gui-test"
for program in "$app" "$window_app" "$test_app"; do
  if [ ! -x "$program" ]; then
    echo "window tests: $program is missing (build the debug preset first)" >&2
    exit 1
  fi
done
cc -O1 -o "$work/close_window" "$here/close_window.c" -lX11 || exit 1
cc -O1 -o "$work/hold_clipboard" "$here/hold_clipboard.c" -lX11 || exit 1

# --- display ----------------------------------------------------------------------------------

display=""
for n in $(seq 91 140); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
    Xvfb ":$n" -screen 0 1280x900x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    pids_to_stop+=("$xvfb_pid")
    for _ in $(seq 50); do
      if DISPLAY=":$n" xdotool getmouselocation >/dev/null 2>&1; then display=":$n"; break; fi
      kill -0 "$xvfb_pid" 2>/dev/null || break
      sleep 0.1
    done
    [ -n "$display" ] && break
  fi
done
if [ -z "$display" ]; then
  echo "window tests: no X display could be started" >&2
  exit 1
fi
export DISPLAY=$display

# A desktop of its own: temporary HOME and XDG folders, no portal, no session bus, no a11y bus.
home="$work/home"
mkdir -p "$home/.config" "$home/.local/share/applications" "$home/.cache" "$home/runtime"
chmod 700 "$home/runtime"
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
  XDG_CACHE_HOME=$home/.cache XDG_RUNTIME_DIR=$home/runtime
export GTK_USE_PORTAL=0 NO_AT_BRIDGE=1 GDK_BACKEND=x11 DBUS_SESSION_BUS_ADDRESS=disabled: GSETTINGS_BACKEND=memory
export WEBKIT_DISABLE_DMABUF_RENDERER=1 LIBGL_ALWAYS_SOFTWARE=1
# The debug program runs under ASan+UBSan.
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
unset WEBKIT_INSPECTOR_SERVER WEBKIT_INSPECTOR_HTTP_SERVER KELVORA_TEST_SCRIPT

# The stand-in default browser: records the address it is given.
opened="$work/opened.txt"
browser_fonts="$work/browser-fonts.txt"
cat >"$work/browser.sh" <<EOF
#!/bin/sh
printf '%s\n' "\$@" >>"$opened"
printf '%s\n' "\${FONTCONFIG_FILE-(unset)}" >>"$browser_fonts"
EOF
chmod +x "$work/browser.sh"
cat >"$XDG_DATA_HOME/applications/kelvora-test-browser.desktop" <<EOF
[Desktop Entry]
Type=Application
Name=Test Browser
Exec=$work/browser.sh %u
MimeType=x-scheme-handler/http;x-scheme-handler/https;
NoDisplay=true
EOF
cat >"$XDG_CONFIG_HOME/mimeapps.list" <<EOF
[Default Applications]
x-scheme-handler/http=kelvora-test-browser.desktop
x-scheme-handler/https=kelvora-test-browser.desktop
EOF

# --- helpers ----------------------------------------------------------------------------------

run_dir=""
app_pid=""
# prepare BINARY NAME: a fresh folder holding a copy of the binary (its KelvoraData goes there),
# and for the shipped program the window program it starts.
prepare() {
  run_dir="$work/$2"
  mkdir -p "$run_dir"
  cp "$1" "$run_dir/kelvora"
  [ "$1" != "$app" ] || cp "$window_app" "$run_dir/kelvora-window"
}
# start [SCRIPT [PLACEHOLDER=VALUE...]]: runs the prepared copy, with a page script for the test
# variant; stdout and stderr go to out.log and err.log.
start() {
  local script=${1:-}
  [ $# -gt 0 ] && shift
  if [ -n "$script" ]; then
    cat "$here/scripts/common.js" "$here/scripts/$script" >"$run_dir/script.js"
    local pair
    for pair in "$@"; do
      sed -i "s|${pair%%=*}|${pair#*=}|g" "$run_dir/script.js"
    done
    KELVORA_TEST_SCRIPT="$run_dir/script.js" "$run_dir/kelvora" >"$run_dir/out.log" 2>"$run_dir/err.log" &
  else
    "$run_dir/kelvora" >"$run_dir/out.log" 2>"$run_dir/err.log" &
  fi
  app_pid=$!
  pids_to_stop+=("$app_pid")
}
# launch BINARY NAME [SCRIPT [PLACEHOLDER=VALUE...]]
launch() {
  prepare "$1" "$2"
  shift 2
  start "$@"
}

# The waits below end when what they wait for has happened or can no longer happen (the program
# ended), not after a guess at how fast the machine is. A wait still open after hang_seconds is a
# hang, reported as a failure.
hang_seconds=${KELVORA_GUI_HANG_SECONDS:-300}

# wait_until COMMAND...: runs COMMAND until it succeeds. Gives up (status 1) once the program has
# ended (after one last try) or after hang_seconds; poll_seconds (0.1) is the pause between tries.
wait_until() {
  local deadline=$((SECONDS + hang_seconds))
  while [ "$SECONDS" -lt "$deadline" ]; do
    "$@" && return 0
    if ! kill -0 "$app_pid" 2>/dev/null; then
      "$@"
      return
    fi
    sleep "${poll_seconds:-0.1}"
  done
  return 1
}

visible_window() { # visible_window PATTERN: prints the first visible window of that name
  local found
  found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)
  [ -n "$found" ] && echo "$found"
}
output_lines() { # output_lines PATTERN COUNT: the app's stdout has COUNT lines matching PATTERN
  [ "$(grep -c -- "$1" "$run_dir/out.log" 2>/dev/null)" -ge "$2" ]
}
clipboard_holds() { [ "$(clipboard_text)" = "$1" ]; }
program_ended() { ! kill -0 "$app_pid" 2>/dev/null; }

# find_window PATTERN: the first visible window of that name, once the program shows it.
find_window() { poll_seconds=0.2 wait_until visible_window "$1"; }

# wait_output PATTERN [COUNT]: waits until the app's stdout has COUNT (default 1) lines matching
# the pattern. COUNT is a number of lines, not a time.
wait_output() { wait_until output_lines "$1" "${2:-1}"; }

# wait_clipboard TEXT: waits until the clipboard holds TEXT (empty: until it is emptied).
wait_clipboard() { poll_seconds=0.2 wait_until clipboard_holds "$1"; }

# wait_exit: the app's exit status, or 124 when it is still running after hang_seconds (it is then
# killed).
wait_exit() {
  if wait_until program_ended; then
    wait "$app_pid"
    return $?
  fi
  kill "$app_pid" 2>/dev/null
  wait "$app_pid" 2>/dev/null
  return 124
}

close_app() { # close_app WINDOW: closes it as a window manager would; returns the exit status
  "$work/close_window" "$1"
  wait_exit
}

close_main_window() { # closes the program's main window, if it shows one, and waits for the exit
  local window
  window=$(find_window '^Kelvora$') && close_app "$window" >/dev/null
}

recent_output() { # the end of the app's stdout and stderr, for a failure's detail
  echo "$(tail -c 400 "$run_dir/out.log") $(tail -c 400 "$run_dir/err.log")"
}

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

# run_script NAME SCRIPT WHAT [PLACEHOLDER=VALUE...]: runs a page script that reports its own
# checks and ends with a "done" note; its reports become results, and a script that never got to
# its end is a failure.
run_script() {
  local name=$1 script=$2 what=$3
  shift 3
  launch "$test_app" "$name" "$script" "$@"
  local ended=0
  wait_output '"note":"done"' || ended=1
  collect_reports
  [ "$ended" -eq 0 ] || fail "$what ran to its end" "$(recent_output)"
  close_main_window
}

# save_as DIALOG PATH: types PATH into a save dialog's name field and accepts it.
save_as() {
  xdotool windowfocus --sync "$1" 2>/dev/null
  xdotool key --window "$1" ctrl+a 2>/dev/null
  xdotool type --window "$1" --delay 20 "$2" 2>/dev/null
  xdotool key --window "$1" Return 2>/dev/null
}

# create_vault_at PATH: once the page script notes "creating", answers the save dialog with PATH.
create_vault_at() {
  local dialog
  wait_output '"note":"creating"' && dialog=$(find_window 'Sukurti Kelvora seifą') && save_as "$dialog" "$1"
}

# copy_run NAME CLEAR_SECONDS: runs the clipboard script (a copy_secret of $secret) with that clear
# delay and waits for the copy.
copy_run() {
  KELVORA_TEST_UI_TIMER_SECONDS=$2 launch "$test_app" "$1" clipboard.js "__SECRET__=$secret"
  wait_output '"note":"copied"'
}

# The page script's checks: every {"name":..,"ok":..} report becomes one test result.
collect_reports() {
  local line name ok detail
  while IFS= read -r line; do
    name=$(jq -r '.name' <<<"$line")
    ok=$(jq -r '.ok' <<<"$line")
    detail=$(jq -r '.detail' <<<"$line")
    if [ "$ok" = "true" ]; then pass "$name"; else fail "$name" "$detail"; fi
  done < <(sed -n 's/^TEST \({"name".*\)$/\1/p' "$run_dir/out.log")
}

note_detail() { # note_detail NOTE: the detail of the last report with that note
  sed -n 's/^TEST \({"note".*\)$/\1/p' "$run_dir/out.log" | jq -r --arg n "$1" 'select(.note == $n) | .detail' | tail -n 1
}

clipboard_text() { xclip -o -selection clipboard -t UTF8_STRING 2>/dev/null; }

viewable_windows() { # the number of mapped top-level windows on the screen (menus included)
  local n=0 id
  for id in $(xwininfo -root -children | sed -n 's/^ *\(0x[0-9a-f]*\) .*/\1/p'); do
    xwininfo -id "$id" 2>/dev/null | grep -q 'IsViewable' && n=$((n + 1))
  done
  echo "$n"
}

page_drawn() { # a screenshot of the window's area has more than 8 colours (the count in $colours)
  import -window root "$work/screen.png" 2>/dev/null
  colours=$(convert "$work/screen.png" -crop 1000x700+0+0 -format '%k' info: 2>/dev/null || echo 0)
  [ "${colours:-0}" -gt 8 ]
}

geometry() { # geometry WINDOW -> "WIDTHxHEIGHT"
  xwininfo -id "$1" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'
}

# --- tests of the shipped program ----------------------------------------------------------

echo "-- the shipped program"

launch "$app" close-status
if window=$(find_window '^Kelvora$'); then
  pass "the main window appears, titled Kelvora"
  # The environment the window process was started with (glibc ends the tunables' text at its
  # first colon as it reads it, so only the first setting shows).
  settings=$(tr '\0' '\n' <"/proc/$app_pid/environ")
  check "the window process runs with WebKit on the system allocator and glibc's per-thread cache off" \
    "$(grep -qx 'Malloc=1' <<<"$settings" && grep -qx 'GLIBC_TUNABLES=glibc.malloc.tcache_count=0' <<<"$settings"; echo $?)" \
    "$(grep -E '^(Malloc|GLIBC_TUNABLES)=' <<<"$settings" | tr '\n' ' ')"
  name=$(cat "/proc/$app_pid/comm")
  check "... and is named kelvora-window" "$([ "$name" = kelvora-window ]; echo $?)" "$name"
  check "the web view profile is KelvoraData/WebView2 beside the executable, private" \
    "$([ -d "$run_dir/KelvoraData/WebView2" ] && [ "$(stat -c %a "$run_dir/KelvoraData/WebView2")" = 700 ]; echo $?)"

  size=$(geometry "$window")
  check "the window opens at 1000 x 700" "$([ "$size" = 1000x700 ]; echo $?)" "$size"
  xdotool windowsize "$window" 400 300
  sleep 1.5
  size=$(geometry "$window")
  w=${size%x*} h=${size#*x}
  check "the window cannot be made smaller than 900 x 600" "$([ "$w" -ge 900 ] && [ "$h" -ge 600 ]; echo $?)" "$size"
  xdotool windowsize "$window" 1000 700
  sleep 1

  # The page is drawn: a screenshot of the screen is not one flat colour (taken until it is).
  colours=0
  poll_seconds=0.5 wait_until page_drawn
  check "the page is drawn in the window (screenshot: $work/screen.png kept as build/gui-screen.png)" \
    "$([ "${colours:-0}" -gt 8 ]; echo $?)" "$colours colours"
  cp "$work/screen.png" "$build/gui-screen.png" 2>/dev/null

  close_app "$window"
  status=$?
  check "closing the window ends the program with status 0" "$([ "$status" -eq 0 ]; echo $?)" "status $status"
  check "no recently-used file is written" "$([ ! -e "$XDG_DATA_HOME/recently-used.xbel" ]; echo $?)"
else
  fail "the main window appears, titled Kelvora" "$(head -c 500 "$run_dir/err.log")"
fi

prepare "$app" blocked
: >"$run_dir/KelvoraData"
start
wait_exit
status=$?
check "KelvoraData as a regular file ends the program with status 101" "$([ "$status" -eq 101 ]; echo $?)" "status $status"
check "... and the report names the system error" \
  "$(grep -q 'Not a directory (os error 20)' "$run_dir/err.log"; echo $?)" "$(head -c 300 "$run_dir/err.log")"
check "... and no window was shown" "$([ -z "$(xdotool search --name '^Kelvora$' 2>/dev/null)" ]; echo $?)"

# The inspector variables are removed before WebKit starts: nothing listens on the port.
port=$(free_port)
prepare "$app" inspector
WEBKIT_INSPECTOR_HTTP_SERVER="127.0.0.1:$port" WEBKIT_INSPECTOR_SERVER="127.0.0.1:$port" start
if window=$(find_window '^Kelvora$'); then
  sleep 2
  listening=$(python3 -c "import socket,sys; s=socket.socket(); sys.exit(0 if s.connect_ex(('127.0.0.1',$port)) else 1)"; echo $?)
  check "with WEBKIT_INSPECTOR_*SERVER set, nothing listens on the inspector port" "$listening"
  close_app "$window" >/dev/null
else
  fail "with WEBKIT_INSPECTOR_*SERVER set, the window still appears" "$(head -c 300 "$run_dir/err.log")"
fi

# --- tests driven through the page (test variant) ---------------------------------------------

echo "-- the start-up error box"
KELVORA_TEST_STARTUP_ERROR="Bandomoji paleidimo klaida: 100% tikra" launch "$test_app" startup-error
if box=$(find_window '^Kelvora paleidimo klaida$'); then
  pass "a start-up error is shown in a box titled \"Kelvora paleidimo klaida\""
  check "... with no main window" "$([ -z "$(xdotool search --onlyvisible --name '^Kelvora$' 2>/dev/null)" ]; echo $?)"
  sleep 0.5
  check "... and the program still runs while the box stands" "$(kill -0 "$app_pid" 2>/dev/null; echo $?)"
  xdotool windowfocus --sync "$box" 2>/dev/null
  xdotool key Return 2>/dev/null
  wait_exit
  status=$?
  check "dismissing the box ends the program with status 1" "$([ "$status" -eq 1 ]; echo $?)" "status $status"
  check "... with nothing on stderr and no profile folder" \
    "$({ [ ! -s "$run_dir/err.log" ] || ! grep -qv -e 'Gtk-' -e 'dconf' -e '^$' "$run_dir/err.log"; } && [ ! -e "$run_dir/KelvoraData" ]; echo $?)" \
    "$(head -c 300 "$run_dir/err.log")"
else
  fail "a start-up error is shown in a box titled \"Kelvora paleidimo klaida\"" "$(head -c 300 "$run_dir/err.log")"
fi

echo "-- the command bridge"
run_script bridge bridge.js "the bridge script"

echo "-- links and navigation"
server_log="$work/server.log"
port=$(free_port)
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$work" >"$server_log" 2>&1 &
pids_to_stop+=("$!")
launch "$test_app" links links.js "__PORT__=$port"
if wait_output '"note":"ready"' && window=$(find_window '^Kelvora$'); then
  wait_output '"note":"after-script-navigation"'
  check "a script navigation to another address is refused" \
    "$([ "$(note_detail after-script-navigation)" = "kelvora://localhost/index.html" ]; echo $?)" "$(note_detail after-script-navigation)"
  xdotool mousemove --window "$window" 150 50 click 1
  wait_output '"note":"after-click"' 1
  check "a clicked link does not navigate" \
    "$([ "$(note_detail after-click)" = "kelvora://localhost/index.html" ]; echo $?)" "$(note_detail after-click)"
  xdotool mousemove --window "$window" 150 250 click 1
  wait_output '"note":"after-click"' 2
  xdotool mousemove --window "$window" 150 250 click 2
  wait_output '"note":"after-middle-click"'
  clicks=$(sed -n 's/^TEST \({"note":"after-\(middle-\)\{0,1\}click".*\)$/\1/p' "$run_dir/out.log" | jq -r .detail | sort -u)
  check "a target=_blank link (left and middle click) opens nothing and the page stays" \
    "$([ "$clicks" = "kelvora://localhost/index.html" ] && [ "$(xdotool search --name . 2>/dev/null | wc -l)" -ge 1 ]; echo $?)" "$clicks"
  check "no request ever reached the outside address" "$(! grep -q 'GET /' "$server_log"; echo $?)" \
    "$(grep 'GET /' "$server_log" | head -n 3)"
  check "still one program window" "$([ "$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | wc -l)" -le 1 ]; echo $?)"
  before=$(viewable_windows)
  xdotool mousemove --window "$window" 600 500 click 3
  wait_output '"note":"after-context-menu"'
  after=$(viewable_windows)
  check "a right click opens no context menu" "$([ "$after" -eq "$before" ]; echo $?)" "$before -> $after windows"
  xdotool key --window "$window" Escape 2>/dev/null
  close_app "$window" >/dev/null
else
  fail "the links page is ready" "$(recent_output)"
fi

echo "-- clipboard"
secret="Kelvora-Test-$RANDOM-secret"
# The clear's delay here is the program's own 20 s: what the copy offers is read while it stands,
# however slowly this machine runs, and only then are the page's reports collected.
if copy_run clip-clear 20; then
  copied_text=$(clipboard_text)
  targets=$(xclip -o -selection clipboard -t TARGETS 2>/dev/null)
  hint=$(xclip -o -selection clipboard -t x-kde-passwordManagerHint 2>/dev/null)
  collect_reports
  check "the copied text is on the clipboard" "$([ "$copied_text" = "$secret" ]; echo $?)" "$copied_text"
  check "the clipboard offers x-kde-passwordManagerHint" "$(grep -qx 'x-kde-passwordManagerHint' <<<"$targets"; echo $?)" "$targets"
  check "... with the value secret" "$([ "$hint" = secret ]; echo $?)" "$hint"
  wait_clipboard ""
  check "the clipboard is cleared after the delay when it still holds the copy" \
    "$([ -z "$(clipboard_text)" ]; echo $?)" "$(clipboard_text)"
else
  fail "copy_secret ran" "$(recent_output)"
fi
close_main_window

# The user copies something else before the clear's delay ends. The clear then reads the
# clipboard: once that read is answered, a click on the page (whose X event reaches the program
# after the answer) is noted only after the program has compared the answer and left it or not.
if copy_run clip-keep 20 && window=$(find_window '^Kelvora$'); then
  holder_log="$run_dir/holder.log"
  if clipboard_holds "$secret"; then
    "$work/hold_clipboard" 'something the user copied' >"$holder_log" &
    pids_to_stop+=("$!")
    if wait_until grep -q '^served UTF8_STRING' "$holder_log"; then
      xdotool mousemove --window "$window" 600 500 click 1
      wait_output '"note":"clicked"'
      check "a text the user copied since is left alone" \
        "$([ "$(clipboard_text)" = "something the user copied" ] && ! grep -q '^lost' "$holder_log"; echo $?)" \
        "$(clipboard_text) / $(tr '\n' ' ' <"$holder_log")"
    else
      fail "the clear reads the text the user copied" "$(tr '\n' ' ' <"$holder_log")"
    fi
  else
    fail "the copy is still on the clipboard when the user copies" "$(clipboard_text)"
  fi
else
  fail "copy_secret ran (second run)" "$(recent_output)"
fi
close_main_window

# 20 s again: the other program's copy must come before the clear, however slowly this runs.
if copy_run clip-same 20; then
  # Another program now owns the clipboard with exactly our text: read back, matched, emptied.
  printf '%s' "$secret" | xclip -i -selection clipboard
  wait_clipboard ""
  check "the same text re-copied by another program is still cleared" "$([ -z "$(clipboard_text)" ]; echo $?)" "$(clipboard_text)"
else
  fail "copy_secret ran (third run)" "$(recent_output)"
fi
close_main_window

echo "-- native dialogs"
launch "$test_app" unlock-dialog unlock_dialog.js
if wait_output '"note":"asking"' && dialog=$(find_window 'Atidaryti Kelvora seifą'); then
  pass "unlock_vault shows the open dialog"
  xdotool windowfocus --sync "$dialog" 2>/dev/null
  xdotool key --window "$dialog" Escape 2>/dev/null
  wait_output '"note":"first"'
  first=$(note_detail first)
  check "a cancelled dialog rejects with the bare cancellation text" \
    "$([ "$first" = '{"ok":false,"error":"Seifo failo pasirinkimas atšauktas"}' ]; echo $?)" "$first"
  printf 'not a vault' >"$work/picked.kvl"
  if dialog=$(find_window 'Atidaryti Kelvora seifą'); then
    xdotool windowfocus --sync "$dialog" 2>/dev/null
    xdotool key --window "$dialog" ctrl+l 2>/dev/null
    sleep 0.5
    xdotool type --window "$dialog" --delay 20 "$work/picked.kvl" 2>/dev/null
    sleep 0.5
    xdotool key --window "$dialog" Return 2>/dev/null
    wait_output '"note":"second"'
    second=$(note_detail second)
    check "a picked file is handed to the command (which then reads it)" \
      "$(jq -e '.ok == false and (.error | type == "string") and (.error | test("atšauktas") | not)' <<<"$second" >/dev/null; echo $?)" "$second"
  else
    fail "the second open dialog appears"
  fi
  check "the picked path is not remembered in recently-used.xbel" \
    "$(! grep -q '<bookmark' "$XDG_DATA_HOME/recently-used.xbel" 2>/dev/null; echo $?)" \
    "$(grep -o 'href="[^"]*"' "$XDG_DATA_HOME/recently-used.xbel" 2>/dev/null | head -n 3)"
else
  fail "unlock_vault shows the open dialog" "$(recent_output)"
fi
close_main_window

echo "-- opening an entry's address"
: >"$opened"
: >"$browser_fonts"
launch "$test_app" open-url open_url.js
if create_vault_at "$work/open-url.kvl"; then
  if wait_output '"note":"asking-no"' && question=$(find_window '^Open website$'); then
    pass "the question is shown in the page's language"
    xdotool windowfocus --sync "$question" 2>/dev/null
    # Keys for the questions go through XTEST to the focused dialog, as a keyboard's would: a
    # synthetic (XSendEvent) Escape also reaches the next question and closes it.
    xdotool key Escape 2>/dev/null
    wait_output '"note":"asking-yes"'
    if question=$(find_window '^Open website$'); then
      xdotool windowfocus --sync "$question" 2>/dev/null
      xdotool key alt+y 2>/dev/null
      wait_output '"note":"done"'
      # The browser is started apart from the reply: wait for it to have written the address.
      poll_seconds=0.2 wait_until test -s "$opened"
      check "answering Yes hands the normalised address to the default browser" \
        "$([ "$(cat "$opened" 2>/dev/null)" = "http://example.test/" ]; echo $?)" "$(cat "$opened" 2>/dev/null)"
      # A browser that No had started was started before this one: its address would be a line more.
      check "answering No starts no browser" "$([ "$(wc -l <"$opened")" -eq 1 ]; echo $?)" "$(cat "$opened")"
      # The font configuration the shell sets for its page stays with the page.
      check "the browser gets the font configuration the program was started with" \
        "$([ "$(cat "$browser_fonts")" = "(unset)" ]; echo $?)" "$(cat "$browser_fonts")"
    else
      fail "the second question appears" "$(xdotool search --name 'Open website' 2>/dev/null | tr '\n' ' ') $(tail -c 400 "$run_dir/out.log")"
    fi
    collect_reports
  else
    collect_reports
    fail "the open-address question appears" "$(recent_output)"
  fi
else
  fail "create_vault shows the save dialog" "$(recent_output)"
fi
close_main_window

echo "-- the web process ends unexpectedly"
secret="Kelvora-Crash-$RANDOM-secret"
launch "$test_app" crash crash.js "__SECRET__=$secret"
if create_vault_at "$work/crash.kvl"; then
  if wait_output '"note":"open"'; then
    check "the copied secret is on the clipboard before the crash" "$([ "$(clipboard_text)" = "$secret" ]; echo $?)"
    web_pid=$(ps -o pid=,comm= --ppid "$app_pid" | awk '$2 ~ /^WebKitWebProces/ {print $1}' | head -n 1)
    if [ -n "$web_pid" ]; then
      kill -KILL "$web_pid"
      if wait_output '"note":"reloaded"'; then
        pass "the page is reloaded after the web process ended"
      else
        fail "the page is reloaded after the web process ended" "$(recent_output)"
      fi
      wait_clipboard ""
      check "... and the copied secret was cleared from the clipboard" "$([ -z "$(clipboard_text)" ]; echo $?)" "$(clipboard_text)"
    else
      fail "the web process is found" "$(ps -o pid=,comm= --ppid "$app_pid")"
    fi
  fi
  collect_reports
else
  collect_reports
  fail "create_vault shows the save dialog (crash test)" "$(tail -c 300 "$run_dir/out.log")"
fi
close_main_window

echo "-- a fresh page after the lock"
live_web_processes() { ps -o pid=,stat=,comm= --ppid "$app_pid" | awk '$2 !~ /^Z/ && $3 ~ /^WebKitWebProces/ {print $1}'; }
only_web_process_is_not() { local live; live=$(live_web_processes); [ -n "$live" ] && [ "$live" != "$1" ] && [ "$(wc -l <<<"$live")" -eq 1 ]; }
launch "$test_app" fresh-page fresh_page.js
if create_vault_at "$work/fresh.kvl" && wait_output '"note":"open"'; then
  old_web=$(live_web_processes | head -n 1)
  wait_output '"note":"\(fresh\|old-page-alive\)"'
  if output_lines '"note":"fresh"' 1; then
    pass "after a lock with a vault open, the shell shows a fresh page"
    wait_until only_web_process_is_not "$old_web"
    check "... from a web process of its own, and the locked page's web process has ended" "$?" \
      "before: $old_web, now: $(live_web_processes | tr '\n' ' ')"
  else
    fail "after a lock with a vault open, the shell shows a fresh page" "$(recent_output)"
  fi
else
  fail "create_vault shows the save dialog (fresh page test)" "$(recent_output)"
fi
collect_reports
close_main_window

echo "-- glyphs"
run_script glyphs glyphs.js "the glyph script"

echo "-- the desktop's interface font"
# A desktop of its own for this run: its interface font, and the user's own font configuration.
desktop="$work/desktop-config"
mkdir -p "$desktop/gtk-3.0" "$desktop/fontconfig"
printf '[Settings]\ngtk-font-name=WenQuanYi Micro Hei 10\n' >"$desktop/gtk-3.0/settings.ini"
cat >"$desktop/fontconfig/fonts.conf" <<'EOF'
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <alias binding="same">
    <family>Kelvora Test Family</family>
    <prefer><family>Symbola</family></prefer>
  </alias>
</fontconfig>
EOF
XDG_CONFIG_HOME=$desktop run_script interface-font interface_font.js "the interface font script"

echo "-- page dialogs"
KELVORA_TEST_SCRIPT_DIALOG_SECONDS=3 launch "$test_app" script-dialog script_dialog.js
if wait_output '"note":"alerting"'; then
  if wait_output '"note":"alert-returned"'; then
    pass "an alert standing for the time limit is closed by the shell"
  else
    fail "an alert standing for the time limit is closed by the shell"
  fi
else
  fail "the alert script ran" "$(recent_output)"
fi
close_main_window

# The script dialog shown by the shell: its title and buttons, as the test variant reports them.
dialog_words() { sed -n 's/^TEST \({"dialogTitle".*\)$/\1/p' "$run_dir/out.log" | sed -n "${1}p"; }
# The visible window titled Kelvora that is not the main window $1.
dialog_window() { xdotool search --onlyvisible --name '^Kelvora$' 2>/dev/null | grep -vx "$1" | head -n 1; }
# check_and_accept N NAME BUTTONS NOTE: the Nth dialog shows BUTTONS; Return in it answers OK and
# the page then notes NOTE.
check_and_accept() {
  local words
  words=$(dialog_words "$1")
  check "$2" "$([ "$words" = "{\"dialogTitle\":\"Kelvora\",\"buttons\":$3}" ]; echo $?)" "$words"
  xdotool windowfocus --sync "$(dialog_window "$window")" 2>/dev/null
  xdotool key Return 2>/dev/null
  wait_output "\"note\":\"$4\""
}

launch "$test_app" script-dialog-words script_dialog_words.js
if window=$(find_window '^Kelvora$') && wait_output '"dialogTitle"'; then
  check "the page's own script world has no handle to the shell's language channel" \
    "$([ "$(note_detail page-world-language-handler)" = undefined ]; echo $?)" "$(note_detail page-world-language-handler)"
  words=$(dialog_words 1)
  check "a confirm is the shell's dialog titled Kelvora, its buttons in Lithuanian" \
    "$([ "$words" = '{"dialogTitle":"Kelvora","buttons":["Atšaukti","Gerai"]}' ]; echo $?)" "$words"
  dialog=$(dialog_window "$window")
  check "... shown as its own window beside the main one" "$([ -n "$dialog" ]; echo $?)"
  xdotool windowfocus --sync "$dialog" 2>/dev/null
  xdotool key Return 2>/dev/null
  wait_output '"note":"waiting-click"'
  check "... and its OK answers yes" "$([ "$(note_detail confirm-returned)" = true ]; echo $?)" "$(note_detail confirm-returned)"
  xdotool mousemove --window "$window" 500 20 click 1
  if wait_output '"dialogTitle"' 2; then
    words=$(dialog_words 2)
    check "after a switch to German, a prompt's buttons are German" \
      "$([ "$words" = '{"dialogTitle":"Kelvora","buttons":["Abbrechen","OK"]}' ]; echo $?)" "$words"
    dialog=$(dialog_window "$window")
    xdotool windowfocus --sync "$dialog" 2>/dev/null
    xdotool key ctrl+a 2>/dev/null
    xdotool type --delay 20 "Neu" 2>/dev/null
    xdotool key Return 2>/dev/null
    wait_output '"note":"prompt-returned"'
    check "... and its typed text is the prompt's answer" "$([ "$(note_detail prompt-returned)" = Neu ]; echo $?)" "$(note_detail prompt-returned)"
    # French is chosen by script alone: no key or click in the view tells the shell to look.
    if wait_output '"dialogTitle"' 3; then
      check_and_accept 3 "after a switch to French by script, with no input, a confirm's buttons are French" \
        '["Annuler","OK"]' confirm-fr-returned
      web_pid=$(ps -o pid=,comm= --ppid "$app_pid" | awk '$2 ~ /^WebKitWebProces/ {print $1}' | head -n 1)
      [ -n "$web_pid" ] && kill -KILL "$web_pid"
      if wait_output '"dialogTitle"' 4; then
        check_and_accept 4 "after the web process ended and the page reloaded, a switch to Spanish by script words a confirm in Spanish" \
          '["Cancelar","Aceptar"]' confirm-after-reload-returned
      else
        fail "after the web process ended, the reloaded page's confirm shows the shell's dialog" "$(recent_output)"
      fi
    else
      fail "a switch to French by script is followed by a confirm" "$(recent_output)"
    fi
  else
    fail "a click after the language switch shows the prompt" "$(tail -c 300 "$run_dir/out.log")"
  fi
else
  fail "a confirm shows the shell's dialog" "$(recent_output)"
fi
close_main_window

echo "-- the export question"
launch "$test_app" export-question export_question.js
if window=$(find_window '^Kelvora$') && wait_output '"dialogTitle"'; then
  check_and_accept 1 "the export question's buttons are OK and Cancel, as its text names them, on a Lithuanian page" \
    '["Cancel","OK"]' export-lt-returned
  check "... and its OK answers yes (JSON)" "$([ "$(note_detail export-lt-returned)" = true ]; echo $?)" "$(note_detail export-lt-returned)"
  wait_output '"dialogTitle"' 2
  check_and_accept 2 "... and on a Russian page" '["Cancel","OK"]' export-ru-returned
  wait_output '"dialogTitle"' 3
  check_and_accept 3 "another question on the Russian page keeps the Russian words" '["Отмена","ОК"]' other-ru-returned
else
  fail "the export question shows the shell's dialog" "$(recent_output)"
fi
close_main_window

echo "-- keyboard, large text and focus rings"
# pixel_at X Y: the screen's colour there as RRGGBB (from a fresh screenshot).
pixel_at() {
  import -window root "$work/focus.png" 2>/dev/null
  convert "$work/focus.png" -crop "1x1+$1+$2" -depth 8 -format '%[hex:p{0,0}]' info: 2>/dev/null | cut -c1-6
}
# near_primary RRGGBB: within a few levels of the dark theme's primary colour #10b981.
near_primary() {
  local r=$((16#${1:0:2})) g=$((16#${1:2:2})) b=$((16#${1:4:2}))
  [ $((r - 16)) -le 24 ] && [ $((16 - r)) -le 24 ] && [ $((g - 185)) -le 24 ] && [ $((185 - g)) -le 24 ] &&
    [ $((b - 129)) -le 24 ] && [ $((129 - b)) -le 24 ]
}
# ring_pixel NOTE OUTSIDE: the colour OUTSIDE pixels left of the noted rectangle, at its middle.
ring_pixel() {
  local rect x0 y0 y1 origin
  rect=$(note_detail "$1" | awk '{print $(NF-3), $(NF-2), $(NF-1), $NF}')
  read -r x0 y0 _ y1 <<<"$rect"
  origin=$(xwininfo -id "$window" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} END {print x, y}')
  pixel_at $((${origin% *} + x0 - $2)) $((${origin#* } + (y0 + y1) / 2))
}
for scale in 1 2; do
  GDK_DPI_SCALE=$scale launch "$test_app" "reach-$scale" window_reach.js
  if window=$(find_window '^Kelvora$') && create_vault_at "$work/reach-$scale.kvl" &&
    wait_output '"dialogTitle"'; then
    xdotool windowfocus --sync "$(dialog_window "$window")" 2>/dev/null
    xdotool key Return 2>/dev/null
    if [ "$scale" = 1 ] && wait_output '"note":"focus-search"'; then
      xdotool windowfocus --sync "$window" 2>/dev/null
      focused=$(ring_pixel focus-search 2)
      xdotool key shift 2>/dev/null
      wait_output '"note":"blurred-search"'
      blurred=$(ring_pixel blurred-search 2)
      check "a focused text field draws a primary ring outside its border" \
        "$(near_primary "$focused" && ! near_primary "$blurred"; echo $?)" "focused $focused, unfocused $blurred"
      xdotool key shift 2>/dev/null
      wait_output '"note":"focus-checkbox-ready"'
      xdotool key Tab Tab Tab shift 2>/dev/null
      wait_output '"note":"focus-checkbox"'
      ringed=$(ring_pixel focus-checkbox 3)
      check "a check box reached by Tab draws a primary ring of its own" \
        "$([ "$(note_detail focus-checkbox | cut -d' ' -f1)" = true ] && near_primary "$ringed"; echo $?)" \
        "$(note_detail focus-checkbox): $ringed"
      xdotool key shift 2>/dev/null
    fi
    wait_output '"note":"done"' || fail "the reach script ran to its end with GDK_DPI_SCALE=$scale" "$(recent_output)"
    collect_reports
    check "GDK_DPI_SCALE=$scale shows the page at $((100 * scale)) %" \
      "$(case "$scale $(note_detail text-size)" in "1 1000x700 "*|"2 500x350 "*) echo 0 ;; *) echo 1 ;; esac)" "$(note_detail text-size)"
  else
    collect_reports
    fail "the reach script creates a vault with GDK_DPI_SCALE=$scale" "$(recent_output)"
  fi
  close_main_window
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
