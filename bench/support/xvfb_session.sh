# Sourced by the window benchmarks: a private X display and a throw-away home for one run.

# Makes the run's temporary folder `work` (named after PREFIX) and the `pids` array; on exit the
# processes in `pids` are stopped and the folder goes.
start_work_dir() {
  work=$(mktemp -d "/tmp/$1.XXXXXX")
  pids=()
  trap stop_work_dir EXIT
}
stop_work_dir() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}

# Starts Xvfb on the first free display in FIRST..LAST and exports DISPLAY once it answers.
start_xvfb() {
  local n
  for n in $(seq "$1" "$2"); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
      Xvfb ":$n" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
      pids+=("$!")
      export DISPLAY=":$n"
      for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
      return 0
    fi
  done
}

# A home under $work with its XDG folders, and no portal, accessibility bus or session bus.
use_private_home() {
  local home="$work/home"
  mkdir -p "$home/.config" "$home/.cache" "$home/.local/share" "$home/runtime" && chmod 700 "$home/runtime"
  export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
    XDG_CACHE_HOME=$home/.cache XDG_RUNTIME_DIR=$home/runtime
  export GTK_USE_PORTAL=0 NO_AT_BRIDGE=1 GDK_BACKEND=x11 DBUS_SESSION_BUS_ADDRESS=disabled:
}

# Prints the id of the first visible window whose name matches PATTERN, waiting up to a minute.
find_window() { # find_window PATTERN
  for _ in $(seq 3000); do
    local w
    w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)
    if [ -n "$w" ]; then echo "$w"; return 0; fi
    sleep 0.02
  done
  return 1
}
