#!/usr/bin/env bash
# Measures, in the real window under Xvfb, how many copies of marked secrets every process of the
# program holds before and after the lock, for each flow: the window process, each web process
# and the network process (the whole process tree: a web process that replaced another after the
# lock is scanned too, and one the lock left alive is counted with it). Flows through the bridge
# (create, add, reveal, copy) and flows typed through the page as a person does (typed-unlock: the
# master password typed into the unlock screen; typed-editor: an entry typed into the editor;
# typed-generate: a generated password, copied and put into the editor, which stands open at the
# lock; typed-import: a CSV file imported; typed-export: an export with its re-authentication).
# Every typed flow creates its vault from the page, the new master password typed. A measurement,
# not a test. Reads /proc/<pid>/maps and /proc/<pid>/mem, so it runs as root (the window process
# is not dumpable). Needs the test variant of the program (page script hooks), best an
# unsanitized build of it, since a sanitizer's quarantine keeps freed blocks:
#
#   cmake -S . -B build/scan -G Ninja -DCMAKE_BUILD_TYPE=None "-DCMAKE_CXX_FLAGS=-O2 -g" \
#     -DKELVORA_GUI_TEST_HOOKS=ON -DKELVORA_BUILD_TESTS=OFF && cmake --build build/scan --target kelvora-gui-test
#   KELVORA_SCAN_APP=build/scan/src/shell/gtk/kelvora-gui-test bench/window_memory_scan.sh
#
# Prints one table row per flow and process: "before / after" per marker kind; a count is of
# UTF-8 (Latin-1) copies plus UTF-16 copies. "web" before is the web process that showed the
# flow; after, every web process alive then (with "(old one alive)" when the one before is).
# Then, for a shell that shows a fresh page after the lock, the time from the click on the lock
# (the page's clock) to the fresh page's unlock screen drawn (its clock, two animation frames
# after the screen is in place), and the shell's own count from the lock's answer to the fresh
# view taking the old one's place.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
app=${KELVORA_SCAN_APP:-$root/build/scan/src/shell/gtk/kelvora-gui-test}
flows=${KELVORA_SCAN_FLOWS:-create unlock add reveal copy typed-unlock typed-editor typed-generate typed-import typed-export}
[ -x "$app" ] || { echo "$app is missing (see the comment at the top)" >&2; exit 1; }

. "$here/support/xvfb_session.sh"
start_work_dir kelvora-scan
start_xvfb 191 240
use_private_home
export GSETTINGS_BACKEND=memory
export WEBKIT_DISABLE_DMABUF_RENDERER=1 LIBGL_ALWAYS_SOFTWARE=1
unset WEBKIT_INSPECTOR_SERVER WEBKIT_INSPECTOR_HTTP_SERVER KELVORA_TEST_SCRIPT

mark() { rev <<<"$1"; }
master=$(mark 'elpats yrettab esroh RETSAMXQZ')
declare -A typed=(
  [master]="$master"
  [title]=$(mark 'knaB ELTITXQZ')
  [username]=$(mark 'ecila RESUXQZ')
  [password]=$(mark 'terces-1877-WPYRTNEXQZ')
  [url]=$(mark 'nigol/elpmaxe.lruxqz//:sptth')
  [notes]=$(mark 'seton dekram SETONXQZ')
  [totpSecret]=$(mark 'PXP3KPHEPD3YWSBJPTOTXQZ')
)

