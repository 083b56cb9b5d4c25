#include "platform/bounded_read.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "core/sanitizer_build.h"
#include "platform/file_status.h"
#include "test_paths.h"

namespace kelvora::platform {
namespace {

using testing::TempDir;

void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

TEST(BoundedRead, ReadsARegularFileWithinTheBound) {
  TempDir dir;
  const std::string path = (dir / "f").string();
  write_file(path, "hello");
  std::vector<std::uint8_t> out;
  ReadFailure failure;
  ASSERT_TRUE(read_regular_file(path, 5, out, failure));
  EXPECT_EQ(std::string(out.begin(), out.end()), "hello");

  ASSERT_FALSE(read_regular_file(path, 4, out, failure));
  EXPECT_EQ(failure.step, ReadStep::TooLarge);
  EXPECT_EQ(failure.size, 5u);
  EXPECT_TRUE(out.empty());

  write_file(path, "");
  ASSERT_TRUE(read_regular_file(path, 5, out, failure));
  EXPECT_TRUE(out.empty());
}

// None of these may block or be read: a FIFO without a writer, a folder, endless devices.
TEST(BoundedRead, RefusesEveryKindOfNonRegularFile) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  ASSERT_EQ(::symlink((dir / "fifo").c_str(), (dir / "link-to-fifo").c_str()), 0);
  for (const std::string& path :
       {(dir / "fifo").string(), (dir / "link-to-fifo").string(), dir.path().string(),
        std::string("/dev/zero"), std::string("/dev/null")}) {
    SCOPED_TRACE(path);
    std::vector<std::uint8_t> out;
    ReadFailure failure;
    ASSERT_FALSE(read_regular_file(path, 1 << 20, out, failure));
    EXPECT_EQ(failure.step, ReadStep::NotRegular);
    EXPECT_EQ(failure.os_code, 0);
  }
}

TEST(BoundedRead, MissingFileAndDanglingLinkFailToOpen) {
  TempDir dir;
  ASSERT_EQ(::symlink((dir / "nowhere").c_str(), (dir / "dangling").c_str()), 0);
  for (const auto& path : {(dir / "missing").string(), (dir / "dangling").string()}) {
    std::vector<std::uint8_t> out;
    ReadFailure failure;
    ASSERT_FALSE(read_regular_file(path, 100, out, failure));
    EXPECT_EQ(failure.step, ReadStep::Open);
    EXPECT_EQ(failure.os_code, ENOENT);
  }
}

TEST(BoundedRead, ReadUpToStopsAtTheCapacityAndContinues) {
  TempDir dir;
  const std::string path = (dir / "f").string();
  write_file(path, "0123456789");
  RegularFile file;
  ReadFailure failure;
  ASSERT_TRUE(file.open(path, failure));
  EXPECT_EQ(file.size(), 10u);
  char buffer[4];
  std::size_t count = 0;
  ASSERT_EQ(file.read_up_to(buffer, sizeof buffer, count), 0);
  EXPECT_EQ(std::string(buffer, count), "0123");
  char rest[16];
  ASSERT_EQ(file.read_up_to(rest, sizeof rest, count), 0);
  EXPECT_EQ(std::string(rest, count), "456789");
}

// A file too large for the memory at hand is an error value, not a crash.
TEST(BoundedRead, AllocationFailureIsReportedAsEnomem) {
#ifdef KELVORA_ASAN
  GTEST_SKIP() << "an address-space limit cannot be combined with AddressSanitizer";
#else
  TempDir dir;
  const std::string path = (dir / "sparse").string();
  write_file(path, "");
  ASSERT_EQ(::truncate(path.c_str(), std::int64_t{8} << 30), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    struct rlimit limit {};
    limit.rlim_cur = limit.rlim_max = std::uint64_t{1} << 30;
    if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(3);
    std::vector<std::uint8_t> out;
    ReadFailure failure;
    const bool ok = read_regular_file(path, std::uint64_t{16} << 30, out, failure);
    ::_exit(!ok && failure.step == ReadStep::Read && failure.os_code == ENOMEM ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
#endif
}

TEST(FileStatus, ExistsFollowsLinks) {
  TempDir dir;
  write_file((dir / "f").string(), "x");
  ASSERT_EQ(::symlink((dir / "f").c_str(), (dir / "good").c_str()), 0);
  ASSERT_EQ(::symlink((dir / "nowhere").c_str(), (dir / "dangling").c_str()), 0);
  EXPECT_TRUE(path_exists((dir / "f").string()));
  EXPECT_TRUE(path_exists((dir / "good").string()));
  EXPECT_FALSE(path_exists((dir / "dangling").string()));
  EXPECT_FALSE(path_exists((dir / "missing").string()));
  EXPECT_TRUE(path_exists(dir.path().string()));
  EXPECT_TRUE(is_regular_file((dir / "good").string()));
  EXPECT_FALSE(is_regular_file(dir.path().string()));
  EXPECT_FALSE(is_regular_file((dir / "dangling").string()));
}

}  // namespace
}  // namespace kelvora::platform
