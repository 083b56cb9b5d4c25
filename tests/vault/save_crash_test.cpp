#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "core/clock.h"
#include "test_paths.h"
#include "vault/vault_files.h"
#include "vault/verified_save.h"
#include "vault_fixtures.h"
#include "vault_test_files.h"

namespace kelvora::vault {
namespace {

constexpr const char* kPassword = "crash test master password";
// Sent once the child has opened the vault and starts saving.
constexpr std::uint64_t kReady = UINT64_MAX;

// Opens the vault and saves generation after generation until killed, reporting each finished
// save's generation on `report`. Never returns.
[[noreturn]] void save_until_killed(const std::string& path, std::uint64_t first, int report) {
  try {
    OsRandomSource random;
    auto opened = open_vault(path, SecretText(kPassword), std::nullopt, random);
    if (!opened.ok()) _exit(3);
    VaultSession session = std::move(opened).value();
    if (::write(report, &kReady, sizeof kReady) != sizeof kReady) _exit(5);
    for (std::uint64_t generation = first;; ++generation) {
      session.vault_data = testing::marked_data(std::to_string(generation));
      if (!save_vault(session, random).ok()) _exit(4);
      if (::write(report, &generation, sizeof generation) != sizeof generation) _exit(5);
    }
  } catch (...) {
    _exit(6);
  }
}

// The last generation the child reported as saved; `fallback` when it reported none.
std::uint64_t last_reported(int report, std::uint64_t fallback) {
  std::uint64_t generation = 0;
  std::uint64_t last = fallback;
  while (::read(report, &generation, sizeof generation) == sizeof generation) {
    if (generation != kReady) last = generation;
  }
  return last;
}

std::uint64_t generation_of(const std::string& path, const Key32& key) {
  const std::string title = testing::content_of(path, key);
  return title.find_first_not_of("0123456789") == std::string::npos && !title.empty()
             ? std::stoull(title)
             : UINT64_MAX;
}

// A process saving in a loop is killed at random moments. After every kill the vault file
// itself still decrypts with the key to the last finished generation (or the one in flight),
// the next open succeeds and the next save succeeds, with no file moved by hand; whatever the
// kill left is settled without losing a state, and what is kept aside stays as it was.
TEST(SaveCrash, AKilledSaveNeverLeavesTheVaultUnreadable) {
  testing::TempDir dir;
  const std::string path = (dir.path() / "kelvora.kvl").string();
  OsRandomSource random;
  SystemClock clock;
  {
    auto created = create_vault_file(path, SecretText(kPassword), std::nullopt, false, random,
                                     clock, NewVaultCosts{8, 1, 1});
    ASSERT_TRUE(created.ok()) << error_text(created.error());
  }

  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  // Kills land anywhere within the first few saves of each child, measured on this disk.
  std::chrono::microseconds save_time{0};
  {
    auto opened = open_vault(path, SecretText(kPassword), std::nullopt, random);
    ASSERT_TRUE(opened.ok()) << error_text(opened.error());
    const auto before = std::chrono::steady_clock::now();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(save_vault(opened.value(), random).ok());
    save_time = std::chrono::duration_cast<std::chrono::microseconds>(
                    std::chrono::steady_clock::now() - before) /
                3;
  }
  std::uniform_int_distribution<std::int64_t> delay_us(0, 3 * save_time.count() + 100);

  std::uint64_t next = 1;
  std::uint64_t saved_generation = 0;  // 0: the created vault, which has no entries
  int recoveries = 0;                  // rotation leftovers the next save met
  std::map<std::string, std::vector<std::uint8_t>> kept;  // files kept aside, as first seen
  int mid_first_save = 0;  // kills before the child finished its first save
  // The run is bounded by its kills: each round waits only for calls that a kill ends (the
  // child's report pipe reaches its end when the child dies).
  for (int kill = 0; kill < 30; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill));
    int report[2];
    ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(report[0]);
      save_until_killed(path, next, report[1]);
    }
    ::close(report[1]);
    std::uint64_t ready = 0;
    ASSERT_EQ(::read(report[0], &ready, sizeof ready), static_cast<ssize_t>(sizeof ready));
    ASSERT_EQ(ready, kReady);
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(rng)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status))
        << "the saving child stopped on its own, status " << WEXITSTATUS(status);
    const std::uint64_t finished = last_reported(report[0], saved_generation);
    if (finished == saved_generation) ++mid_first_save;
    ::close(report[0]);

    // The next open: V must open, whatever the kill left beside it.
    auto opened = open_vault(path, SecretText(kPassword), std::nullopt, random);
    ASSERT_TRUE(opened.ok()) << error_text(opened.error());
    VaultSession session = std::move(opened).value();
    const std::uint64_t on_disk =
        session.vault_data.entries.empty() ? 0 : generation_of(path, session.vault_key);
    // The child started at saved_generation + 1, so the one in flight was finished + 1.
    EXPECT_TRUE(on_disk == finished || on_disk == finished + 1)
        << "V holds generation " << on_disk << ", last finished " << finished;
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp")) << "the open removes a leftover V.tmp";

    // The next save succeeds with no file moved by hand. What an interrupted rotation left is
    // settled by it: removed when V or V.bak holds the same, else kept aside beside the vault.
    next = std::max(finished, on_disk == UINT64_MAX ? 0 : on_disk) + 1;
    session.vault_data = testing::marked_data(std::to_string(next));
    std::set<std::string> leftover_states;
    for (const char* suffix : {".bak.tmp", ".bak.old"}) {
      if (!std::filesystem::exists(path + suffix)) continue;
      ++recoveries;
      if (const auto state = testing::content_of(path + suffix, session.vault_key);
          state != "unreadable") {
        leftover_states.insert(state);
      }
    }
    const Result<void> saved = save_vault(session, random);
    ASSERT_TRUE(saved.ok()) << error_text(saved.error());
    EXPECT_EQ(generation_of(path, session.vault_key), next);
    EXPECT_FALSE(std::filesystem::exists(path + ".bak.tmp"));
    EXPECT_FALSE(std::filesystem::exists(path + ".bak.old"));

    // Every file kept aside is the user's: no later save changes or removes it. A state that a
    // leftover held is still held by a file beside the vault.
    for (const auto& [name, bytes] : kept) {
      EXPECT_EQ(testing::read_bytes(name), bytes) << name << " was changed or removed";
    }
    std::set<std::string> held;
    for (const auto& item : std::filesystem::directory_iterator(dir.path())) {
      const std::string name = item.path().string();
      held.insert(testing::content_of(name, session.vault_key));
      if (name.starts_with(path + ".bak.") && name.ends_with("Z.kvl") && kept.count(name) == 0) {
        kept[name] = testing::read_bytes(name);
      }
    }
    for (const std::string& state : leftover_states) {
      EXPECT_EQ(held.count(state), 1u) << "generation " << state << " was lost";
    }
    saved_generation = next;
    ++next;
  }
  std::cout << "[ info     ] save " << save_time.count() << " us; " << mid_first_save
            << " of 30 kills within a child's first save; " << recoveries
            << " rotation leftovers settled; " << kept.size() << " kept aside\n";
}

}  // namespace
}  // namespace kelvora::vault
