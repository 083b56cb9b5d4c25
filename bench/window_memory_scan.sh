#!/usr/bin/env bash
# Measures, in the real window under Xvfb, how many copies of marked secrets the window process
# and its web process hold before and after the lock, for each flow (create, unlock, add entry,
# reveal, copy). A measurement, not a test: what WebKit keeps in its own strings is outside the
# program's reach. Reads /proc/<pid>/maps and /proc/<pid>/mem, so it runs as root (the window
# process is not dumpable). Needs the test variant of the program (page script hooks), best an
# unsanitized build of it, since a sanitizer's quarantine keeps freed blocks:
#
#   cmake -S . -B build/scan -G Ninja -DCMAKE_BUILD_TYPE=None "-DCMAKE_CXX_FLAGS=-O2 -g" \
#     -DKELVORA_GUI_TEST_HOOKS=ON -DKELVORA_BUILD_TESTS=OFF && cmake --build build/scan --target kelvora-gui-test
#   KELVORA_SCAN_APP=build/scan/src/shell/gtk/kelvora-gui-test bench/window_memory_scan.sh
#
# Prints one table row per flow and process: "before / after" per marker kind; a count is of
# UTF-8 (Latin-1) copies plus UTF-16 copies.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
app=${KELVORA_SCAN_APP:-$root/build/scan/src/shell/gtk/kelvora-gui-test}
flows=${KELVORA_SCAN_FLOWS:-create unlock add reveal copy}
[ -x "$app" ] || { echo "$app is missing (see the comment at the top)" >&2; exit 1; }

. "$here/support/xvfb_session.sh"
start_work_dir kelvora-scan
start_xvfb 191 240
use_private_home
export GSETTINGS_BACKEND=memory
export WEBKIT_DISABLE_DMABUF_RENDERER=1 LIBGL_ALWAYS_SOFTWARE=1
unset WEBKIT_INSPECTOR_SERVER WEBKIT_INSPECTOR_HTTP_SERVER KELVORA_TEST_SCRIPT

