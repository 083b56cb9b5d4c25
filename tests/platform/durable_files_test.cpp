#include "platform/durable_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "test_paths.h"

namespace kelvora::platform {
namespace {

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int write_new(const std::string& path, const std::string& text) {
  int fd = -1;
  if (const int code = create_new_file(path, fd); code != 0) return code;
  int code = write_all(fd, text.data(), text.size());
  if (code == 0) code = sync_file(fd);
  const int closed = close_file(fd);
  return code != 0 ? code : closed;
}

TEST(DurableFiles, CreateNewWritesAnOwnerOnlyFileAndRefusesAnyExistingName) {
  testing::TempDir dir;
  const std::string path = (dir / "v.kvl").string();
  const mode_t previous = ::umask(0);
  const int created = write_new(path, "first");
  ::umask(previous);
  ASSERT_EQ(created, 0);
  EXPECT_EQ(read_text(path), "first");
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_EQ(sync_parent_folder(path), 0);

  EXPECT_EQ(write_new(path, "second"), EEXIST);
  EXPECT_EQ(read_text(path), "first");

  // A link is never followed, not even one that points nowhere.
  const std::string dangling = (dir / "dangling").string();
  std::filesystem::create_symlink(dir / "nowhere", dangling);
  EXPECT_EQ(write_new(dangling, "x"), EEXIST);
  EXPECT_FALSE(std::filesystem::exists(dir / "nowhere"));
}

TEST(DurableFiles, CreatedDescriptorsAreCloseOnExec) {
  testing::TempDir dir;
  int fd = -1;
  ASSERT_EQ(create_new_file((dir / "f").string(), fd), 0);
  EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
  EXPECT_EQ(close_file(fd), 0);
}

TEST(DurableFiles, RenamesReplaceOrRefuseAndRemovalReportsAMissingFile) {
  testing::TempDir dir;
  const std::string a = (dir / "a").string();
  const std::string b = (dir / "b").string();
  ASSERT_EQ(write_new(a, "A"), 0);
  ASSERT_EQ(write_new(b, "B"), 0);

  EXPECT_EQ(rename_no_replace(a, b), EEXIST);
  EXPECT_EQ(read_text(a), "A");
  EXPECT_EQ(read_text(b), "B");

  EXPECT_EQ(rename_replacing(a, b), 0);
  EXPECT_FALSE(std::filesystem::exists(a));
  EXPECT_EQ(read_text(b), "A");

  EXPECT_EQ(rename_no_replace(b, a), 0);
  EXPECT_EQ(read_text(a), "A");
  EXPECT_EQ(rename_no_replace(b, a), ENOENT);

  EXPECT_EQ(remove_file(a), 0);
  EXPECT_FALSE(std::filesystem::exists(a));
  EXPECT_EQ(remove_file(a), ENOENT);
}

TEST(DurableFiles, FolderSyncNeedsAnExistingFolder) {
  testing::TempDir dir;
  EXPECT_EQ(sync_parent_folder((dir / "not-yet-there").string()), 0);
  EXPECT_EQ(sync_parent_folder((dir / "missing" / "file").string()), ENOENT);
  // A bare name lives in the working folder.
  EXPECT_EQ(sync_parent_folder("kelvora.kvl"), 0);
}

}  // namespace
}  // namespace kelvora::platform
