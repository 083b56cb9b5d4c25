#include "shell/gtk/portable_runtime.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <deque>
#include <filesystem>
#include <fstream>

#include "core/unicode_text.h"
#include "test_paths.h"

namespace kelvora::shell {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& file, const std::string& content) {
  std::ofstream(file, std::ios::binary) << content;
}

// A complete runtime folder; tests break one piece at a time.
fs::path make_runtime(const testing::TempDir& temp) {
  const fs::path dir = temp / "WebView2Runtime";
  fs::create_directories(dir / "locales");
  write(dir / "msedgewebview2.exe", "exe");
  write(dir / "msedge.dll", "dll");
  write(dir / "icudtl.dat", "icu");
  write(dir / "locales" / "en-US.pak", "pak");
  return dir;
}

std::string failure_text(const fs::path& dir) {
  auto result = verify_portable_runtime(dir.string());
  return result.ok() ? std::string("(passed)") : error_text(result.error());
}

TEST(PortableRuntimeTest, CompleteFolderPasses) {
  testing::TempDir temp;
  EXPECT_EQ(failure_text(make_runtime(temp)), "(passed)");
}

TEST(PortableRuntimeTest, FolderItselfMissingOrAFile) {
  testing::TempDir temp;
  const fs::path dir = temp / "WebView2Runtime";
  EXPECT_EQ(failure_text(dir), "Trūksta nešiojamosios WebView2 aplinkos katalogo '" + dir.string() +
                                   "': No such file or directory (os error 2)");
  write(dir, "x");
  EXPECT_EQ(failure_text(dir),
            "Nešiojamosios WebView2 aplinkos kelias nėra katalogas: '" + dir.string() + "'");
}

TEST(PortableRuntimeTest, FilesAreCheckedInOrder) {
  testing::TempDir temp;
  const fs::path dir = make_runtime(temp);
  fs::remove(dir / "icudtl.dat");
  EXPECT_EQ(failure_text(dir), "Nešiojamoji WebView2 aplinka nepilna: trūksta '" +
                                   (dir / "icudtl.dat").string() +
                                   "': No such file or directory (os error 2)");
  fs::remove(dir / "msedgewebview2.exe");
  EXPECT_EQ(failure_text(dir), "Nešiojamoji WebView2 aplinka nepilna: trūksta '" +
                                   (dir / "msedgewebview2.exe").string() +
                                   "': No such file or directory (os error 2)");
}

TEST(PortableRuntimeTest, EmptyOrDirectoryFileIsUnusable) {
  testing::TempDir temp;
  const fs::path dir = make_runtime(temp);
  write(dir / "msedge.dll", "");
  EXPECT_EQ(failure_text(dir), "Nešiojamosios WebView2 aplinkos failas netinkamas: '" +
                                   (dir / "msedge.dll").string() + "'");
  fs::remove(dir / "msedge.dll");
  fs::create_directory(dir / "msedge.dll");
  EXPECT_EQ(failure_text(dir), "Nešiojamosios WebView2 aplinkos failas netinkamas: '" +
                                   (dir / "msedge.dll").string() + "'");
}

TEST(PortableRuntimeTest, LinkedFilesAreFollowed) {
  testing::TempDir temp;
  const fs::path dir = make_runtime(temp);
  fs::rename(dir / "icudtl.dat", temp / "real-icu");
  fs::create_symlink(temp / "real-icu", dir / "icudtl.dat");
  EXPECT_EQ(failure_text(dir), "(passed)");
  fs::remove(temp / "real-icu");  // now dangling
  EXPECT_EQ(failure_text(dir), "Nešiojamoji WebView2 aplinka nepilna: trūksta '" +
                                   (dir / "icudtl.dat").string() +
                                   "': No such file or directory (os error 2)");
}

TEST(PortableRuntimeTest, LocalesFolderNeedsOneUsablePak) {
  struct Case {
    const char* what;
    void (*arrange)(const fs::path& locales);
    bool passes;
  };
  const Case cases[] = {
      {"upper-case extension", [](const fs::path& l) { write(l / "en-US.PAK", "x"); }, false},
      {"empty pak", [](const fs::path& l) { write(l / "en-US.pak", ""); }, false},
      {"folder named x.pak", [](const fs::path& l) { fs::create_directory(l / "x.pak"); }, false},
      {"file named .pak", [](const fs::path& l) { write(l / ".pak", "x"); }, false},
      {"link to a pak",
       [](const fs::path& l) {
         write(l / "real", "x");
         fs::create_symlink(l / "real", l / "en.pak");
       },
       false},
      {"one good pak among bad ones",
       [](const fs::path& l) {
         write(l / "en-US.PAK", "x");
         write(l / "lt.pak", "x");
       },
       true},
  };
  for (const auto& c : cases) {
    testing::TempDir temp;
    const fs::path dir = make_runtime(temp);
    const fs::path locales = dir / "locales";
    fs::remove(locales / "en-US.pak");
    c.arrange(locales);
    const std::string expected = c.passes ? "(passed)"
                                          : "Nešiojamoji WebView2 aplinka nepilna: kataloge '" +
                                                locales.string() + "' nėra lokalės .pak failo";
    EXPECT_EQ(failure_text(dir), expected) << c.what;
  }
}

TEST(PortableRuntimeTest, MissingLocalesFolder) {
  testing::TempDir temp;
  const fs::path dir = make_runtime(temp);
  fs::remove_all(dir / "locales");
  EXPECT_EQ(failure_text(dir), "Nešiojamoji WebView2 aplinka nepilna: trūksta katalogo '" +
                                   (dir / "locales").string() + "'");
  write(dir / "locales", "not a folder");
  EXPECT_EQ(failure_text(dir), "Nešiojamoji WebView2 aplinka nepilna: trūksta katalogo '" +
                                   (dir / "locales").string() + "'");
}

class FakeListing final : public DirectoryListing {
 public:
  std::deque<std::optional<Result<ListingEntry>>> entries;
  std::optional<Result<ListingEntry>> next() override {
    if (entries.empty()) return std::nullopt;
    auto e = std::move(entries.front());
    entries.pop_front();
    return e;
  }
};

TEST(PortableRuntimeTest, UnreadableEntriesAreSkipped) {
  FakeListing listing;
  listing.entries.push_back(Result<ListingEntry>(AppError::io_code(5)));
  listing.entries.push_back(Result<ListingEntry>(ListingEntry{"lt.pak", false, false, 10}));
  EXPECT_TRUE(has_locale_pak(listing));

  FakeListing invalid_name;
  invalid_name.entries.push_back(
      Result<ListingEntry>(ListingEntry{"a.p\xff"
                                        "k",
                                        false, false, 10}));
  invalid_name.entries.push_back(Result<ListingEntry>(ListingEntry{"a.pak.bak", false, false, 10}));
  EXPECT_FALSE(has_locale_pak(invalid_name));
}

TEST(PortableRuntimeTest, RuntimeDirIsBesideTheExecutable) {
  EXPECT_EQ(portable_runtime_dir("/opt/kelvora/kelvora").value(), "/opt/kelvora/WebView2Runtime");
  EXPECT_EQ(error_text(portable_runtime_dir("kelvora").error()),
            "Nepavyko nustatyti programos katalogo");
  EXPECT_EQ(display_path("/a/\xff/b"), "/a/\xEF\xBF\xBD/b");
}

}  // namespace
}  // namespace kelvora::shell
