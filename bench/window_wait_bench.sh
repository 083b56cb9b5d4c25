#!/usr/bin/env bash
# What a person waits for in the real window, timed from outside the shipped program (no test
# hooks): under Xvfb with openbox and a D-Bus session, each row beside a reference measured in
# the same run, interleaved, medians printed with their ratio to the reference:
#   start-up:  launch to the unlock screen drawn / a bare WebKitGTK window drawing a small page
#              (bench/webkit_window_floor.c), goal <= 1.10; KeePassXC to its window drawn, shown;
#   unlock:    Return in the open dialog (a typed path) to the dialog gone, and to the main view of
#              10,000 entries drawn; the dialog's close beside a bare GTK window's own chooser
#              driven the same way (bench/gtk_chooser_floor.c), goal <= 1; the main view after the
#              dialog went away beside the key derivation alone (the vault's Argon2id costs on one
#              thread, its working memory mapped as the unlock maps it, timed by
#              bench/argon2_derivation_time.c), goal <= derivation + 150 ms;
#   health:    Return on the security health button to the dialog drawn (its backdrop drawn over
#              the whole view), and to the first change on the screen after it (a sign of work),
#              goal <= 300 ms / 100 ms;
#   search:    each key typed in the search field to the list's repaint, goal <= 50 ms; beside
#              it the same keys typed into the field of the bare WebKitGTK window, whose repaint
#              is the field alone: what a key and a frame cost the platform before any list.
# "Drawn" is read from the screen (bench/screen_paint_probe.c): the Damage extension reports every
# drawing on the display, and the probe reads the screen after each and notes when its content
# changed. A moment is "drawn" at the last change before the screen stood still; a repaint is the
# first change after the key. Keys are sent by the probe itself, so their times
# are exact.
#
#   cmake --preset release && cmake --build build/release -j6
#   KELVORA_BUILD=build/release bench/window_wait_bench.sh [RUNS]
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=${KELVORA_BUILD:-$root/build/release}
app="$build/src/shell/gtk/kelvora"
harness="$build/kelvora-harness"
runs=${1:-5}
entries=10000
password='correct horse battery staple'
for tool in keepassxc keepassxc-cli openbox dbus-launch xdotool jq; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (scripts/install-deps.sh --test)" >&2; exit 1; }
done
for program in "$app" "$harness"; do
  [ -x "$program" ] || { echo "$program is missing: build the release preset first" >&2; exit 1; }
done

. "$here/support/xvfb_session.sh"
start_work_dir kelvora-wait
start_xvfb 141 190
use_private_home
export QT_QPA_PLATFORM=xcb
unset KELVORA_TEST_SCRIPT
# A session bus and a window manager, as on a desktop; the caret does not blink, so the screen
# stands still once drawn.
eval "$(dbus-launch --sh-syntax)"
pids+=("$DBUS_SESSION_BUS_PID")
mkdir -p "$XDG_CONFIG_HOME/gtk-3.0"
printf '[Settings]\ngtk-cursor-blink=false\n' >"$XDG_CONFIG_HOME/gtk-3.0/settings.ini"
openbox >/dev/null 2>&1 &
pids+=("$!")

flags="-O2 -Wall"
cc $flags -o "$work/probe" "$here/screen_paint_probe.c" -lX11 -lXext -lXdamage -lXtst -lXfixes &&
  cc $flags -o "$work/webkit_floor" "$here/webkit_window_floor.c" $(pkg-config --cflags --libs webkit2gtk-4.1) &&
  cc $flags -o "$work/chooser_floor" "$here/gtk_chooser_floor.c" $(pkg-config --cflags --libs gtk+-3.0) &&
  cc $flags -o "$work/derivation" "$here/argon2_derivation_time.c" -largon2 ||
  { echo "the bench's helpers did not build" >&2; exit 1; }

mkfifo "$work/probe.in"
"$work/probe" <"$work/probe.in" >"$work/probe.log" &
pids+=("$!")
exec 7>"$work/probe.in"
probe() { echo "$*" >&7; }

