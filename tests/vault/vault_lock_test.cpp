#include "vault/vault_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/file_lock.h"
#include "test_paths.h"

namespace kelvora::vault {
namespace {

using testing::TempDir;

constexpr std::string_view kAlreadyOpen = "Šis seifas jau atidarytas kitame Kelvora lange";

TEST(VaultLock, SecondAcquireInTheSameProcessIsRefused) {
  TempDir dir;
  const std::string vault = (dir / "kelvora.kvl").string();
  auto first = VaultLock::acquire(vault);
  ASSERT_TRUE(first.ok()) << error_text(first.error());
  EXPECT_EQ(first->lock_path(), vault + ".lock");
  EXPECT_NE(::fcntl(first->descriptor(), F_GETFD) & FD_CLOEXEC, 0);

  auto second = VaultLock::acquire(vault);
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error().kind(), AppError::Kind::Message);
  EXPECT_EQ(error_text(second.error()), kAlreadyOpen);

  // Release frees it at once; the lock file stays; a second release does nothing.
  first->release();
  first->release();
  EXPECT_EQ(::access((vault + ".lock").c_str(), F_OK), 0);
  auto third = VaultLock::acquire(vault);
  ASSERT_TRUE(third.ok());
}

TEST(VaultLock, MovedLockStaysHeldAndIsReleasedOnce) {
  TempDir dir;
  const std::string vault = (dir / "v").string();
  auto lock = VaultLock::acquire(vault);
  ASSERT_TRUE(lock.ok());
  VaultLock moved = std::move(*lock);
  EXPECT_EQ(lock->descriptor(), -1);
  EXPECT_FALSE(VaultLock::acquire(vault).ok());
  { VaultLock destroyed = std::move(moved); }
  EXPECT_TRUE(VaultLock::acquire(vault).ok());
}

TEST(VaultLock, AnotherProcessIsRefused) {
  TempDir dir;
  const std::string vault = (dir / "v.kvl").string();
  auto held = VaultLock::acquire(vault);
  ASSERT_TRUE(held.ok());
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int fd = -1;
    if (platform::open_lock_file(vault + ".lock", fd) != 0) ::_exit(2);
    const int error = platform::lock_whole_file(fd);
    ::_exit(error == EAGAIN || error == EACCES ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
}

TEST(VaultLock, UnopenableLockFileNamesTheLockPath) {
  TempDir dir;
  const std::string vault = (dir / "missing-folder" / "v.kvl").string();
  auto lock = VaultLock::acquire(vault);
  ASSERT_FALSE(lock.ok());
  EXPECT_EQ(error_text(lock.error()), "Nepavyko atidaryti seifo užrakto failo '" + vault +
                                          ".lock': " + error_text(AppError::io_code(ENOENT)));
}

TEST(VaultLock, HandleCheckPassesForAHeldLockAndFailsForAStaleDescriptor) {
  TempDir dir;
  auto lock = VaultLock::acquire((dir / "v").string());
  ASSERT_TRUE(lock.ok());
  EXPECT_TRUE(check_vault_lock(*lock).ok());
  // The lock file may be deleted meanwhile; the descriptor stays valid.
  ASSERT_EQ(::unlink(lock->lock_path().c_str()), 0);
  EXPECT_TRUE(check_vault_lock(*lock).ok());

  // A descriptor number that is not open stands for a handle gone bad.
  VaultLock stale = VaultLock::adopt_for_test("/x/v.lock", 1 << 20);
  auto checked = check_vault_lock(stale);
  ASSERT_FALSE(checked.ok());
  EXPECT_EQ(error_text(checked.error()), "Seifo užrakto rankena '/x/v.lock' nebegalioja: " +
                                             error_text(AppError::io_code(EBADF)));
}

}  // namespace
}  // namespace kelvora::vault
