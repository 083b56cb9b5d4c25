// Unlocking a vault file (reading it, key derivation, decryption, reading the records) against the
// bare Argon2id derivation at the same costs, measured in the same run. The counter
// `ratio_to_derivation` is the total unlock time divided by the total time of bare derivations
// interleaved with the unlocks (targets with the default costs: at most 1.30 at 10,000 entries, at
// most the derivation + 250 ms at 100,000), the unlock including the release (and wipe) of the
// opened session as a lock releases it; `opened_ratio_to_derivation` is the same up to the opened
// session, as an unlock command answers before any lock releases it; `ms_over_derivation` is the
// unlock's time beyond the derivation; `faults_over_derivation` is how many more minor page faults
// an unlock takes than a bare derivation, a count the machine's load does not change.
// BM_UnlockPeak's `peak_rss_growth_kib` is how far one unlock raises the resident set above what
// the process held before it (measured in a forked child, after all timed unlocks).
//
// KELVORA_BENCH_ARGON2="memoryKib,iterations,lanes" overrides the default costs 65536,3,4.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/support/generated_vault.h"
#include "core/random_source.h"
#include "core/uuid.h"
#include "vault/key_derivation.h"
#include "vault/session_access.h"
#include "vault/vault_crypto.h"
#include "vault/vault_file_layout.h"
#include "vault/vault_files.h"

namespace {

using namespace kelvora;
using namespace kelvora::vault;
using SteadyClock = std::chrono::steady_clock;

constexpr std::string_view kPassword = "correct horse battery staple";

VaultHeader bench_header() {
  VaultHeader header = kelvora::bench::bench_header(
      DEFAULT_ARGON2_MEMORY_KIB, DEFAULT_ARGON2_ITERATIONS, DEFAULT_ARGON2_LANES);
  if (const char* costs = std::getenv("KELVORA_BENCH_ARGON2")) {
    unsigned m = 0, t = 0, p = 0;
    if (std::sscanf(costs, "%u,%u,%u", &m, &t, &p) == 3) {
      header.memory_kib = m;
      header.iterations = t;
      header.lanes = p;
    }
  }
  return header;
}

VaultData generated_data(std::size_t entries, RandomSource& random) {
  return kelvora::bench::generated_vault_data(entries, random);
}

HeaderParameters bench_params() {
  return validate_vault_header(bench_header()).value();
}

// Minor page faults of the whole process so far (every thread's): a count the machine's load
// does not change, unlike the times.
double minor_faults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_minflt);
}

double derive_once_seconds() {
  const auto start = SteadyClock::now();
  auto key = derive_vault_key(SecretText(kPassword), std::nullopt, false, bench_params());
  benchmark::DoNotOptimize(key.ok());
  return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

const std::vector<std::uint8_t>& vault_image(std::size_t entries) {
  static std::map<std::size_t, std::vector<std::uint8_t>> images;
  auto& image = images[entries];
  if (image.empty()) {
    OsRandomSource random;
    const Key32 key =
        derive_vault_key(SecretText(kPassword), std::nullopt, false, bench_params()).value();
    const auto encoded =
        encode_vault_file(bench_header(), key, generated_data(entries, random), random).value();
    image.assign(encoded.bytes.data(), encoded.bytes.data() + encoded.bytes.size());
  }
  return image;
}

// The image written once to a file of its own, as an unlock reads it (removed at exit).
const std::string& vault_file(std::size_t entries) {
  static const struct Folder {
    std::filesystem::path path = [] {
      std::string name =
          (std::filesystem::temp_directory_path() / "kelvora-unlock-XXXXXX").string();
      if (mkdtemp(name.data()) == nullptr) std::abort();
      return std::filesystem::path(name);
    }();
    ~Folder() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  } folder;
  static std::map<std::size_t, std::string> files;
  std::string& file = files[entries];
  if (file.empty()) {
    const auto& image = vault_image(entries);
    file = (folder.path / ("v" + std::to_string(entries) + ".kvl")).string();
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()),
              static_cast<std::streamsize>(image.size()));
  }
  return file;
}

