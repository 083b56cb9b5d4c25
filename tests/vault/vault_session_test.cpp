#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "core/sanitizer_build.h"
#include "freed_memory_probe.h"
#include "test_paths.h"
#include "vault/key_derivation.h"
#include "vault/page_records.h"
#include "vault/session_access.h"
#include "vault/vault_file_layout.h"
#include "vault_fixtures.h"
#include "vault_session_fixture.h"

namespace kelvora::vault {
namespace {

constexpr const char* kLocked = "Seifas užrakintas";
constexpr const char* kChanged = "Seifo sesija pasikeitė; pakartokite veiksmą";
constexpr const char* kWrongCredentials =
    "Neteisingas pagrindinis slaptažodis arba raktinis failas";

bool session_open(SessionSlot& slot) {
  auto guard = slot.lock_ignoring_poison();
  return guard->has_value();
}

class SessionTest : public testing::VaultFolderTest {
 protected:
  VaultSession session_for(const std::string& path, std::uint8_t id_seed,
                           std::string_view marker = "entry") {
    auto made = testing::make_session(path, marker, "test-key", id_seed);
    EXPECT_TRUE(made.ok()) << error_text(made.error());
    return std::move(made).value();
  }

  void install(VaultSession session) {
    auto view = install_session(slot_, std::move(session), locks_, locks_.current());
    ASSERT_TRUE(view.ok()) << error_text(view.error());
  }

