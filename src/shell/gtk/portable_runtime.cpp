#include "shell/gtk/portable_runtime.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string_view>

#include <fmt/format.h>

#include "config/app_config.h"
#include "core/unicode_text.h"

namespace kelvora::shell {
namespace {

constexpr std::string_view PROGRAM_DIR_ERROR = "Nepavyko nustatyti programos katalogo";

std::string join(const std::string& dir, std::string_view name) {
  std::string out = dir;
  if (out.empty() || out.back() != '/') out.push_back('/');
  out.append(name);
  return out;
}

class PosixDirectoryListing final : public DirectoryListing {
 public:
  PosixDirectoryListing(DIR* dir) : dir_(dir) {}
  ~PosixDirectoryListing() override { closedir(dir_); }
  PosixDirectoryListing(const PosixDirectoryListing&) = delete;
  PosixDirectoryListing& operator=(const PosixDirectoryListing&) = delete;

  std::optional<Result<ListingEntry>> next() override {
    for (;;) {
      errno = 0;
      const dirent* entry = readdir(dir_);
      if (entry == nullptr) {
        if (errno != 0) return Result<ListingEntry>(AppError::io_code(errno));
        return std::nullopt;
      }
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      struct stat st {};
      if (fstatat(dirfd(dir_), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return Result<ListingEntry>(AppError::io_code(errno));
      }
      ListingEntry out;
      out.name = std::string(name);
      out.is_directory = S_ISDIR(st.st_mode);
      out.is_link = S_ISLNK(st.st_mode);
      out.size = static_cast<std::uint64_t>(st.st_size);
      return Result<ListingEntry>(std::move(out));
    }
  }

 private:
  DIR* dir_;
};

}  // namespace

Result<std::unique_ptr<DirectoryListing>> open_directory_listing(const std::string& dir) {
  DIR* handle = opendir(dir.c_str());
  if (handle == nullptr) return AppError::io_code(errno);
  return std::unique_ptr<DirectoryListing>(new PosixDirectoryListing(handle));
}

Result<std::string> portable_runtime_dir(const std::string& executable_path) {
  const auto slash = executable_path.rfind('/');
  if (slash == std::string::npos) return AppError::message(std::string(PROGRAM_DIR_ERROR));
  const std::string parent = slash == 0 ? "/" : executable_path.substr(0, slash);
  return join(parent, config::PORTABLE_RUNTIME_FOLDER);
}

Result<void> verify_portable_runtime(const std::string& dir) {
  struct stat st {};
  if (stat(dir.c_str(), &st) != 0) {
    const AppError io = AppError::io_code(errno);
    return AppError::message(
        fmt::format("Trūksta nešiojamosios WebView2 aplinkos katalogo '{}': {}", display_path(dir),
                    error_text(io)));
  }
  if (!S_ISDIR(st.st_mode)) {
    return AppError::message(fmt::format(
        "Nešiojamosios WebView2 aplinkos kelias nėra katalogas: '{}'", display_path(dir)));
  }
  for (const std::string_view name : {"msedgewebview2.exe", "msedge.dll", "icudtl.dat"}) {
    const std::string file = join(dir, name);
    struct stat fst {};
    if (stat(file.c_str(), &fst) != 0) {
      const AppError io = AppError::io_code(errno);
      return AppError::message(fmt::format("Nešiojamoji WebView2 aplinka nepilna: trūksta '{}': {}",
                                           display_path(file), error_text(io)));
    }
    if (!S_ISREG(fst.st_mode) || fst.st_size <= 0) {
      return AppError::message(fmt::format(
          "Nešiojamosios WebView2 aplinkos failas netinkamas: '{}'", display_path(file)));
    }
  }
  const std::string locales = join(dir, "locales");
  struct stat lst {};
  if (stat(locales.c_str(), &lst) != 0 || !S_ISDIR(lst.st_mode)) {
    return AppError::message(fmt::format(
        "Nešiojamoji WebView2 aplinka nepilna: trūksta katalogo '{}'", display_path(locales)));
  }
  auto listing = open_directory_listing(locales);
  if (!listing) return std::move(listing).error();
  if (!has_locale_pak(**listing)) {
    return AppError::message(
        fmt::format("Nešiojamoji WebView2 aplinka nepilna: kataloge '{}' nėra lokalės .pak failo",
                    display_path(locales)));
  }
  return success();
}

bool has_locale_pak(DirectoryListing& listing) {
  while (auto entry = listing.next()) {
    if (!entry->ok()) continue;  // unreadable entries are skipped
    const ListingEntry& e = entry->value();
    const auto dot = e.name.rfind('.');
    // An extension is what follows the last dot of a name that does not start with that dot.
    if (dot == std::string::npos || dot == 0) continue;
    const std::string_view extension = std::string_view(e.name).substr(dot + 1);
    if (!is_valid_utf8(extension) || extension != "pak") continue;
    if (e.is_directory || e.is_link || e.size == 0) continue;
    return true;
  }
  return false;
}

}  // namespace kelvora::shell
