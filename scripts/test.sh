#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test, in four build trees:
#   debug    ASan+UBSan: every unit and integration test, the browser tests against its harness
#            and the window tests against its program (the shipped one and the test variant);
#   tsan     ThreadSanitizer: the harness and the tests labelled "concurrent";
#   fuzz     each libFuzzer target for a bounded time (clang);
#   release  the program as scripts/run.sh builds it and the benchmarks (built, not run), then the
#            platform tests (one sets an address-space limit, which AddressSanitizer cannot run
#            under) and the memory scan after a lock (of the harness as it ships, unsanitized).
# Under CI (CI=true) a missing shared test-data set fails the run instead of being skipped.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)
fuzz_seconds=${KELVORA_FUZZ_SECONDS:-20}
started=$SECONDS

step() { echo "== $1 (at $(((SECONDS - started) / 60))m$(((SECONDS - started) % 60))s)"; }

scripts/install-deps.sh --test

step "shared test data"
testdata=${KELVORA_TESTDATA:-$root/../shared/testdata}
missing_sets=()
for set in argon2-kats csv-spectrum json-test-suite whatwg-url wycheproof; do
  [ -d "$testdata/$set" ] || missing_sets+=("$set")
done
if [ ${#missing_sets[@]} -gt 0 ]; then
  if [ "${CI:-}" = true ]; then
    echo "test data set(s) missing from $testdata: ${missing_sets[*]}" >&2
    exit 1
  fi
  echo "test data set(s) missing from $testdata, their tests are skipped: ${missing_sets[*]}"
fi

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

step "debug build (ASan+UBSan)"
cmake --preset debug >/dev/null
cmake --build build/debug -j "$jobs"

step "debug tests"
ctest --test-dir build/debug --output-on-failure -j "$jobs"

step "browser tests"
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error && KELVORA_BUILD="$root/build/debug" npm test)

step "window tests under Xvfb"
KELVORA_BUILD="$root/build/debug" tests/gui/run.sh

step "ThreadSanitizer build and the concurrent tests"
cmake --preset tsan >/dev/null
cmake --build build/tsan -j "$jobs"
ctest --preset tsan -j "$jobs"

step "fuzz targets (${fuzz_seconds}s each)"
cmake --preset fuzz >/dev/null
cmake --build build/fuzz -j "$jobs" --target kelvora_fuzz_targets
for target in build/fuzz/tests/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="build/fuzz/corpus/$name"
  mkdir -p "$corpus"
  echo "-- $name"
  log="build/fuzz/$name.log"
  if ! "$target" -max_total_time="$fuzz_seconds" -rss_limit_mb=2048 -timeout=10 \
      -print_final_stats=1 -artifact_prefix="build/fuzz/$name-" "$corpus" "tests/fuzz/seeds/$name" \
      >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "fuzz target $name failed; the input is in build/fuzz/$name-*"
    exit 1
  fi
  grep -E "^(Done|stat::number_of_executed_units)" "$log" || tail -n 3 "$log"
done

step "release build (the program, the benchmarks, the platform tests, the memory scan after a lock)"
cmake --preset release >/dev/null
cmake --build build/release -j "$jobs" --target kelvora kelvora_benchmarks kelvora_platform_tests \
  kelvora-harness kelvora_memory_scan_tests
build/release/tests/platform/kelvora_platform_tests
build/release/tests/integration/kelvora_memory_scan_tests

step "all tests passed"
