// Opening a sealed payload in place: one pass (open_payload_in_place) against the parts opening
// on the unlock's part threads, each timed in alternation within the same iteration so that a
// change in the host's speed moves both alike. The iteration time is the parts opening; the counter
// `parts_vs_serial` is its total time divided by that of the single passes (below 1: faster),
// `serial_us` and `parts_us` the mean of each. The argument is the text size in KiB.

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstring>
#include <functional>
#include <vector>

#include "core/key32.h"
#include "vault/part_threads.h"
#include "vault/payload_encryption.h"
#include "vault/payload_opening_parts.h"

namespace {

using namespace kelvora;
using namespace kelvora::vault;
using SteadyClock = std::chrono::steady_clock;

constexpr std::size_t kParts = 8;

void BM_PayloadOpening(benchmark::State& state) {
  const std::size_t text_bytes = static_cast<std::size_t>(state.range(0)) << 10;
  Key32 key;
  for (std::size_t i = 0; i < Key32::size(); ++i) key.data()[i] = static_cast<std::uint8_t>(i);
  const std::array<std::uint8_t, VAULT_NONCE_BYTES> nonce{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  const std::vector<std::uint8_t> associated(300, '{');
  std::vector<std::uint8_t> text(text_bytes);
  for (std::size_t i = 0; i < text_bytes; ++i) text[i] = static_cast<std::uint8_t>(i * 131 + 7);
  std::vector<std::uint8_t> sealed(text_bytes + VAULT_TAG_BYTES);
  if (!seal_payload(key, nonce, associated, text, sealed).ok()) {
    state.SkipWithError("sealing failed");
    return;
  }
  std::vector<std::uint8_t> work(sealed.size());
  PartThreads threads(kParts - 1);
  const RunParts run = [&threads](std::size_t parts, const std::function<void(std::size_t)>& part) {
    threads.run(parts, part);
  };

  double serial_seconds = 0, parts_seconds = 0;
  for (auto _ : state) {
    std::memcpy(work.data(), sealed.data(), sealed.size());
    auto start = SteadyClock::now();
    const bool serial_ok = open_payload_in_place(key, nonce, associated, work).has_value();
    const double serial = std::chrono::duration<double>(SteadyClock::now() - start).count();

    std::memcpy(work.data(), sealed.data(), sealed.size());
    start = SteadyClock::now();
    const bool parts_ok =
        open_payload_in_place_parts(key, nonce, associated, work, kParts, run).has_value();
    const double parts = std::chrono::duration<double>(SteadyClock::now() - start).count();
    if (!serial_ok || !parts_ok) {
      state.SkipWithError("opening failed");
      return;
    }
    serial_seconds += serial;
    parts_seconds += parts;
    state.SetIterationTime(parts);
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["serial_us"] = serial_seconds / n * 1e6;
  state.counters["parts_us"] = parts_seconds / n * 1e6;
  state.counters["parts_vs_serial"] = parts_seconds / serial_seconds;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text_bytes));
}
// 1 MB, the 3.6 MB payload of a 10,000-entry vault, and ten times that.
BENCHMARK(BM_PayloadOpening)
    ->Arg(1024)
    ->Arg(3600)
    ->Arg(36000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
