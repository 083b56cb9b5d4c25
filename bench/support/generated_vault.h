#pragma once

// The set-up the vault benchmarks share: a vault of generated entries with realistic text
// lengths, a header with chosen key-derivation costs, and the peak memory one step raises.

#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "core/base64.h"
#include "core/random_source.h"
#include "core/uuid.h"
#include "vault/vault_files.h"
#include "vault/vault_header.h"
#include "vault/vault_records.h"

namespace kelvora::bench {

inline std::string numbered(const char* prefix, std::size_t i) {
  return std::string(prefix) + std::to_string(i);
}

inline vault::VaultData generated_vault_data(std::size_t entries, RandomSource& random) {
  vault::VaultData data = vault::new_vault_data(random).value();
  data.entries.reserve(entries);
  for (std::size_t i = 0; i < entries; ++i) {
    vault::Entry e;
    e.id = new_uuid_v4(random).value();
    e.title = SecretText(numbered("Paskyra svetainėje numeris ", i));
    e.username = SecretText(numbered("vartotojas.", i) + "@pastas.example.lt");
    e.password = SecretText(numbered("Xq7!vR2#pL9$wK4&", i));
    e.url = SecretText(numbered("https://svetaine", i) + ".example.lt/prisijungti");
    e.notes = SecretText(i % 4 == 0 ? numbered("Atsakymas į saugos klausimą: ", i) : std::string());
    e.category_id = data.categories[i % data.categories.size()].id;
    e.updated_at = Timestamp{1714557600 + static_cast<std::int64_t>(i), 0};
    if (i % 2 == 0) e.password_changed_at = Timestamp{1700000000, 500000000};
    data.entries.push_back(std::move(e));
  }
  return data;
}

// A version 2 header with a fixed salt and nonce and the given Argon2id costs.
inline vault::VaultHeader bench_header(std::uint32_t memory_kib, std::uint32_t iterations,
                                       std::uint32_t lanes) {
  vault::VaultHeader header;
  header.version = 2;
  header.salt = encode_base64(std::vector<std::uint8_t>(16, 0x5c));
  header.nonce = encode_base64(std::vector<std::uint8_t>(12, 0x01));
  header.memory_kib = memory_kib;
  header.iterations = iterations;
  header.lanes = lanes;
  header.created_at = Timestamp{1714557600, 0};
  return header;
}

inline long resident_kib() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Runs `prepare` and then `step` in a forked child and returns how far the child's peak
// resident set stood above what it held before `step`, taken when `step` calls the callable it
// is given (on success, while its result is still held); -1 when it never did or the child
// failed. The child's peak starts from its own resident set, not the parent's.
template <class Prepare, class Step>
long peak_growth_in_child_kib(Prepare prepare, Step step) {
  int channel[2];
  if (pipe(channel) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(channel[0]);
    prepare();
    const long before = resident_kib();
    struct rusage start {};
    getrusage(RUSAGE_SELF, &start);
    long growth = -1;
    const auto peak_growth = [&] {
      struct rusage peak {};
      getrusage(RUSAGE_SELF, &peak);
      growth = peak.ru_maxrss - std::max(before, start.ru_maxrss);
    };
    step(peak_growth);
    const ssize_t written = write(channel[1], &growth, sizeof growth);
    _exit(written == sizeof growth ? 0 : 1);
  }
  close(channel[1]);
  long growth = -1;
  if (pid < 0 || read(channel[0], &growth, sizeof growth) != sizeof growth) growth = -1;
  close(channel[0]);
  if (pid > 0) waitpid(pid, nullptr, 0);
  return growth;
}

}  // namespace kelvora::bench
