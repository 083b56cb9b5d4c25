// How much memory opening a large vault takes: the file is read once into the buffer that is
// decrypted where it lies, so a sound vault is held about once, not as a file image next to a
// separate plaintext.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "core/sanitizer_build.h"
#include "test_paths.h"
#include "vault/payload_encryption.h"
#include "vault/vault_file_layout.h"
#include "vault/vault_files.h"
#include "vault_test_files.h"

namespace kelvora::vault {
namespace {

using testing::read_bytes;
using testing::TempDir;
using testing::write_bytes;

constexpr NewVaultCosts kCheap{64, 1, 2};
// Held once: about 1.0 of the file; an image beside a separate plaintext: about 2.0.
// AddressSanitizer adds an eighth of every touched byte as shadow memory, and its allocator more.
#ifdef KELVORA_ASAN
constexpr double kBound = 1.6;
#else
constexpr double kBound = 1.3;
#endif
constexpr std::size_t kPadding = std::size_t{256} << 20;

long status_kib(std::string_view field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + field.size());
  }
  return -1;
}

// A vault whose payload is its few records followed by `padding` bytes of JSON whitespace: the
// file is large while the records it yields stay small, so what an unlock holds beyond them is
// what it holds of the file.
std::size_t write_padded_vault(const std::string& path, std::size_t padding) {
  OsRandomSource random;
  class Clock final : public kelvora::Clock {
   public:
    Timestamp now() const override { return {1765800000, 0}; }
  } clock;
  auto session =
      create_vault_file(path, SecretText("teisingas"), std::nullopt, false, random, clock, kCheap);
  if (!session.ok()) return 0;
  const std::vector<std::uint8_t> image = read_bytes(path);
  auto parsed = parse_vault_file(image);
  if (!parsed.ok()) return 0;
  SecretBytes plaintext;
  if (!open_payload(session->vault_key, parsed->params.nonce, parsed->header_bytes, parsed->payload,
                    plaintext)) {
    return 0;
  }
  plaintext.resize(plaintext.size() + padding);
  std::fill(plaintext.data() + plaintext.size() - padding, plaintext.data() + plaintext.size(),
            static_cast<unsigned char>(' '));
  std::vector<std::uint8_t> sealed(plaintext.size() + VAULT_TAG_BYTES);
  if (!seal_payload(session->vault_key, parsed->params.nonce, parsed->header_bytes,
                    plaintext.span(), sealed)
           .ok()) {
    return 0;
  }
  const std::vector<std::uint8_t> padded = build_vault_file_image(parsed->header_bytes, sealed);
  write_bytes(path, padded);
  return padded.size();
}

// One unlock in a forked child, whose peak resident set is first reset to what it holds
// (clear_refs 5): how far the unlock raised it, in KiB; -1 when it did not open as expected.
long unlock_peak_growth_kib(const std::string& path) {
  int channel[2];
  if (::pipe(channel) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(channel[0]);
    long growth = -1;
    if (std::ofstream("/proc/self/clear_refs") << "5") {
      const long before = std::max(status_kib("VmRSS:"), status_kib("VmHWM:"));
      OsRandomSource random;
      auto opened = open_vault(path, SecretText("teisingas"), std::nullopt, random);
      if (opened.ok() && opened->vault_data.categories.size() == 3) {
        growth = status_kib("VmHWM:") - before;
      }
    }
    const bool sent = ::write(channel[1], &growth, sizeof growth) == sizeof growth;
    ::_exit(sent ? 0 : 1);
  }
  ::close(channel[1]);
  long growth = -1;
  if (pid < 0 || ::read(channel[0], &growth, sizeof growth) != sizeof growth) growth = -1;
  ::close(channel[0]);
  if (pid > 0) ::waitpid(pid, nullptr, 0);
  return growth;
}

TEST(UnlockMemory, ALargeVaultIsHeldOnceWhileItOpens) {
  TempDir dir;
  const std::string path = (dir / "large.kvl").string();
  const std::size_t file_bytes = write_padded_vault(path, kPadding);
  ASSERT_GT(file_bytes, kPadding);
  const long growth_kib = unlock_peak_growth_kib(path);
  ASSERT_GE(growth_kib, 0) << "the padded vault did not open";
  const double ratio = static_cast<double>(growth_kib) * 1024.0 / static_cast<double>(file_bytes);
  RecordProperty("peak_growth_to_file", std::to_string(ratio));
  EXPECT_LT(ratio, kBound) << "peak growth " << growth_kib << " KiB for a file of " << file_bytes
                           << " bytes";
}

}  // namespace
}  // namespace kelvora::vault