Result<VaultSession> unlock(const std::string& file) {
  OsRandomSource random;
  PosixFileOperations files;
  return open_vault(files, file, SecretText(kPassword), std::nullopt, random);
}

// How far one unlock raises the resident set above what the process held before it.
long unlock_peak_growth_kib(const std::string& file) {
  return kelvora::bench::peak_growth_in_child_kib([] {},
                                                  [&](auto measure) {
                                                    auto opened = unlock(file);
                                                    if (opened.ok()) measure();
                                                  });
}

void BM_Argon2idDerivation(benchmark::State& state) {
  const HeaderParameters params = bench_params();
  for (auto _ : state) {
    auto key = derive_vault_key(SecretText(kPassword), std::nullopt, false, params);
    benchmark::DoNotOptimize(key.ok());
  }
  state.counters["memory_kib"] = params.memory_kib;
}
BENCHMARK(BM_Argon2idDerivation)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Unlock(benchmark::State& state) {
  const auto entries = static_cast<std::size_t>(state.range(0));
  const auto& image = vault_image(entries);
  const std::string& file = vault_file(entries);
  // Each iteration times one bare derivation next to one unlock, so load changes on the machine
  // touch both sides of the ratio alike.
  double unlock_total = 0;
  double open_total = 0;  // the same up to the opened session, before its release
  double derive_total = 0;
  double unlock_faults = 0;
  double derive_faults = 0;
  for (auto _ : state) {
    const double before_derivation = minor_faults();
    derive_total += derive_once_seconds();
    const double before_unlock = minor_faults();
    derive_faults += before_unlock - before_derivation;
    const auto start = SteadyClock::now();
    auto opened = unlock(file);
    if (!opened.ok() || opened->vault_data.entries.size() != entries) {
      state.SkipWithError("unlock failed");
      break;
    }
    const auto opened_at = SteadyClock::now();
    // Released (and wiped) inside the timed region, as a lock releases it.
    close_vault_session(*opened);
    opened = AppError::message({});
    const auto released_at = SteadyClock::now();
    const double seconds = std::chrono::duration<double>(released_at - start).count();
    open_total += std::chrono::duration<double>(opened_at - start).count();
    unlock_faults += minor_faults() - before_unlock;
    state.SetIterationTime(seconds);
    unlock_total += seconds;
  }
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["entries"] = static_cast<double>(entries);
  state.counters["file_kib"] = static_cast<double>(image.size()) / 1024.0;
  state.counters["derivation_ms"] = derive_total / iterations * 1000.0;
  state.counters["ratio_to_derivation"] = unlock_total / derive_total;
  // Up to the opened session, as an unlock command answers; the release comes with the lock.
  state.counters["opened_ratio_to_derivation"] = open_total / derive_total;
  state.counters["ms_over_derivation"] = (unlock_total - derive_total) / iterations * 1000.0;
  state.counters["derivation_faults"] = derive_faults / iterations;
  state.counters["faults_over_derivation"] = (unlock_faults - derive_faults) / iterations;
}
BENCHMARK(BM_Unlock)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// The peak is measured in a forked child, after every timed unlock: the fork leaves each page
// this process has written shared with the child, so the next write to each takes a
// copy-on-write fault, which an application that does not fork never takes.
void BM_UnlockPeak(benchmark::State& state) {
  const auto entries = static_cast<std::size_t>(state.range(0));
  const auto& image = vault_image(entries);
  const std::string& file = vault_file(entries);
  long growth = -1;
  for (auto _ : state) growth = unlock_peak_growth_kib(file);
  state.counters["entries"] = static_cast<double>(entries);
  state.counters["peak_rss_growth_kib"] = static_cast<double>(growth);
  // Less the derivation's memory block, against the file's size.
  state.counters["peak_growth_to_file"] =
      static_cast<double>(growth - static_cast<long>(bench_params().memory_kib)) * 1024.0 /
      static_cast<double>(image.size());
}
BENCHMARK(BM_UnlockPeak)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