# count_markers PID [GENERATED]: "kind=count ..." over the readable mappings of PID.
count_markers() {
  python3 - "$1" "${2:-}" <<'PY'
import struct, sys
pid = sys.argv[1]
kinds = [("master", "ZQXMASTER"), ("password", "ZQXENTRYPW"), ("notes", "ZQXNOTES"),
         ("totp", "ZQXTOTPJBSWY"), ("title", "ZQXTITLE"), ("username", "ZQXUSER"), ("url", "zqxurl"),
         ("generated", sys.argv[2])]
counts = {k: 0 for k, _ in kinds}
patterns = [(k, m.encode(), m.encode("utf-16-le")) for k, m in kinds if m]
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
print(" ".join(f"{k}={counts[k] if m else '-'}" for k, m in kinds))
PY
}
# count_tree APP_PID [GENERATED]: one "role pid counts" line per process of the program's tree.
count_tree() {
  local pid comm role
  for pid in $(tree_pids "$1"); do
    comm=$(cat "/proc/$pid/comm" 2>/dev/null) || continue
    case $comm in
      WebKitWebProces*) role=web ;;
      WebKitNetworkPr*) role=network ;;
      *) [ "$pid" = "$1" ] && role=window || role=other ;;
    esac
    echo "$role $pid $(count_markers "$pid" "${2:-}")"
  done
}
tree_pids() { # tree_pids PID: PID and every descendant
  echo "$1"
  local child
  for child in $(ps -o pid= --ppid "$1"); do tree_pids "$child"; done
}
# sum_role LINES ROLE [PID]: the counts of ROLE's processes added up (of PID only, when given).
sum_role() {
  awk -v role="$2" -v only="${3:-}" '$1 == role && (only == "" || $2 == only) {
    found = 1
    for (i = 3; i <= NF; i++) { split($i, kv, "="); names[i] = kv[1]; if (kv[2] == "-") dash[i] = 1; else sum[i] += kv[2] }
    last = NF
  } END {
    if (!found) { print "absent"; exit }
    out = ""; for (i = 3; i <= last; i++) out = out (out == "" ? "" : " ") names[i] "=" (dash[i] ? "-" : sum[i] + 0)
    print out
  }' <<<"$1"
}

main_window=""
handled=0
generated=""
# serve_notes UNTIL [SECONDS]: acts on the page's (and the shell's) notes in their order (types
# text, answers native dialogs and the page's confirms) until UNTIL is noted; fails on "failed",
# when the program ends or after SECONDS (180).
serve_notes() {
  local deadline=$((SECONDS + ${2:-180})) line name detail
  local -a notes
  while [ "$SECONDS" -lt "$deadline" ]; do
    mapfile -t notes < <(sed -n 's/^TEST \({"note".*\)$/\1/p' "$run/out.log")
    while [ "$handled" -lt "${#notes[@]}" ]; do
      line=${notes[$handled]}
      handled=$((handled + 1))
      name=$(jq -r .note <<<"$line")
      detail=$(jq -r .detail <<<"$line")
      case $name in
        type) type_into_window "${typed[$detail]}" ;;
        dialog) answer_dialog "$detail" ;;
        confirm) accept_script_dialog ;;
        generated) generated=$(rev <<<"$detail") ;;
        failed) return 1 ;;
      esac
      [ "$name" = "$1" ] && return 0
    done
    kill -0 "$app_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
type_into_window() {
  xdotool windowfocus --sync "$main_window" 2>/dev/null
  xdotool type --delay 30 "$1" 2>/dev/null
}
answer_dialog() { # answer_dialog create|open|import|export
  local title path dialog=""
  case $1 in
    create) title='Sukurti Kelvora seifą' path=$run/v.kvl ;;
    open) title='Atidaryti Kelvora seifą' path=$run/v.kvl ;;
    import) title='Importuoti JSON arba CSV' path=$run/import.csv ;;
    export) title='Eksportuoti nešifruotą JSON' path=$run/export.json ;;
  esac
  for _ in $(seq 600); do
    dialog=$(xdotool search --onlyvisible --name "$title" 2>/dev/null | head -n 1)
    [ -n "$dialog" ] && break
    sleep 0.1
  done
  [ -n "$dialog" ] || return 1
  xdotool windowfocus --sync "$dialog" 2>/dev/null
  xdotool key --window "$dialog" ctrl+a 2>/dev/null
  xdotool type --window "$dialog" --delay 20 "$path" 2>/dev/null
  sleep 0.5
  xdotool key --window "$dialog" Return 2>/dev/null
}
accept_script_dialog() { # the page's alert or confirm: the shell's dialog titled Kelvora
  local dialog=""
  for _ in $(seq 600); do
    dialog=$(xdotool search --onlyvisible --name '^Kelvora$' 2>/dev/null | grep -vx "$main_window" | head -n 1)
    [ -n "$dialog" ] && break
    sleep 0.1
  done
  [ -n "$dialog" ] || return 1
  xdotool windowfocus --sync "$dialog" 2>/dev/null
  xdotool key Return 2>/dev/null
}
press_f9() {
  xdotool windowfocus --sync "$main_window" 2>/dev/null
  xdotool key --window "$main_window" F9 2>/dev/null
}
# The markers found with the pages' tasks settled: a short pause after each step's report.
quiet() { sleep 2; }

