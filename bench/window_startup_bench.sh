#!/usr/bin/env bash
# Start-up and unlock of the real window under Xvfb, next to KeePassXC (Debian's package, the
# reference) measured in the same run, interleaved:
#   start-up: launch to the unlock screen drawn (Kelvora) / launch to the first mapped window
#             (KeePassXC); goal ratio <= 1;
#   unlock:   the open dialog's answer (Return) to the main view drawn (Kelvora) / Return in the
#             password field to the unlocked window title (KeePassXC); and, in the page, the
#             unlock reply (the moment the page starts drawing the main view; the frozen bridge
#             cannot be watched) to the main view drawn (goal <= 150 ms). The vault is empty.
# "Drawn" is two animation frames after the screen's markup is in place, read from the page's
# clock through the window tests' report channel, so this needs the program's test variant
# (KELVORA_BUILD/src/shell/gtk/kelvora-gui-test). The debug preset's runs under ASan; for figures,
# build it optimised and unsanitised:
#
#   cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O2 \
#     -DKELVORA_GUI_TEST_HOOKS=ON && cmake --build build/bench --target kelvora-gui-test
#   KELVORA_BUILD=build/bench bench/window_startup_bench.sh [RUNS]
#
# Each Kelvora start is also split at the page's own marks: launch to navigation start (process,
# window, web process), navigation start to the page's script having run (page load), and from
# there to the drawn unlock screen (the build-information call and the first drawing).
# Beside both runs the floor: a minimal GtkWindow + WebKitWebView drawing a tiny page from memory
# with the shell's rendering settings (bench/webkit_window_floor.c, built here with cc), what
# WebKitGTK alone costs on this machine. For timing on a shared machine, pin the whole run:
#   taskset -c 0,1 bench/window_startup_bench.sh [RUNS]
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=${KELVORA_BUILD:-$root/build/debug}
app="$build/src/shell/gtk/kelvora-gui-test"
runs=${1:-5}
password='correct horse battery staple'
command -v keepassxc >/dev/null || { echo "keepassxc is not installed (apt-get install keepassxc)" >&2; exit 1; }
[ -x "$app" ] || { echo "$app is missing: run tests/gui/run.sh once to build it" >&2; exit 1; }

. "$here/support/xvfb_session.sh"
start_work_dir kelvora-startup
start_xvfb 141 190
use_private_home
export QT_QPA_PLATFORM=xcb
unset KELVORA_TEST_SCRIPT

now_ms() { echo $(($(date +%s%N) / 1000000)); }
# wait_line FILE PATTERN: the first matching line's "detail", once it is there (60 s at most, by
# the clock: on a loaded machine each try takes far longer than its 10 ms sleep).
wait_line() {
  local deadline=$(($(now_ms) + 60000))
  while [ "$(now_ms)" -lt "$deadline" ]; do
    local line
    line=$(sed -n "s/^TEST \\({\"note\":\"$2\".*\\)$/\\1/p" "$1" 2>/dev/null | head -n 1)
    if [ -n "$line" ]; then jq -r .detail <<<"$line"; return 0; fi
    sleep 0.01
  done
  return 1
}
median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }

# The floor: a minimal GtkWindow + WebKitWebView with a tiny in-memory page (bench/webkit_window_floor.c),
# what WebKitGTK itself needs on this machine before the program's own work.
floor="$work/floor"
cc -O2 -o "$floor" "$here/webkit_window_floor.c" $(pkg-config --cflags --libs webkit2gtk-4.1) ||
  { echo "the floor program did not build" >&2; exit 1; }