now_ms() { echo $(($(date +%s%N) / 1000000)); }
median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
ratio() { awk "BEGIN {printf \"%.2f\", $1 / $2}"; }
# ask_probe LINE AWK [N]: sends LINE to the probe and echoes what AWK (with n set to N) prints
# of the probe's lines after it, once it prints something (about 2.5 s at most).
ask_probe() {
  local before
  before=$(wc -l <"$work/probe.log")
  probe "$1"
  for _ in $(seq 500); do
    local t
    t=$(tail -n +"$((before + 1))" "$work/probe.log" | awk -v n="${3:-}" "$2")
    [ -n "$t" ] && { echo "$t"; return 0; }
    sleep 0.005
  done
  return 1
}
# mark NAME: the probe's time of now, in ms (an integer).
mark() { ask_probe "mark $1" '$1 == "mark" && $3 == n {printf "%.0f\n", $2; exit}' "$1"; }
# key KEYSYM: sends it through the probe and echoes the time it went.
key() { ask_probe "key $1" '$1 == "sent" {print $2; exit}'; }
# settle SINCE QUIET: waits until nothing was drawn for QUIET ms (at most 30 s), then echoes
# "FIRST LAST" in ms after SINCE: the first and the last change of the screen's content after
# SINCE (a scrollbar's fade or a caret is no change); nothing when it did not change.
settle() {
  local since=$1 quiet=$2 deadline=$(($(now_ms) + 30000))
  while [ "$(now_ms)" -lt "$deadline" ]; do
    local last
    last=$(awk -v s="$since" '$1 == "damage" && $2 > s {t = $2} END {printf "%.0f\n", t}' "$work/probe.log")
    local ref=$last
    [ "$ref" -eq 0 ] && ref=${since%.*}
    if [ $(($(now_ms) - ref)) -ge "$quiet" ]; then
      awk -v s="$since" '$1 == "frame" && $2 > s {if (!f) f = $2; l = $2}
        END {if (f) printf "%.1f %.1f\n", f - s, l - s}' "$work/probe.log"
      return 0
    fi
    sleep 0.05
  done
  return 1
}
# drawn_over SINCE AREA: ms from SINCE to the first drawing of at least AREA pixels in one
# rectangle after it (a dialog and its backdrop over the whole view), at most 30 s; then the
# first change of the screen after SINCE, in ms: "DRAWN FIRST".
drawn_over() {
  for _ in $(seq 3000); do
    local t
    t=$(awk -v s="$1" -v a="$2" '$1 == "damage" && $2 > s && $5 * $6 >= a {printf "%.1f\n", $2 - s; exit}' "$work/probe.log")
    if [ -n "$t" ]; then
      sleep 0.1
      echo "$t $(awk -v s="$1" '$1 == "frame" && $2 > s {printf "%.1f\n", $2 - s; exit}' "$work/probe.log")"
      return 0
    fi
    sleep 0.01
  done
  return 1
}
# unmap_after SINCE WINDOW: ms from SINCE to the window going away (the window manager hands a
# window it lets go back to the root, so its unmap is seen there).
unmap_after() {
  for _ in $(seq 1000); do
    local t
    t=$(awk -v s="$1" -v w="$2" '$1 == "unmap" && $2 > s && $3 == w {printf "%.1f\n", $2 - s; exit}' "$work/probe.log")
    [ -n "$t" ] && { echo "$t"; return 0; }
    sleep 0.01
  done
  return 1
}
# type_keys: sends each of search_keys, waiting for the screen to stand still after each, and
# echoes on one line the ms from each key to the first change of the screen after it.
type_keys() {
  local k sent first times=()
  for k in "${search_keys[@]}"; do
    sent=$(key "$k")
    read -r first _ < <(settle "$sent" 400)
    times+=("$first")
  done
  echo "${times[*]}"
}
# click_at WINDOW X Y: a click at a point of the window's inside.
click_at() {
  xdotool mousemove --window "$1" "$2" "$3" click 1 2>/dev/null
}
# type_path DIALOG PATH: the path typed in the chooser's location field, ready for Return.
type_path() {
  xdotool windowfocus --sync "$1" 2>/dev/null
  xdotool key --window "$1" ctrl+l 2>/dev/null
  sleep 0.3
  xdotool type --window "$1" --delay 5 "$2" 2>/dev/null
  sleep 0.5
}

