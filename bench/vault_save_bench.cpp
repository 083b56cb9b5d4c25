// One verified save after one changed entry, on vaults of 1,000, 10,000 and 100,000 entries.
// The save's time is split into encryption (encode_vault_file on the same data, timed on its
// own in the same iteration), file operations (every call through the file seam: reads, creates
// with writes and flushes, renames, removals) and reading back (the rest: parsing, decrypting and
// comparing up to six images). Each iteration also runs the reference: the least file work any
// such save must do on the same image (two created files written and flushed, six whole-file
// reads each decrypted with AES-256-GCM, the renames), without reading any record. Counters:
//   ratio_to_file_work    save time / reference time, both measured in the same iterations
//   ratio_to_encryption   save time / encryption time
//   us_per_1k_entries     save time per 1,000 entries; flat across sizes means linear growth
//   encrypt_ms, readback_ms, fileops_ms, file_work_ms   the split and the reference, per save
//   save_peak_growth_mib, file_mib, peak_growth_to_file   how far one save (in a forked child)
//                         raises the peak resident set above the open vault's, the file's size
//   save_page_faults, file_work_page_faults   minor page faults per save and per reference run
//                         (first touches of fresh memory; a count the machine's load does not move)

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/generated_vault.h"
#include "core/random_source.h"
#include "core/uuid.h"
#include "vault/file_operations.h"
#include "vault/payload_encryption.h"
#include "vault/vault_crypto.h"
#include "vault/vault_file_layout.h"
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

// Minor page faults of the calling thread so far.
double thread_page_faults() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return static_cast<double>(usage.ru_minflt);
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
  Result<void> read_secret_file_into(const std::string& path, SecretBytes& content) override {
    return timed([&] { return real_.read_secret_file_into(path, content); });
  }
  Result<std::optional<std::size_t>> read_secret_file_unless_equal(
      const std::string& path, std::span<const std::span<const std::uint8_t>> candidates,
      SecretBytes& content, SecretBytes& piece) override {
    return timed(
        [&] { return real_.read_secret_file_unless_equal(path, candidates, content, piece); });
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
  return kelvora::bench::bench_header(8, 1, 1);
}

// The reference: the file steps of one save with V and V.bak present, on the image `bytes`.
// Returns false when a step failed.
bool minimum_file_work(const std::string& path, std::span<const std::uint8_t> bytes,
                       const Key32& key) {
  PosixFileOperations files;
  const std::string temp = path + ".ref.tmp";
  const std::string backup_temp = path + ".ref.bak.tmp";
  const std::string backup = path + ".ref.bak";
  const std::string vault = path + ".ref";
  SecretBytes plaintext;
  const auto read_and_decrypt = [&](const std::string& file) {
    auto image = files.read_file(file);
    if (!image.ok()) return false;
    auto parsed = parse_vault_file(*image);
    return parsed.ok() && open_payload(key, parsed->params.nonce, parsed->header_bytes,
                                       parsed->payload, plaintext);
  };
  bool ok = read_and_decrypt(vault);                                            // V
  ok = ok && files.write_new_file(temp, bytes).ok() && read_and_decrypt(temp);  // V.tmp
  ok = ok && read_and_decrypt(backup);                                          // V.bak
  ok = ok && files.write_new_file(backup_temp, bytes).ok() && read_and_decrypt(backup_temp);
  ok = ok && files.rename_replacing(backup_temp, backup).ok() && read_and_decrypt(backup);
  ok = ok && files.rename_replacing(temp, vault).ok() && read_and_decrypt(vault);
  plaintext.wipe();
  return ok;
}

// How far one more save raises the peak resident set above the open vault's.
long save_peak_growth_kib(VaultSession& session, RandomSource& random) {
  return kelvora::bench::peak_growth_in_child_kib(
      [&] { session.vault_data.entries[0].title = SecretText("Dar kartą pakeista"); },
      [&](auto measure) {
        if (save_vault(session, random).ok()) measure();
      });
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

  // The reference's own V and V.bak, holding the vault's image.
  {
    PosixFileOperations files;
    auto image = files.read_file(path);
    if (!image.ok() || !files.write_new_file(path + ".ref", *image).ok() ||
        !files.write_new_file(path + ".ref.bak", *image).ok()) {
      state.SkipWithError("reference files");
      return;
    }
  }

  double total = 0, encrypt = 0, file_ops = 0, reference = 0;
  double save_faults = 0, reference_faults = 0;
  std::size_t changed = 0;
  for (auto _ : state) {
    Entry& entry = session.vault_data.entries[changed++ % entries];
    entry.title = SecretText(kelvora::bench::numbered("Pakeista paskyra ", changed));

    const auto encode_start = SteadyClock::now();
    auto encoded = encode_vault_file(session.header, session.vault_key, session.vault_data, random);
    encrypt += seconds_since(encode_start);
    benchmark::DoNotOptimize(encoded);

    TimedFileOperations files;
    const double faults_before_save = thread_page_faults();
    const auto save_start = SteadyClock::now();
    auto saved = save_vault(session, files, random);
    const double elapsed = seconds_since(save_start);
    save_faults += thread_page_faults() - faults_before_save;
    if (!saved.ok()) {
      state.SkipWithError(error_text(saved.error()).c_str());
      break;
    }
    state.SetIterationTime(elapsed);
    total += elapsed;
    file_ops += files.seconds;

    const double faults_before_reference = thread_page_faults();
    const auto reference_start = SteadyClock::now();
    if (!minimum_file_work(path, encoded->bytes.span(), session.vault_key)) {
      state.SkipWithError("reference file work failed");
      break;
    }
    reference += seconds_since(reference_start);
    reference_faults += thread_page_faults() - faults_before_reference;
  }

  const double saves = static_cast<double>(state.iterations());
  if (saves > 0 && encrypt > 0) {
    state.counters["ratio_to_encryption"] = total / encrypt;
    state.counters["ratio_to_file_work"] = total / reference;
    state.counters["file_work_ms"] = reference / saves * 1e3;
    std::error_code size_error;
    const double file_mib =
        static_cast<double>(std::filesystem::file_size(path, size_error)) / (1024.0 * 1024.0);
    const double growth_mib = static_cast<double>(save_peak_growth_kib(session, random)) / 1024.0;
    state.counters["file_mib"] = file_mib;
    state.counters["save_peak_growth_mib"] = growth_mib;
    state.counters["peak_growth_to_file"] = growth_mib / file_mib;
    state.counters["us_per_1k_entries"] =
        total / saves * 1e6 / (static_cast<double>(entries) / 1000.0);
    state.counters["encrypt_ms"] = encrypt / saves * 1e3;
    state.counters["fileops_ms"] = file_ops / saves * 1e3;
    state.counters["readback_ms"] = (total - encrypt - file_ops) / saves * 1e3;
    state.counters["save_page_faults"] = save_faults / saves;
    state.counters["file_work_page_faults"] = reference_faults / saves;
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
