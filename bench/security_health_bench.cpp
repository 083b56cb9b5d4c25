// The security health report (rating, reuse map, ages, findings and the written reply) on vaults
// of 1,000, 10,000 and 100,000 entries, against cloning the same VaultData in the same run.
// Counters per size: `report_ns_per_entry` and `clone_ns_per_entry` (time divided by entries;
// both stay flat when the work grows linearly), `ratio_to_clone` (report time / clone time),
// `reply_bytes`, and the report's own `report_cpu_ms` and `faults_per_report`. The vault mixes
// strong, weak and shared passwords, old, recent and unknown ages. Entry numbers in the texts are
// written with six digits at every size, so each entry's texts and password have the same
// lengths in the 1,000- and the 100,000-entry vault: the growth from one size to the next is the
// growth with the number of entries alone (rating a password costs more than linearly in its
// length, and numbers written as they are made the larger vaults' passwords a digit longer).
// BM_SecurityHealthGrowth measures the growth from 10,000 to 100,000 entries in alternating
// rounds, each size's reports timed right after an unmeasured one of the same size: the machine's
// speed, which changes from minute to minute on a shared host, then moves both sides alike.
// `growth_median` is the median over the rounds of (100k time / 10k time), `growth_of_totals`
// the same over all rounds' totals.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "core/timestamp.h"
#include "passwords/security_health_json.h"
#include "passwords/security_health_report.h"
#include "vault/vault_records.h"

namespace {

using namespace kelvora;
using SteadyClock = std::chrono::steady_clock;

constexpr Timestamp kNow{1798761600, 0};

Uuid uuid_of(std::uint64_t n, std::uint8_t tag) {
  Uuid id;
  for (int i = 0; i < 8; ++i)
    id.bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(n >> (8 * i));
  id.bytes[15] = tag;
  return id;
}

long minor_faults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

double thread_cpu_seconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// `n` in six digits, zero-padded (every entry number of the largest vault fits).
std::string six_digits(std::size_t n) {
  std::string text = std::to_string(n);
  return std::string(6 - std::min<std::size_t>(6, text.size()), '0') + text;
}

vault::VaultData make_vault(std::size_t entries) {
  vault::VaultData data;
  for (std::uint64_t c = 0; c < 20; ++c) {
    data.categories.push_back({uuid_of(c, 1), SecretText("Kategorija " + std::to_string(c))});
  }
  data.entries.reserve(entries);
  for (std::size_t i = 0; i < entries; ++i) {
    vault::Entry entry;
    entry.id = uuid_of(i, 2);
    const std::string number = six_digits(i);
    entry.title = SecretText("Paskyra " + number);
    entry.username = SecretText("vartotojas" + std::to_string(i % 97) + "@example.lt");
    std::string password;
    switch (i % 5) {
      case 0:  // shared by a group of ten entries
        password = "Bendras!Slapt9" + six_digits(i / 50);
        break;
      case 1:  // weak
        password = "ruduo" + number;
        break;
      default:  // strong, distinct
        password = "Xk7#pQ2!vL9z" + number + "Mw$4";
        break;
    }
    entry.password = SecretText(password);
    entry.url = SecretText("https://example.lt/" + number);
    entry.notes = SecretText("pastaba");
    entry.category_id = uuid_of(i % 20, 1);
    entry.updated_at = kNow;
    if (i % 3 == 0) entry.password_changed_at = Timestamp{kNow.seconds - 400 * 86400, 0};
    if (i % 3 == 1) entry.password_changed_at = Timestamp{kNow.seconds - 30 * 86400, 0};
    data.entries.push_back(std::move(entry));
  }
  return data;
}

void BM_SecurityHealthReport(benchmark::State& state) {
  const auto entries = static_cast<std::size_t>(state.range(0));
  const vault::VaultData data = make_vault(entries);
  double report_seconds = 0;
  double report_cpu_seconds = 0;
  long report_faults = 0;
  double clone_seconds = 0;
  std::size_t reply_bytes = 0;
  // One unmeasured report first: its buffers' first touches (thousands of page faults at 100k)
  // would otherwise count only where one iteration fills the measuring time, which is the 100k
  // case on a slow or loaded machine, and not at the smaller sizes, which repeat.
  benchmark::DoNotOptimize(passwords::write_security_health_reply(data, kNow).data());
  for (auto _ : state) {
    const auto clone_start = SteadyClock::now();
    vault::VaultData copy = data.clone();
    benchmark::DoNotOptimize(copy.entries.data());
    const auto clone_end = SteadyClock::now();
    copy = {};

    const long faults_before = minor_faults();
    const double cpu_before = thread_cpu_seconds();
    const auto report_start = SteadyClock::now();
    SecretText reply = passwords::write_security_health_reply(data, kNow);
    benchmark::DoNotOptimize(reply.data());
    const auto report_end = SteadyClock::now();
    report_cpu_seconds += thread_cpu_seconds() - cpu_before;
    report_faults += minor_faults() - faults_before;

    const double report_time = std::chrono::duration<double>(report_end - report_start).count();
    state.SetIterationTime(report_time);
    report_seconds += report_time;
    clone_seconds += std::chrono::duration<double>(clone_end - clone_start).count();
    reply_bytes = reply.size();
  }
  const auto n = static_cast<double>(state.iterations()) * static_cast<double>(entries);
  state.counters["report_ns_per_entry"] = report_seconds * 1e9 / n;
  state.counters["clone_ns_per_entry"] = clone_seconds * 1e9 / n;
  state.counters["ratio_to_clone"] = report_seconds / clone_seconds;
  state.counters["reply_bytes"] = static_cast<double>(reply_bytes);
  // The report's own processor time and page faults per report: on a loaded machine these
  // move far less than the wall-clock time.
  state.counters["report_cpu_ms"] =
      report_cpu_seconds * 1e3 / static_cast<double>(state.iterations());
  state.counters["faults_per_report"] =
      static_cast<double>(report_faults) / static_cast<double>(state.iterations());
  // The process's peak so far (sizes run in ascending order, so it is this size's peak).
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_mib"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// One report's wall-clock seconds.
double report_seconds(const vault::VaultData& data) {
  const auto start = SteadyClock::now();
  SecretText reply = passwords::write_security_health_reply(data, kNow);
  benchmark::DoNotOptimize(reply.data());
  return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

void BM_SecurityHealthGrowth(benchmark::State& state) {
  const vault::VaultData small = make_vault(10000);
  const vault::VaultData large = make_vault(100000);
  // The small report is repeated so that both sides of a round take about as long.
  constexpr int kSmallRepeats = 10;
  std::vector<double> growths;
  double small_total = 0;
  double large_total = 0;
  for (auto _ : state) {
    (void)report_seconds(small);
    double small_seconds = 0;
    for (int i = 0; i < kSmallRepeats; ++i) small_seconds += report_seconds(small);
    small_seconds /= kSmallRepeats;
    (void)report_seconds(large);
    const double large_seconds = report_seconds(large);
    state.SetIterationTime(large_seconds);
    growths.push_back(large_seconds / small_seconds);
    small_total += small_seconds;
    large_total += large_seconds;
  }
  std::sort(growths.begin(), growths.end());
  state.counters["growth_median"] = growths[growths.size() / 2];
  state.counters["growth_min"] = growths.front();
  state.counters["growth_max"] = growths.back();
  state.counters["growth_of_totals"] = large_total / small_total;
}
BENCHMARK(BM_SecurityHealthGrowth)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK(BM_SecurityHealthReport)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