# --- the vault: 10,000 entries, a quarter with weak passwords and a quarter sharing 40 ----------
mkdir -p "$work/kelvora"
cp "$app" "$work/kelvora/kelvora"
cp "$build/src/shell/gtk/kelvora-window" "$work/kelvora/kelvora-window"
vault="$work/bench.kvl"
csv="$work/entries.csv"
awk -v n="$entries" 'BEGIN {
  print "title,username,password,url,notes,category"
  split("Asmeniniai Darbas Bankai", cats, " ")
  for (i = 0; i < n; i++) {
    if (i % 4 == 0) pw = "abc" (i % 100)
    else if (i % 4 == 1) pw = "Bendras-Slaptazodis-" (i % 40) "-Xq7!"
    else pw = "Xq7!vR2#pL9$wK4&" i
    printf "Paskyra svetainėje numeris %d,vartotojas.%d@pastas.example.lt,%s,https://svetaine%d.example.lt/prisijungti,%s,%s\n",
      i, i, pw, i, (i % 4 == 0 ? "Atsakymas į saugos klausimą " i : ""), cats[i % 3 + 1]
  }
}' >"$csv"
coproc HARNESS { "$harness" 2>/dev/null; }
ask_harness() { # ask_harness LINE: sends it and waits for the answer with its id
  local id
  id=$(jq -r .id <<<"$1")
  echo "$1" >&"${HARNESS[1]}"
  local answer
  while read -r answer <&"${HARNESS[0]}"; do
    [ "$(jq -r .id <<<"$answer")" = "$id" ] && { echo "$answer"; return 0; }
  done
  return 1
}
ask_harness "{\"id\":1,\"ctl\":\"dialogs\",\"answers\":[{\"path\":\"$vault\"},{\"path\":\"$csv\"}]}" >/dev/null
made=$(ask_harness "{\"id\":2,\"cmd\":\"create_vault\",\"args\":{\"password\":\"$password\",\"requireKeyfile\":false}}")
jq -e .ok <<<"$made" >/dev/null || { echo "the vault was not created: $made" >&2; exit 1; }
imported=$(ask_harness '{"id":3,"cmd":"import_file_requested","args":null}')
[ "$(jq '.ok.entries | length' <<<"$imported")" = "$entries" ] || { echo "the import failed: ${imported:0:300}" >&2; exit 1; }
report=$(ask_harness '{"id":4,"cmd":"security_health_report","args":null}')
findings=$(jq '.ok.findings | length' <<<"$report")
exec {HARNESS[1]}>&-
wait "$HARNESS_PID" 2>/dev/null
read -r memory iterations lanes < <(head -c 4096 "$vault" | tr -d '\0' | grep -ao '"memoryKib":[0-9]*,"iterations":[0-9]*,"lanes":[0-9]*' |
  sed 's/[^0-9,]//g; s/,/ /g')
[ -n "$lanes" ] || { echo "the vault's costs could not be read from its header" >&2; exit 1; }
# KeePassXC: the same entries' count does not matter for its start; its database derives a key
# costing about what the vault's does.
printf '%s\n%s\n' "$password" "$password" | keepassxc-cli db-create -q -p -t 200 "$work/bench.kdbx" >/dev/null 2>&1 ||
  { echo "keepassxc-cli could not create the reference database" >&2; exit 1; }

# The search field's place in the window's inside at its default 1000x700.
search_x=388 search_y=33
start_kelvora() {
  "$work/kelvora/kelvora" >/dev/null 2>&1 &
  kelvora_pid=$!
  pids+=("$kelvora_pid")
}
stop_pid() { kill "$1" 2>/dev/null; wait "$1" 2>/dev/null; }
window_top() { # the root y of a window's inside
  xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left Y/ {print $NF}'
}
window_left() { # the root x of a window's inside
  xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X/ {print $NF}'
}

