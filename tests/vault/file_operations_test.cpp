#include "vault/file_operations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/secret_buffer.h"
#include "fault_injecting_files.h"
#include "test_paths.h"
#include "vault/vault_file_layout.h"
#include "vault_test_files.h"

namespace kelvora::vault {
namespace {

namespace fs = std::filesystem;
using testing::write_bytes;

constexpr std::size_t P = VAULT_READ_PIECE_BYTES;

std::vector<std::uint8_t> pattern(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return bytes;
}

std::vector<std::uint8_t> flipped(std::vector<std::uint8_t> bytes, std::size_t at) {
  bytes[at] ^= 0x40;
  return bytes;
}

class ReadUnlessEqual : public ::testing::Test {
 protected:
  testing::TempDir dir;
  std::string path = (dir / "image").string();
};

// The real files (read and compared piece by piece) and the default way (read whole, then
// compared) give the same answers: the last equal candidate, or the file held exactly, and the
// same error for a missing file.
TEST_F(ReadUnlessEqual, GivesTheLastEqualCandidateOrHoldsExactlyTheFile) {
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, P - 1, P, P + 1, 2 * P + 3}) {
    const std::vector<std::uint8_t> file = pattern(size);
    write_bytes(path, file);
    std::vector<std::vector<std::uint8_t>> differing;
    for (const std::size_t at : {std::size_t{0}, P - 1, P, P + 1, size - 1}) {
      if (size != 0 && at < size) differing.push_back(flipped(file, at));
    }
    std::vector<std::uint8_t> shorter(file.begin(), file.end() - (size == 0 ? 0 : 1));
    std::vector<std::uint8_t> longer = file;
    longer.push_back(9);
    std::vector<std::uint8_t> other_equal = file;

    struct Case {
      const char* name;
      std::vector<std::span<const std::uint8_t>> candidates;
      std::optional<std::size_t> equal;
    };
    std::vector<Case> cases = {
        {"none", {}, std::nullopt},
        {"the file", {file}, 0},
        {"longer, then the file", {longer, file}, 1},
        {"two equal: the last", {file, other_equal}, 1},
        {"the file, then longer", {file, longer}, 0},
    };
    if (size != 0) cases.push_back({"shorter and longer", {shorter, longer}, std::nullopt});
    for (const auto& one : differing) {
      cases.push_back({"one byte differs", {one}, std::nullopt});
      cases.push_back({"one byte differs, then the file", {one, file}, 1});
      cases.push_back({"the file, then one byte differs", {file, one}, 0});
    }

    testing::FaultInjectingFileOperations through_read_file;
    PosixFileOperations real;
    for (const auto& c : cases) {
      for (FileOperations* files : {static_cast<FileOperations*>(&real),
                                    static_cast<FileOperations*>(&through_read_file)}) {
        SCOPED_TRACE(::testing::Message() << size << " bytes, " << c.name << ", "
                                          << (files == &real ? "real" : "default"));
        // Old content longer than the file, to see that nothing of it stays.
        SecretBytes content;
        content.resize(size + 100);
        std::fill_n(content.data(), content.size(), 0xEE);
        SecretBytes piece;
        auto read = files->read_secret_file_unless_equal(path, c.candidates, content, piece);
        ASSERT_TRUE(read.ok()) << error_text(read.error());
        EXPECT_EQ(*read, c.equal);
        const std::vector<std::uint8_t> held(content.data(), content.data() + content.size());
        if (!c.equal.has_value()) {
          EXPECT_EQ(held, file);
          EXPECT_TRUE(std::all_of(content.data() + content.size(),
                                  content.data() + content.capacity(),
                                  [](std::uint8_t byte) { return byte == 0; }));
        } else if (files == &real) {
          // Never held whole: the buffer is as it was.
          EXPECT_EQ(held, std::vector<std::uint8_t>(size + 100, 0xEE));
          EXPECT_LE(piece.size(), P);
        }
      }
    }
  }
}

TEST_F(ReadUnlessEqual, AFailedReadIsTheWholeReadsErrorAndLeavesNothing) {
  const std::vector<std::uint8_t> file = pattern(P + 5);
  const std::vector<std::span<const std::uint8_t>> candidates = {file};
  PosixFileOperations real;
  SecretBytes content;
  content.resize(50);
  SecretBytes piece;
  auto missing = real.read_secret_file_unless_equal(path, candidates, content, piece);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(error_text(missing.error()), error_text(AppError::io_code(ENOENT)));
  EXPECT_TRUE(content.empty());

  fs::create_directory(path);
  auto folder = real.read_secret_file_unless_equal(path, candidates, content, piece);
  SecretBytes whole;
  auto folder_whole = real.read_secret_file_into(path, whole);
  ASSERT_FALSE(folder.ok());
  ASSERT_FALSE(folder_whole.ok());
  EXPECT_EQ(error_text(folder.error()), error_text(folder_whole.error()));

  // The fault layer's failed read fails the default way the same.
  fs::remove(path);
  write_bytes(path, file);
  testing::FaultInjectingFileOperations failing;
  failing.fail(testing::FileStep::Read, 1, EIO);
  auto failed = failing.read_secret_file_unless_equal(path, candidates, content, piece);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(error_text(failed.error()), error_text(AppError::io_code(EIO)));
  EXPECT_TRUE(content.empty());
}

}  // namespace
}  // namespace kelvora::vault
