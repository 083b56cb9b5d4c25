#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kelvora::testing {

// The shared public test sets: $KELVORA_TESTDATA, else ../shared/testdata beside the checkout.
// Empty when absent; tests then GTEST_SKIP() with the reason.
std::optional<std::filesystem::path> testdata_dir();

// The named set in that folder (for example "wycheproof"), when it is there. When it is not, the
// calling test fails under CI (CI=true), naming the set, so a run that must have it cannot pass
// by skipping; elsewhere the caller skips, saying so.
std::optional<std::filesystem::path> testdata_set(std::string_view name);

// The build folder (for kelvora-harness and other built programs).
std::filesystem::path binary_dir();

// A fresh folder under the system temporary folder, removed with everything in it on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace kelvora::testing