  SessionSlot slot_;
  LockGeneration locks_;
};

TEST_F(SessionTest, WithSessionNeedsAnOpenVaultAndHoldsTheMutexWhileTheAccessLives) {
  auto none = with_session(slot_);
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(error_text(none.error()), kLocked);

  install(session_for(vault(), 90));
  std::future<bool> other;
  {
    auto access = with_session(slot_);
    ASSERT_TRUE(access.ok());
    EXPECT_EQ(access.value()->session_id, testing::fixed_uuid(90));
    other = std::async(std::launch::async, [this] { return with_session(slot_).ok(); });
    EXPECT_EQ(other.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  }
  EXPECT_TRUE(other.get());
}

TEST_F(SessionTest, SnapshotAndRecheckTellALockedFromAReplacedSession) {
  install(session_for(vault(), 90));
  auto snapshot = snapshot_session(slot_);
  ASSERT_TRUE(snapshot.ok());
  EXPECT_EQ(snapshot->session_id, testing::fixed_uuid(90));
  EXPECT_FALSE(snapshot->requires_keyfile);
  EXPECT_TRUE(check_session_unchanged(slot_, snapshot->session_id).ok());

  ASSERT_TRUE(close_open_session(slot_).ok());
  auto locked = check_session_unchanged(slot_, snapshot->session_id);
  ASSERT_FALSE(locked.ok());
  EXPECT_EQ(error_text(locked.error()), kLocked);

  // The same file opened again is another session.
  install(session_for(vault(), 91));
  auto replaced = check_session_unchanged(slot_, snapshot->session_id);
  ASSERT_FALSE(replaced.ok());
  EXPECT_EQ(error_text(replaced.error()), kChanged);
  EXPECT_TRUE(with_session(slot_).ok());
}

TEST_F(SessionTest, ALostLockHandleFailsSnapshotAndRecheckButLeavesTheSessionOpen) {
  VaultSession session = session_for(vault(), 90);
  const std::string lock_path = session.vault_lock.lock_path();
  session.vault_lock = VaultLock::adopt_for_test(lock_path, -1);
  install(std::move(session));
  const std::string expected = "Seifo užrakto rankena '" + lock_path +
                               "' nebegalioja: " + error_text(AppError::io_code(EBADF));

  auto snapshot = snapshot_session(slot_);
  ASSERT_FALSE(snapshot.ok());
  EXPECT_EQ(error_text(snapshot.error()), expected);
  auto recheck = check_session_unchanged(slot_, testing::fixed_uuid(90));
  ASSERT_FALSE(recheck.ok());
  EXPECT_EQ(error_text(recheck.error()), expected);
  EXPECT_TRUE(session_open(slot_));
}

TEST_F(SessionTest, InstallingReplacesOnlyOnceTheNewSessionIsComplete) {
  install(session_for(vault("first.kvl"), 90));

  auto failed = install_session(slot_, AppError::message("Neteisingas slaptažodis"), locks_,
                                locks_.current());
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(error_text(failed.error()), "Neteisingas slaptažodis");
  EXPECT_TRUE(check_session_unchanged(slot_, testing::fixed_uuid(90)).ok());
  EXPECT_FALSE(testing::lock_released(vault("first.kvl")));

  auto view = install_session(slot_, session_for(vault("second.kvl"), 91, "second entry"), locks_,
                              locks_.current());
  ASSERT_TRUE(view.ok());
  ASSERT_EQ(view->entries.size(), 1u);
  EXPECT_FALSE(view->requires_keyfile);
  EXPECT_TRUE(testing::lock_released(vault("first.kvl")));
  EXPECT_TRUE(check_session_unchanged(slot_, testing::fixed_uuid(91)).ok());
}

TEST_F(SessionTest, APoisonedSessionMutexRefusesEveryStepAndClosesASessionBeingInstalled) {
  install(session_for(vault("open.kvl"), 90));
  slot_.poison_for_test();

  EXPECT_EQ(error_text(with_session(slot_).error()), testing::POISONED_LOCK_TEXT);
  EXPECT_EQ(error_text(snapshot_session(slot_).error()), testing::POISONED_LOCK_TEXT);
  EXPECT_EQ(error_text(check_session_unchanged(slot_, testing::fixed_uuid(90)).error()),
            testing::POISONED_LOCK_TEXT);
  auto installed =
      install_session(slot_, session_for(vault("new.kvl"), 91), locks_, locks_.current());
  ASSERT_FALSE(installed.ok());
  EXPECT_EQ(error_text(installed.error()), testing::POISONED_LOCK_TEXT);
  EXPECT_TRUE(testing::lock_released(vault("new.kvl")));
  EXPECT_FALSE(testing::lock_released(vault("open.kvl")));
}

TEST_F(SessionTest, ALockThatRanWhileTheSessionWasMadeWinsAndTheNewSessionIsClosed) {
  install(session_for(vault("open.kvl"), 90));
  const std::uint64_t started_at = locks_.current();
  VaultSession made = session_for(vault("late.kvl"), 91);
  testing::FreedMemoryProbe probe("ZQXLATE");
  made.vault_data.entries.front().password = SecretText("ZQXLATE entry password");
  // The lock: the count moves, then the installed session is closed.
  locks_.advance();
  ASSERT_TRUE(close_open_session(slot_).ok());

  auto refused = install_session(slot_, std::move(made), locks_, started_at);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(error_text(refused.error()), kLocked);
  EXPECT_FALSE(session_open(slot_));
  EXPECT_TRUE(testing::lock_released(vault("late.kvl")));
  EXPECT_EQ(probe.hits(), 0u);

  // A create or unlock that starts after the lock installs as before.
  install(session_for(vault("late.kvl"), 92));
  EXPECT_TRUE(check_session_unchanged(slot_, testing::fixed_uuid(92)).ok());
}

// verify_master_password against a session whose key was derived from known credentials.
class MasterPasswordTest : public SessionTest {
 protected:
  std::string write_keyfile(const char* name, std::size_t size, char fill) {
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << std::string(size, fill);
    return path;
  }

  VaultSession keyed_session(std::string_view password, std::optional<std::string> keyfile) {
    const std::string path = (dir_ / ("vault" + std::to_string(++made_) + ".kvl")).string();
    VaultSession session = session_for(path, 90);
    session.header = testing::small_cost_header(keyfile.has_value());
    auto params = validate_vault_header(session.header);
    EXPECT_TRUE(params.ok());
    auto key = derive_vault_key(SecretText(password), std::move(keyfile),
                                session.header.requires_keyfile, params.value());
    EXPECT_TRUE(key.ok()) << error_text(key.error());
    session.vault_key = std::move(key).value();
    return session;
  }
  int made_ = 0;
};

TEST_F(MasterPasswordTest, AcceptsOnlyTheSameCredentialsAndWipesThePasswordOnEveryPath) {
  const std::string right = write_keyfile("right.key", 32, 'k');
  const std::string other = write_keyfile("other.key", 32, 'o');
  const std::string short_key = write_keyfile("short.key", 31, 'k');
  const VaultSession plain = keyed_session("ZQXPW master password one", std::nullopt);
  const VaultSession with_keyfile = keyed_session("ZQXPW master password one", right);

  struct Case {
    const char* name;
    const VaultSession* session;
    const char* password;
    std::optional<std::string> keyfile;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"right password", &plain, "ZQXPW master password one", std::nullopt, true},
      {"right password, keyfile ignored", &plain, "ZQXPW master password one", other, true},
      {"wrong password", &plain, "ZQXPW master password two", std::nullopt, false},
      {"right password and keyfile", &with_keyfile, "ZQXPW master password one", right, true},
      {"other keyfile", &with_keyfile, "ZQXPW master password one", other, false},
      {"no keyfile", &with_keyfile, "ZQXPW master password one", std::nullopt, false},
      {"keyfile of 31 bytes", &with_keyfile, "ZQXPW master password one", short_key, false},
      {"missing keyfile", &with_keyfile, "ZQXPW master password one",
       (dir_ / "absent.key").string(), false},
      {"wrong password, right keyfile", &with_keyfile, "ZQXPW master password two", right, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FreedMemoryProbe probe("ZQXPW master");
    const Result<void> verified =
        verify_master_password(*c.session, SecretText(c.password), c.keyfile);
    EXPECT_EQ(verified.ok(), c.accepted);
    if (!verified.ok()) {
      EXPECT_EQ(error_text(verified.error()), kWrongCredentials);
    }
    EXPECT_EQ(probe.hits(), 0u);
  }
}

// A re-check whose derivation cannot have its memory does not call the right password wrong.
TEST_F(MasterPasswordTest, MemoryTheDerivationCannotHaveIsNotAWrongPassword) {
#if defined(KELVORA_ASAN) || defined(KELVORA_TSAN)
  GTEST_SKIP() << "an address-space limit cannot be combined with a sanitizer";
#else
  VaultSession session = keyed_session("ZQXPW master password one", std::nullopt);
  session.header.memory_kib = MAX_ARGON2_MEMORY_KIB;
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const struct rlimit limit { std::uint64_t{256} << 20, std::uint64_t{256} << 20 };
    if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(4);
    auto verified =
        verify_master_password(session, SecretText("ZQXPW master password one"), std::nullopt);
    ::_exit(!verified.ok() && verified.error() == derivation_out_of_memory_error() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
#endif
}

TEST_F(MasterPasswordTest, RefusesBeforeDerivingWhenTheLockOrTheHeaderFailsAndStillWipes) {
  VaultSession lost_lock = keyed_session("ZQXPW master password one", std::nullopt);
  const std::string lock_path = lost_lock.vault_lock.lock_path();
  lost_lock.vault_lock = VaultLock::adopt_for_test(lock_path, -1);
  {
    testing::FreedMemoryProbe probe("ZQXPW master");
    auto verified =
        verify_master_password(lost_lock, SecretText("ZQXPW master password one"), std::nullopt);
    ASSERT_FALSE(verified.ok());
    EXPECT_EQ(error_text(verified.error()),
              "Seifo užrakto rankena '" + lock_path +
                  "' nebegalioja: " + error_text(AppError::io_code(EBADF)));
    EXPECT_EQ(probe.hits(), 0u);
  }
  lost_lock.vault_lock.release();

  VaultSession bad_header = keyed_session("ZQXPW master password one", std::nullopt);
  bad_header.header.nonce = "not base64!";
  testing::FreedMemoryProbe probe("ZQXPW master");
  auto verified =
      verify_master_password(bad_header, SecretText("ZQXPW master password one"), std::nullopt);
  ASSERT_FALSE(verified.ok());
  EXPECT_EQ(error_text(verified.error()), "Nepavyko patikrinti atidaryto seifo antraštės");
  EXPECT_EQ(probe.hits(), 0u);
}

TEST_F(SessionTest, CloseZeroFillsTheKeyAndEmptiesTheSession) {
  VaultSession session = testing::marked_session(vault());
  close_vault_session(session);
  EXPECT_FALSE(session.vault_key.valid());
  EXPECT_TRUE(session.vault_data.entries.empty());
  EXPECT_TRUE(session.vault_data.categories.empty());
  EXPECT_TRUE(session.vault_data.extensions.namespaces.empty());
  EXPECT_EQ(session.vault_lock.descriptor(), -1);
  EXPECT_EQ(session.session_id, testing::fixed_uuid(90));
  EXPECT_TRUE(testing::lock_released(vault()));
}

}  // namespace
}  // namespace kelvora::vault