f_start=() k_start=() x_start=() k_close=() c_close=() k_unlock=() k_after=() d_time=() d_lanes=() d_library=()
k_health=() k_sign=() k_keys=() f_keys=()
# Each key changes the list shown (the newest entries holding the text come first).
search_keys=(9 8 7 BackSpace BackSpace BackSpace 1 2 BackSpace BackSpace)
# The unlock screen stands still for the key derivation, and start-up while the web process
# starts: "drawn" is the last drawing before 1.5 s of a still screen.
quiet=1500
for run in $(seq "$runs"); do
  # The pointer rests in the screen's corner, outside every window, so that no hover effect under
  # it (a row of the list drawn beneath it) redraws after what is timed.
  xdotool mousemove 1279 899 2>/dev/null
  # The bare WebKitGTK window.
  t0=$(mark "floor$run")
  "$work/webkit_floor" >/dev/null 2>&1 &
  f_pid=$!
  pids+=("$f_pid")
  find_window '^Floor$' >/dev/null
  read -r _ last < <(settle "$t0" "$quiet") || { echo "run $run: the floor drew nothing" >&2; exit 1; }
  f_start+=("$last")
  stop_pid "$f_pid"

  # Kelvora: start, unlock, health report, search.
  t0=$(mark "kelvora$run")
  start_kelvora
  window=$(find_window '^Kelvora') || { echo "run $run: no Kelvora window" >&2; exit 1; }
  read -r _ last < <(settle "$t0" "$quiet")
  k_start+=("$last")
  top=$(window_top "$window") left=$(window_left "$window")
  xdotool windowfocus --sync "$window" 2>/dev/null
  xdotool type --window "$window" --delay 5 "$password" 2>/dev/null
  # Tab from the password field to the unlock button, then Return clicks it.
  xdotool key --window "$window" Tab Return 2>/dev/null
  dialog=$(find_window 'Atidaryti Kelvora seifą') || { echo "run $run: no open dialog" >&2; exit 1; }
  type_path "$dialog" "$vault"
  sent=$(key Return)
  k_close+=("$(unmap_after "$sent" "$dialog")")
  read -r _ last < <(settle "$sent" "$quiet")
  k_unlock+=("$last")
  k_after+=("$(awk "BEGIN {printf \"%.1f\", $last - ${k_close[-1]}}")")
  # The derivation alone moves by a third from one process to the next here: three of them a
  # run, so the reference's median is not one process's luck.
  for _ in 1 2 3; do
    read -r one per_lane library < <("$work/derivation" "$memory" "$iterations" "$lanes")
    d_time+=("$one") d_lanes+=("$per_lane") d_library+=("$library")
  done

  # The health button is reached from the search field by the keyboard (back past Lock, About
  # and Theme), whatever the sidebar's layout, and pressed with Return.
  xdotool mousemove $((left + search_x)) $((top + search_y)) click 1 2>/dev/null
  sleep 0.2
  xdotool key --delay 50 shift+Tab shift+Tab shift+Tab shift+Tab 2>/dev/null
  settle "$(mark "health$run")" 500 >/dev/null
  clicked=$(key Return)
  # The dialog's backdrop draws the whole view again; the list's scrollbars fade later.
  read -r last first < <(drawn_over "$clicked" 400000)
  k_sign+=("$first") k_health+=("$last")
  [ -n "$last" ] || { echo "run $run: the security health dialog was not drawn" >&2; exit 1; }
  key Escape >/dev/null
  settle "$(mark "closed$run")" 500 >/dev/null

  xdotool mousemove $((left + search_x)) $((top + search_y)) click 1 2>/dev/null
  settle "$(mark "search$run")" 700 >/dev/null
  read -ra keys < <(type_keys)
  k_keys+=("${keys[@]}")
  stop_pid "$kelvora_pid"

  # The same keys into the bare window's field (its page focuses it), once it stands drawn.
  "$work/webkit_floor" >/dev/null 2>&1 &
  f_pid=$!
  pids+=("$f_pid")
  t0=$(mark "floorkeys$run")
  floor_window=$(find_window '^Floor$') || { echo "run $run: no floor window" >&2; exit 1; }
  settle "$t0" "$quiet" >/dev/null
  xdotool windowfocus --sync "$floor_window" 2>/dev/null
  settle "$(mark "floorfocus$run")" 700 >/dev/null
  read -ra floor_keys < <(type_keys)
  f_keys+=("${floor_keys[@]}")
  stop_pid "$f_pid"

  # A bare GTK window's own file chooser, driven as the program's open dialog was.
  "$work/chooser_floor" >/dev/null 2>&1 &
  c_pid=$!
  pids+=("$c_pid")
  chooser=$(find_window '^Floor open$') || { echo "run $run: no floor chooser" >&2; exit 1; }
  type_path "$chooser" "$vault"
  sent=$(key Return)
  c_close+=("$(unmap_after "$sent" "$chooser")")
  stop_pid "$c_pid"

  # KeePassXC to its window drawn.
  t0=$(mark "keepassxc$run")
  keepassxc "$work/bench.kdbx" >/dev/null 2>&1 &
  x_pid=$!
  pids+=("$x_pid")
  find_window 'KeePassXC' >/dev/null || { echo "run $run: no KeePassXC window" >&2; exit 1; }
  read -r _ last < <(settle "$t0" "$quiet")
  x_start+=("$last")
  stop_pid "$x_pid"

  echo "run $run: start floor ${f_start[-1]} Kelvora ${k_start[-1]} KeePassXC ${x_start[-1]} ms;" \
    "open dialog gone ${k_close[-1]} (floor chooser ${c_close[-1]}), main view ${k_unlock[-1]}" \
    "(${k_after[-1]} after the dialog; derivation ${d_time[-1]}) ms; health sign ${k_sign[-1]} drawn ${k_health[-1]} ms;" \
    "search keys ${keys[*]} (bare window's field ${floor_keys[*]}) ms"
done

med() { printf '%s\n' "$@" | median; }
p90() { printf '%s\n' "$@" | sort -n | awk '{v[NR]=$1} END {i = int(NR * 0.9 + 0.999); print v[i < 1 ? 1 : i]}'; }
fs=$(med "${f_start[@]}") ks=$(med "${k_start[@]}") xs=$(med "${x_start[@]}")
kc=$(med "${k_close[@]}") cc=$(med "${c_close[@]}") ku=$(med "${k_unlock[@]}") ka=$(med "${k_after[@]}")
dt=$(med "${d_time[@]}") dl=$(med "${d_lanes[@]}") dm=$(med "${d_library[@]}") kh=$(med "${k_health[@]}") kg=$(med "${k_sign[@]}")
km=$(med "${k_keys[@]}") kp=$(p90 "${k_keys[@]}") fm=$(med "${f_keys[@]}") fp=$(p90 "${f_keys[@]}")
echo "medians over $runs runs, $entries entries, $findings health findings (load average $(cut -d' ' -f1 /proc/loadavg) on $(nproc) CPUs):"
echo "  start to the drawn unlock screen: Kelvora $ks ms, bare WebKitGTK window $fs ms, ratio $(ratio "$ks" "$fs") (goal <= 1.10); KeePassXC $xs ms"
echo "  open dialog, Return to gone: Kelvora $kc ms, bare GTK chooser $cc ms, ratio $(ratio "$kc" "$cc") (goal <= 1)"
echo "  unlock, Return to the drawn main view: $ku ms; after the dialog went away $ka ms, derivation $dt ms (on one thread, its memory mapped as the unlock maps it; $dl ms on a thread per lane, $dm ms on one thread in libargon2's own malloc), over it $(awk "BEGIN {printf \"%.0f\", $ka - $dt}") ms (goal <= 150)"
echo "  security health, Return on its button to the drawn dialog: $kh ms (goal <= 300), first change after it $kg ms (goal <= 100 when longer)"
echo "  search, key to repaint: median $km ms, p90 $kp ms over ${#k_keys[@]} keys (goal <= 50); the same keys into a bare WebKitGTK window's field: median $fm ms, p90 $fp ms"
# The probe's lines, for a look at a run's drawing: KELVORA_BENCH_LOG=FILE.
[ -z "${KELVORA_BENCH_LOG:-}" ] || cp "$work/probe.log" "$KELVORA_BENCH_LOG"
