#include "platform/file_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "child_process.h"
#include "test_paths.h"

namespace kelvora::platform {
namespace {

using testing::TempDir;

int open_and_lock(const std::string& path, int& fd) {
  if (const int error = open_lock_file(path, fd); error != 0) return error;
  const int error = lock_whole_file(fd);
  if (error != 0) unlock_and_close(fd);
  return error;
}

bool is_busy(int error) {
  return error == EAGAIN || error == EACCES;
}

TEST(FileLock, CreatesAPrivateCloseOnExecDescriptorAndKeepsContent) {
  TempDir dir;
  const std::string path = (dir / "v.kvl.lock").string();
  int fd = -1;
  ASSERT_EQ(open_lock_file(path, fd), 0);
  EXPECT_EQ(::write(fd, "x", 1), 1);
  EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
  struct stat info {};
  ASSERT_EQ(::fstat(fd, &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  unlock_and_close(fd);

  ASSERT_EQ(open_lock_file(path, fd), 0);  // reopening does not truncate
  ASSERT_EQ(::fstat(fd, &info), 0);
  EXPECT_EQ(info.st_size, 1);
  unlock_and_close(fd);
}

TEST(FileLock, SecondDescriptorInTheSameProcessIsRefused) {
  TempDir dir;
  const std::string path = (dir / "v.lock").string();
  int first = -1, second = -1;
  ASSERT_EQ(open_and_lock(path, first), 0);
  EXPECT_TRUE(is_busy(open_and_lock(path, second)));

  // Closing some other descriptor of the file must not drop the lock (classic POSIX locks would).
  int other = -1;
  ASSERT_EQ(open_lock_file(path, other), 0);
  ::close(other);
  EXPECT_TRUE(is_busy(open_and_lock(path, second)));

  unlock_and_close(first);
  ASSERT_EQ(open_and_lock(path, second), 0);
  unlock_and_close(second);
}

TEST(FileLock, AnotherProcessIsRefusedWhileHeld) {
  TempDir dir;
  const std::string path = (dir / "v.lock").string();
  int fd = -1;
  ASSERT_EQ(open_and_lock(path, fd), 0);
  const int child = in_child([&] {
    int child_fd = -1;
    const int error = open_and_lock(path, child_fd);
    return error == 0 ? 0 : (is_busy(error) ? 1 : 2);
  });
  EXPECT_EQ(child, 1);
  unlock_and_close(fd);
  EXPECT_EQ(in_child([&] {
              int child_fd = -1;
              return open_and_lock(path, child_fd) == 0 ? 0 : 1;
            }),
            0);
}

TEST(FileLock, LockOfAKilledProcessBlocksNothing) {
  TempDir dir;
  const std::string path = (dir / "v.lock").string();
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int fd = -1;
    const char status = open_and_lock(path, fd) == 0 ? 'L' : 'E';
    if (::write(ready[1], &status, 1) != 1) ::_exit(3);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char status = 0;
  ASSERT_EQ(::read(ready[0], &status, 1), 1);
  ::close(ready[0]);
  ASSERT_EQ(status, 'L');
  int fd = -1;
  EXPECT_TRUE(is_busy(open_and_lock(path, fd)));
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  ASSERT_EQ(::waitpid(pid, nullptr, 0), pid);
  EXPECT_EQ(::access(path.c_str(), F_OK), 0);  // the file stays behind
  ASSERT_EQ(open_and_lock(path, fd), 0);
  unlock_and_close(fd);
}

TEST(FileLock, MissingFolderAndClosedDescriptorReportTheirErrors) {
  TempDir dir;
  int fd = -1;
  EXPECT_EQ(open_lock_file((dir / "no" / "v.lock").string(), fd), ENOENT);
  EXPECT_EQ(descriptor_status(1 << 20), EBADF);
  ASSERT_EQ(open_lock_file((dir / "v.lock").string(), fd), 0);
  EXPECT_EQ(descriptor_status(fd), 0);
  unlock_and_close(fd);
}

}  // namespace
}  // namespace kelvora::platform
