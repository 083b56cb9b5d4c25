#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the debug build, the
# ASan+UBSan build, each fuzz target for a bounded time, the browser tests and the window tests.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)
fuzz_seconds=${KELVORA_FUZZ_SECONDS:-20}

scripts/install-deps.sh --test

echo "== debug build and tests"
cmake --preset debug >/dev/null
cmake --build build/debug -j "$jobs"
ctest --test-dir build/debug --output-on-failure -j "$jobs"

echo "== release build (the application and the benchmarks, as the run command builds them)"
cmake --preset release >/dev/null
cmake --build build/release -j "$jobs"

echo "== ASan+UBSan build and tests"
cmake --preset asan >/dev/null
cmake --build build/asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/asan --output-on-failure -j "$jobs"

if [ -f tests/fuzz/CMakeLists.txt ]; then
  echo "== fuzz targets (${fuzz_seconds}s each)"
  cmake --preset fuzz >/dev/null
  cmake --build build/fuzz -j "$jobs"
  for target in build/fuzz/tests/fuzz/fuzz_*; do
    [ -x "$target" ] || continue
    name=$(basename "$target")
    corpus="build/fuzz/corpus/$name"
    mkdir -p "$corpus"
    seeds=()
    [ -d "tests/fuzz/seeds/$name" ] && seeds=("tests/fuzz/seeds/$name")
    echo "-- $name"
    log="build/fuzz/$name.log"
    if ! "$target" -max_total_time="$fuzz_seconds" -rss_limit_mb=2048 -timeout=10 \
        -print_final_stats=1 -artifact_prefix="build/fuzz/$name-" "$corpus" "${seeds[@]}" \
        >"$log" 2>&1; then
      tail -n 60 "$log"
      echo "fuzz target $name failed; the input is in build/fuzz/$name-*"
      exit 1
    fi
    grep -E "^(Done|stat::number_of_executed_units)" "$log" || tail -n 3 "$log"
  done
fi

if [ -f tests/web/package.json ]; then
  echo "== browser tests"
  (cd tests/web && npm ci --no-audit --no-fund --loglevel=error && KELVORA_BUILD="$root/build/debug" npm test)
fi

if [ -x tests/gui/run.sh ]; then
  echo "== window tests under Xvfb"
  KELVORA_BUILD="$root/build/debug" tests/gui/run.sh
fi
echo "== all tests passed"