# Kelvora: one copy of the program (its profile lands beside it) and one vault, made first.
mkdir -p "$work/kelvora"
cp "$app" "$work/kelvora/kelvora"
script="$work/kelvora/script.js"
start_kelvora() { # start_kelvora PAGE-SCRIPT-BODY
  cat "$root/tests/gui/scripts/common.js" >"$script"
  printf '%s\n' "$1" >>"$script"
  : >"$work/kelvora/out.log"
  KELVORA_TEST_SCRIPT="$script" "$work/kelvora/kelvora" >"$work/kelvora/out.log" 2>/dev/null &
  kelvora_pid=$!
  pids+=("$kelvora_pid")
}
stop_kelvora() { kill "$kelvora_pid" 2>/dev/null; wait "$kelvora_pid" 2>/dev/null; }
answer_dialog() { # answer_dialog TITLE: types the vault path and notes when Return goes
  local dialog
  dialog=$(find_window "$1") || return 1
  xdotool windowfocus --sync "$dialog" 2>/dev/null
  xdotool key --window "$dialog" ctrl+l 2>/dev/null
  sleep 0.3
  xdotool type --window "$dialog" --delay 5 "$work/bench.kvl" 2>/dev/null
  sleep 0.3
  answered=$(now_ms)
  xdotool key --window "$dialog" Return 2>/dev/null
}

start_kelvora "(async () => {
  note('creating', '');
  await invoke('create_vault', { password: '$password', requireKeyfile: false });
  note('created', '');
})();"
wait_line "$work/kelvora/out.log" creating >/dev/null
dialog=$(find_window 'Sukurti Kelvora seifą') || { echo "no save dialog" >&2; exit 1; }
xdotool windowfocus --sync "$dialog"; xdotool key --window "$dialog" ctrl+a
xdotool type --window "$dialog" --delay 5 "$work/bench.kvl"; xdotool key --window "$dialog" Return
wait_line "$work/kelvora/out.log" created >/dev/null || { echo "the vault was not created" >&2; exit 1; }
stop_kelvora

# The page script of a measured start: the drawn unlock screen, then an unlock through the open
# dialog, with the reply's arrival and the drawn main view on the page's clock.
measure_script="(async () => {
  const frames = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  while (!document.querySelector('section.auth #master')) await sleep(5);
  await frames();
  note('drawn', Date.now());
  const navigation = performance.getEntriesByType('navigation')[0];
  note('marks', JSON.stringify({ origin: performance.timeOrigin, loaded: navigation ? navigation.domContentLoadedEventEnd : 0 }));
  // The bridge is frozen; the main view's drawing starts by looking up the search field, right
  // after the unlock reply resolved.
  const lookup = Document.prototype.querySelector;
  let asked = false;
  let replyAt = 0;
  Document.prototype.querySelector = function (selector) {
    if (asked && replyAt === 0 && selector === '#search') replyAt = Date.now();
    return lookup.call(this, selector);
  };
  const shown = new Promise((resolve) => {
    const observer = new MutationObserver(() => {
      if (document.querySelector('.shell #search')) { observer.disconnect(); resolve(); }
    });
    observer.observe(document.querySelector('#app'), { childList: true });
  });
  document.querySelector('#master').value = '$password';
  asked = true;
  document.querySelector('#unlock').click();
  note('asking', '');
  await shown;
  await frames();
  note('unlocked', JSON.stringify({ replyAt, drawnAt: Date.now() }));
})();"

# KeePassXC: a database whose key derivation costs about what the vault's does.
printf '%s\n%s\n' "$password" "$password" | keepassxc-cli db-create -q -p -t 200 "$work/bench.kdbx" >/dev/null 2>&1 ||
  { echo "keepassxc-cli could not create the reference database" >&2; exit 1; }