timings=()
echo "| flow | process | master | password | notes | totp | title | username | url | generated |"
echo "|---|---|---|---|---|---|---|---|---|---|"
for flow in $flows; do
  run="$work/$flow"
  mkdir -p "$run"
  cp "$app" "$run/kelvora"
  printf 'title,username,password,url,notes,category,totp_secret\n%s,%s,%s,%s,%s,Scan,%s\n' \
    "${typed[title]}" "${typed[username]}" "${typed[password]}" "${typed[url]}" "${typed[notes]}" \
    "${typed[totpSecret]}" >"$run/import.csv"
  cat "$root/tests/gui/scripts/common.js" "$here/window_memory_scan.js" | sed "s|__FLOW__|$flow|" >"$run/script.js"
  KELVORA_TEST_SCRIPT="$run/script.js" "$run/kelvora" >"$run/out.log" 2>"$run/err.log" &
  app_pid=$!
  pids+=("$app_pid")
  handled=0
  generated=""
  main_window=""
  for _ in $(seq 600); do
    main_window=$(xdotool search --onlyvisible --name '^Kelvora$' 2>/dev/null | head -n 1)
    [ -n "$main_window" ] && break
    sleep 0.1
  done
  if ! serve_notes before; then
    echo "| $flow | (the flow did not run: $(tail -c 300 "$run/out.log" | tr '\n|' '  ')) |"
    kill "$app_pid" 2>/dev/null
    wait "$app_pid" 2>/dev/null
    continue
  fi
  quiet
  before=$(count_tree "$app_pid" "$generated")
  old_web=$(awk '$1 == "web" {print $2; exit}' <<<"$before")
  press_f9
  # A shell that shows a fresh page after the lock says so; one that keeps the page does not.
  serve_notes fresh-page 20
  quiet
  after=$(count_tree "$app_pid" "$generated")
  old_alive=$(awk -v pid="$old_web" '$1 == "web" && $2 == pid {print " (old one alive)"}' <<<"$after")
  for role in window web network; do
    read -r -a b <<<"$(sum_role "$before" "$role" "$([ "$role" = web ] && echo "$old_web")")"
    read -r -a a <<<"$(sum_role "$after" "$role")"
    row="| $flow | $role$([ "$role" = web ] && echo "$old_alive") |"
    for i in "${!b[@]}"; do row+=" ${b[$i]#*=} / ${a[$i]#*=} |"; done
    echo "$row"
  done
  note_value() { sed -n "s/^TEST \({\"note\":\"$1\".*\)$/\1/p" "$run/out.log" | tail -n 1 | jq -r .detail; }
  clicked=$(note_value lock-click) drawn=$(note_value fresh-drawn) swapped=$(note_value fresh-page)
  if [ -n "$clicked" ] && [ -n "$drawn" ]; then
    timings+=("| $flow | $((drawn - clicked)) | $swapped |")
  fi
  # A look at what is left, for finding where a copy lives: KELVORA_SCAN_INSPECT is run with the
  # window process's id before the program is ended.
  [ -n "${KELVORA_SCAN_INSPECT:-}" ] && $KELVORA_SCAN_INSPECT "$app_pid" "$flow"
  kill "$app_pid" 2>/dev/null
  wait "$app_pid" 2>/dev/null
done
if [ "${#timings[@]}" -gt 0 ]; then
  echo
  echo "| flow | lock click to the fresh page's unlock screen drawn (ms) | lock answered to the fresh view shown (ms, the shell's count) |"
  echo "|---|---|---|"
  printf '%s\n' "${timings[@]}"
fi