# count_markers PID: "kind=count ..." over the readable mappings of PID.
count_markers() {
  python3 - "$1" <<'PY'
import struct, sys
pid = sys.argv[1]
kinds = [("master", "ZQXMASTER"), ("password", "ZQXENTRYPW"), ("notes", "ZQXNOTES"),
         ("totp", "ZQXTOTPJBSWY"), ("title", "ZQXTITLE"), ("username", "ZQXUSER"), ("url", "zqxurl")]
counts = {k: 0 for k, _ in kinds}
patterns = [(k, m.encode(), m.encode("utf-16-le")) for k, m in kinds]
PAGE = 4096
# WebKit reserves tens of GiB it never touches: only pages that are present (or swapped out),
# by /proc/<pid>/pagemap, are read.
def resident_runs(pagemap, begin, end):
    run_start = None
    for base in range(begin, end, PAGE * 65536):
        top = min(end, base + PAGE * 65536)
        pagemap.seek(base // PAGE * 8)
        entries = pagemap.read((top - base) // PAGE * 8)
        flags = struct.unpack(f"{len(entries) // 8}Q", entries)
        for i, entry in enumerate(flags):
            address = base + i * PAGE
            if entry & (3 << 62):
                if run_start is None: run_start = address
            elif run_start is not None:
                yield run_start, address
                run_start = None
    if run_start is not None: yield run_start, end
with open(f"/proc/{pid}/maps") as maps, open(f"/proc/{pid}/mem", "rb", 0) as mem, \
        open(f"/proc/{pid}/pagemap", "rb", 0) as pagemap:
    for line in maps:
        fields = line.split()
        if "r" not in fields[1] or (len(fields) > 5 and fields[5] in ("[vvar]", "[vsyscall]")):
            continue
        begin, end = (int(x, 16) for x in fields[0].split("-"))
        for run_begin, run_end in resident_runs(pagemap, begin, end):
            try:
                mem.seek(run_begin)
                data = mem.read(run_end - run_begin)
            except OSError:
                continue
            for kind, narrow, wide in patterns:
                counts[kind] += data.count(narrow) + data.count(wide)
print(" ".join(f"{k}={counts[k]}" for k, _ in kinds))
PY
}

wait_note() { # wait_note LOG NOTE: until the page reports NOTE (120 s at most)
  for _ in $(seq 1200); do
    grep -q "\"note\":\"$2\"" "$1" 2>/dev/null && return 0
    grep -q '"note":"failed"' "$1" 2>/dev/null && return 1
    sleep 0.1
  done
  return 1
}
answer_dialog() { # answer_dialog TITLE PATH
  local dialog=""
  for _ in $(seq 600); do
    dialog=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)
    [ -n "$dialog" ] && break
    sleep 0.1
  done
  [ -n "$dialog" ] || return 1
  xdotool windowfocus --sync "$dialog" 2>/dev/null
  xdotool key --window "$dialog" ctrl+a 2>/dev/null
  xdotool type --window "$dialog" --delay 20 "$2" 2>/dev/null
  xdotool key --window "$dialog" Return 2>/dev/null
}
press_f9() {
  local window
  window=$(xdotool search --onlyvisible --name '^Kelvora$' 2>/dev/null | head -n 1)
  xdotool windowfocus --sync "$window" 2>/dev/null
  xdotool key --window "$window" F9 2>/dev/null
}
# The markers found with the pages' tasks settled: a short pause after each step's report.
quiet() { sleep 2; }

echo "| flow | process | master | password | notes | totp | title | username | url |"
echo "|---|---|---|---|---|---|---|---|---|"
for flow in $flows; do
  run="$work/$flow"
  mkdir -p "$run"
  cp "$app" "$run/kelvora"
  cat "$root/tests/gui/scripts/common.js" "$here/window_memory_scan.js" | sed "s|__FLOW__|$flow|" >"$run/script.js"
  KELVORA_TEST_SCRIPT="$run/script.js" "$run/kelvora" >"$run/out.log" 2>"$run/err.log" &
  app_pid=$!
  pids+=("$app_pid")
  ok=1
  wait_note "$run/out.log" dialog && answer_dialog 'Sukurti Kelvora seifą' "$run/v.kvl" || ok=0
  if [ "$ok" = 1 ] && [ "$flow" = unlock ]; then
    for _ in $(seq 600); do [ "$(grep -c '"note":"dialog"' "$run/out.log")" -ge 2 ] && break; sleep 0.1; done
    answer_dialog 'Atidaryti Kelvora seifą' "$run/v.kvl" || ok=0
  fi
  [ "$ok" = 1 ] && wait_note "$run/out.log" before || ok=0
  if [ "$ok" = 0 ]; then
    echo "| $flow | (the flow did not run: $(tail -c 300 "$run/out.log")) |"
    kill "$app_pid" 2>/dev/null
    continue
  fi
  web_pid=$(ps -o pid=,comm= --ppid "$app_pid" | awk '$2 ~ /^WebKitWebProces/ {print $1}' | head -n 1)
  quiet
  ui_before=$(count_markers "$app_pid")
  web_before=$(count_markers "$web_pid")
  press_f9
  wait_note "$run/out.log" after
  quiet
  ui_after=$(count_markers "$app_pid")
  web_after=$(count_markers "$web_pid")
  press_f9
  wait_note "$run/out.log" done
  for side in ui web; do
    before_var="${side}_before"
    after_var="${side}_after"
    read -r -a b <<<"${!before_var}"
    read -r -a a <<<"${!after_var}"
    row="| $flow | $([ "$side" = ui ] && echo window || echo web) |"
    for i in "${!b[@]}"; do row+=" ${b[$i]#*=} / ${a[$i]#*=} |"; done
    echo "$row"
  done
  kill "$app_pid" 2>/dev/null
  wait "$app_pid" 2>/dev/null
done