f_start=() f_spawn=() k_start=() k_spawn=() k_load=() k_first=() k_unlock=() k_reply=() x_start=() x_unlock=()
for run in $(seq "$runs"); do
  t0=$(now_ms)
  "$floor" >"$work/floor.log" 2>/dev/null &
  f_pid=$!
  pids+=("$f_pid")
  read -r drawn navigated < <(wait_line "$work/floor.log" drawn) ||
    { echo "run $run: the floor drew nothing" >&2; exit 1; }
  f_start+=($((drawn - t0))) f_spawn+=($((${navigated%.*} - t0)))
  kill "$f_pid" 2>/dev/null; wait "$f_pid" 2>/dev/null

  t0=$(now_ms)
  start_kelvora "$measure_script"
  drawn=$(wait_line "$work/kelvora/out.log" drawn) || { echo "run $run: no unlock screen" >&2; exit 1; }
  k_start+=($((drawn - t0)))
  marks=$(wait_line "$work/kelvora/out.log" marks)
  navigated=$(jq -r '.origin | floor' <<<"$marks")
  loaded=$(jq -r '(.origin + .loaded) | floor' <<<"$marks")
  k_spawn+=($((navigated - t0))) k_load+=($((loaded - navigated))) k_first+=($((drawn - loaded)))
  wait_line "$work/kelvora/out.log" asking >/dev/null
  answer_dialog 'Atidaryti Kelvora seifą' || { echo "run $run: no open dialog" >&2; exit 1; }
  times=$(wait_line "$work/kelvora/out.log" unlocked) || { echo "run $run: not unlocked" >&2; exit 1; }
  k_unlock+=($(($(jq -r .drawnAt <<<"$times") - answered)))
  k_reply+=($(($(jq -r .drawnAt <<<"$times") - $(jq -r .replyAt <<<"$times"))))
  stop_kelvora

  t0=$(now_ms)
  keepassxc "$work/bench.kdbx" >/dev/null 2>&1 &
  x_pid=$!
  pids+=("$x_pid")
  window=$(find_window 'KeePassXC') || { echo "run $run: no KeePassXC window" >&2; exit 1; }
  x_start+=($(($(now_ms) - t0)))
  sleep 1
  xdotool windowfocus --sync "$window" 2>/dev/null
  xdotool type --window "$window" --delay 5 "$password" 2>/dev/null
  sleep 0.3
  t1=$(now_ms)
  xdotool key --window "$window" Return 2>/dev/null
  for _ in $(seq 3000); do
    name=$(xdotool getwindowname "$window" 2>/dev/null)
    [[ "$name" == *bench* && "$name" != *Locked* && "$name" != *"[Užrakinta]"* ]] && break
    sleep 0.005
  done
  x_unlock+=($(($(now_ms) - t1)))
  kill "$x_pid" 2>/dev/null; wait "$x_pid" 2>/dev/null
  echo "run $run: floor start ${f_start[-1]} ms (to navigation ${f_spawn[-1]}); Kelvora start ${k_start[-1]} ms (to navigation ${k_spawn[-1]}, page load ${k_load[-1]}, to drawn ${k_first[-1]}), unlock ${k_unlock[-1]} ms (reply to drawn ${k_reply[-1]} ms); KeePassXC start ${x_start[-1]} ms, unlock ${x_unlock[-1]} ms"
done

ks=$(printf '%s\n' "${k_start[@]}" | median) ku=$(printf '%s\n' "${k_unlock[@]}" | median)
kr=$(printf '%s\n' "${k_reply[@]}" | median) xs=$(printf '%s\n' "${x_start[@]}" | median)
xu=$(printf '%s\n' "${x_unlock[@]}" | median) fs=$(printf '%s\n' "${f_start[@]}" | median)
fn=$(printf '%s\n' "${f_spawn[@]}" | median)
kn=$(printf '%s\n' "${k_spawn[@]}" | median) kl=$(printf '%s\n' "${k_load[@]}" | median)
kf=$(printf '%s\n' "${k_first[@]}" | median)
echo "medians over $runs runs (load average $(cut -d' ' -f1 /proc/loadavg) on $(nproc) CPUs):"
echo "  start-up to drawn unlock screen: Kelvora $ks ms, KeePassXC to its window $xs ms, ratio $(awk "BEGIN {printf \"%.2f\", $ks / $xs}") (goal <= 1)"
echo "  floor (minimal WebKitGTK window) to its drawn page: $fs ms (launch to navigation $fn ms), ratio to KeePassXC $(awk "BEGIN {printf \"%.2f\", $fs / $xs}"); Kelvora / floor $(awk "BEGIN {printf \"%.2f\", $ks / $fs}")"
echo "    Kelvora's start split: launch to navigation $kn ms, page load $kl ms, script run to drawn $kf ms"
echo "  unlock, answer to drawn main view: Kelvora $ku ms, KeePassXC $xu ms, ratio $(awk "BEGIN {printf \"%.2f\", $ku / $xu}")"
echo "  Kelvora unlock reply to drawn main view: $kr ms (goal <= 150 ms)"
