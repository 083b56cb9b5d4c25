// One verified save after one changed entry, on vaults of 1,000, 10,000 and 100,000 entries.
// The save's time is split into encryption (encode_vault_file on the same data, timed on its
// own in the same iteration), file operations (every call through the file seam: reads, creates
// with writes and flushes, renames, removals) and reading back (the rest: parsing, decrypting and
// comparing up to six images). Counters:
//   ratio_to_encryption   save time / encryption time, the reference measured in the same run
//   us_per_1k_entries     save time per 1,000 entries; flat across sizes means linear growth
//   encrypt_ms, readback_ms, fileops_ms   the split, per save

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/generated_vault.h"
#include "core/base64.h"
#include "core/random_source.h"
#include "core/uuid.h"
#include "vault/file_operations.h"
#include "vault/vault_crypto.h"
#include "vault/vault_files.h"
#include "vault/vault_lock.h"
#include "vault/verified_save.h"

namespace {

using namespace kelvora;
using namespace kelvora::vault;
using SteadyClock = std::chrono::steady_clock;

double seconds_since(SteadyClock::time_point start) {
  return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

// The real files, with the time spent in them added up.
class TimedFileOperations final : public FileOperations {
 public:
  double seconds = 0;

  template <class F>
  auto timed(F&& step) {
    const auto start = SteadyClock::now();
    auto result = step();
    seconds += seconds_since(start);
    return result;
  }

  bool exists(const std::string& path) override {
    return timed([&] { return real_.exists(path); });
  }
  Result<std::vector<std::uint8_t>> read_file(const std::string& path) override {
    return timed([&] { return real_.read_file(path); });
  }
  Result<void> write_new_file(const std::string& path,
                              std::span<const std::uint8_t> bytes) override {
    return timed([&] { return real_.write_new_file(path, bytes); });
  }
  Result<void> rename_replacing(const std::string& from, const std::string& to) override {
    return timed([&] { return real_.rename_replacing(from, to); });
  }
  Result<void> rename_no_replace(const std::string& from, const std::string& to) override {
    return timed([&] { return real_.rename_no_replace(from, to); });
  }
  Result<void> remove_file(const std::string& path) override {
    return timed([&] { return real_.remove_file(path); });
  }

 private:
  PosixFileOperations real_;
};

VaultHeader bench_header() {
  VaultHeader header;
  header.version = 2;
  header.salt = encode_base64(std::vector<std::uint8_t>(16, 0x5c));
  header.nonce = encode_base64(std::vector<std::uint8_t>(12, 0x01));
  header.memory_kib = 8;
  header.iterations = 1;
  header.lanes = 1;
  header.created_at = Timestamp{1714557600, 0};
  return header;
}

VaultData generated_data(std::size_t entries, RandomSource& random) {
  return kelvora::bench::generated_vault_data(entries, random);
}

void BM_VerifiedSave(benchmark::State& state) {
  const auto entries = static_cast<std::size_t>(state.range(0));
  OsRandomSource random;

  std::string folder_template = (std::filesystem::temp_directory_path() / "kelvora-bench-XXXXXX");
  if (::mkdtemp(folder_template.data()) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::filesystem::path folder = folder_template;
  const std::string path = (folder / "bench.kvl").string();

  auto lock = VaultLock::acquire(path);
  if (!lock.ok()) {
    state.SkipWithError(error_text(lock.error()).c_str());
    return;
  }
  Key32 key;
  (void)random.fill({key.data(), Key32::size()});
  VaultSession session{path,
                       bench_header(),
                       generated_data(entries, random),
                       std::move(lock).value(),
                       new_uuid_v4(random).value(),
                       std::move(key)};
  // Two saves first, so every measured save finds V and V.bak and does the full rotation.
  for (int i = 0; i < 2; ++i) {
    if (auto saved = save_vault(session, random); !saved.ok()) {
      state.SkipWithError(error_text(saved.error()).c_str());
      return;
    }
  }

  double total = 0, encrypt = 0, file_ops = 0;
  std::size_t changed = 0;
  for (auto _ : state) {
    Entry& entry = session.vault_data.entries[changed++ % entries];
    entry.title = SecretText(kelvora::bench::numbered("Pakeista paskyra ", changed));

    const auto encode_start = SteadyClock::now();
    auto encoded = encode_vault_file(session.header, session.vault_key, session.vault_data, random);
    encrypt += seconds_since(encode_start);
    benchmark::DoNotOptimize(encoded);

    TimedFileOperations files;
    const auto save_start = SteadyClock::now();
    auto saved = save_vault(session, files, random);
    const double elapsed = seconds_since(save_start);
    if (!saved.ok()) {
      state.SkipWithError(error_text(saved.error()).c_str());
      break;
    }
    state.SetIterationTime(elapsed);
    total += elapsed;
    file_ops += files.seconds;
  }

  const double saves = static_cast<double>(state.iterations());
  if (saves > 0 && encrypt > 0) {
    state.counters["ratio_to_encryption"] = total / encrypt;
    state.counters["us_per_1k_entries"] =
        total / saves * 1e6 / (static_cast<double>(entries) / 1000.0);
    state.counters["encrypt_ms"] = encrypt / saves * 1e3;
    state.counters["fileops_ms"] = file_ops / saves * 1e3;
    state.counters["readback_ms"] = (total - encrypt - file_ops) / saves * 1e3;
  }
  session.vault_lock.release();
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

BENCHMARK(BM_VerifiedSave)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

}  // namespace

