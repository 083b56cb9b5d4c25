// Opening a sealed payload in place: one pass (open_payload_in_place) against the parts opening
// on threads started ahead, each timed in alternation within the same iteration so that a change
// in the host's speed moves both alike. The iteration time is the parts opening; the counter
// `parts_vs_serial` is its total time divided by that of the single passes (below 1: faster),
// `serial_us` and `parts_us` the mean of each. The argument is the text size in KiB.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "core/key32.h"
#include "vault/payload_encryption.h"
#include "vault/payload_opening_parts.h"

namespace {

using namespace kelvora;
using namespace kelvora::vault;
using SteadyClock = std::chrono::steady_clock;

constexpr std::size_t kParts = 8;

// Threads started once, each waiting for its part of the next run: part 0 runs on the caller,
// part k on thread k - 1, as an unlock's threads started while the key is derived would.
class StartedThreads {
 public:
  explicit StartedThreads(std::size_t threads) {
    for (std::size_t k = 1; k <= threads; ++k) workers_.emplace_back([this, k] { serve(k); });
  }
  ~StartedThreads() {
    {
      std::lock_guard hold(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
  }

  void run(std::size_t parts, const std::function<void(std::size_t)>& part) {
    {
      std::lock_guard hold(mutex_);
      job_ = &part;
      parts_ = parts;
      running_ = std::min(parts == 0 ? 0 : parts - 1, workers_.size());
      ++round_;
    }
    wake_.notify_all();
    if (parts != 0) part(0);
    for (std::size_t k = workers_.size() + 1; k < parts; ++k) part(k);
    std::unique_lock hold(mutex_);
    done_.wait(hold, [&] { return running_ == 0; });
  }

 private:
  void serve(std::size_t k) {
    std::uint64_t seen = 0;
    std::unique_lock hold(mutex_);
    for (;;) {
      wake_.wait(hold, [&] { return round_ != seen || stop_; });
      if (stop_) return;
      seen = round_;
      if (k >= parts_) continue;
      const auto& part = *job_;
      hold.unlock();
      part(k);
      hold.lock();
      if (--running_ == 0) done_.notify_one();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, done_;
  const std::function<void(std::size_t)>* job_ = nullptr;
  std::size_t parts_ = 0, running_ = 0;
  std::uint64_t round_ = 0;
  bool stop_ = false;
  std::vector<std::jthread> workers_;
};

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
  StartedThreads threads(kParts - 1);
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
