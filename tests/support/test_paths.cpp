#include "test_paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace kelvora::testing {

std::optional<std::filesystem::path> testdata_dir() {
  std::filesystem::path dir;
  if (const char* env = std::getenv("KELVORA_TESTDATA"); env != nullptr && *env != '\0') {
    dir = env;
  } else {
    dir = KELVORA_TESTDATA_DEFAULT;
  }
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) return std::nullopt;
  return dir;
}

std::optional<std::filesystem::path> testdata_set(std::string_view name) {
  if (const auto dir = testdata_dir()) {
    std::filesystem::path set = *dir / name;
    std::error_code ec;
    if (std::filesystem::is_directory(set, ec)) return set;
  }
  const char* ci = std::getenv("CI");
  if (ci != nullptr && std::string_view(ci) == "true") {
    ADD_FAILURE() << "test data set " << name << " is missing (set KELVORA_TESTDATA)";
  }
  return std::nullopt;
}

std::filesystem::path binary_dir() {
  return KELVORA_BINARY_DIR;
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kelvora-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace kelvora::testing
