#include "interchange/export_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <array>
#include <cerrno>
#include <filesystem>

#include "core/unicode_text.h"
#include "platform/durable_files.h"
#include "platform/system_error.h"

namespace kelvora::interchange {
namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 6> kProtectedSuffixes = {"",         ".tmp",     ".bak",
                                                                ".bak.tmp", ".bak.old", ".lock"};

std::string io_text(int code) {
  return error_text(AppError::io_code(code));
}

AppError protected_error() {
  return AppError::message("Negalima eksportuoti į aktyvų seifą arba jo atkūrimo failą");
}

// Whether `found` is one of the vault's own files (a second name of it, by device and inode).
bool is_vault_file(const std::string& vault_path, const struct stat& found) {
  for (std::string_view suffix : kProtectedSuffixes) {
    struct stat other {};
    const std::string path = vault_path + std::string(suffix);
    if (::stat(path.c_str(), &other) == 0 && other.st_dev == found.st_dev &&
        other.st_ino == found.st_ino) {
      return true;
    }
  }
  return false;
}

// The name pattern of the new file written beside `destination` before it takes its place: in
// the same folder (so the rename stays within one file system), hidden, with mkostemp's six
// random characters.
std::string temporary_pattern(const std::string& destination) {
  const std::size_t slash = destination.rfind('/');
  const std::size_t name_at = slash == std::string::npos ? 0 : slash + 1;
  return destination.substr(0, name_at) + "." + destination.substr(name_at) + ".XXXXXX";
}

}  // namespace

Result<std::string> resolve_comparable_path(const std::string& path, std::string_view label) {
  if (path.empty()) return AppError::message(fmt::format("Nepasirinktas {} failo kelias", label));
  std::error_code ec;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    const fs::path canonical = fs::canonical(path, ec);
    if (ec) {
      return AppError::message(
          fmt::format("Nepavyko patikrinti {} failo kelio: {}", label, io_text(ec.value())));
    }
    return canonical.string();
  }
  const fs::path given(path);
  if (!given.has_filename()) {
    return AppError::message(fmt::format("Neteisingas {} failo kelias", label));
  }
  fs::path folder = given.parent_path();
  if (folder.empty()) {
    folder = fs::current_path(ec);
    if (ec) {
      return AppError::message(
          fmt::format("Nepavyko patikrinti {} katalogo: {}", label, io_text(ec.value())));
    }
  }
  // canonical, not weakly_canonical: a folder that does not exist must fail here.
  const fs::path canonical_folder = fs::canonical(folder, ec);
  if (ec) {
    return AppError::message(
        fmt::format("Nepavyko patikrinti {} katalogo: {}", label, io_text(ec.value())));
  }
  return (canonical_folder / given.filename()).string();
}

Result<void> write_export_file(const std::string& vault_path, const std::string& destination,
                               const SecretText& bytes) {
  struct stat st {};
  if (::stat(destination.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    return AppError::message("Eksporto paskirtis negali būti katalogas");
  }
  KELVORA_TRY_ASSIGN(std::string resolved, resolve_comparable_path(destination, "eksporto"));
  for (std::string_view suffix : kProtectedSuffixes) {
    KELVORA_TRY_ASSIGN(
        std::string protected_path,
        resolve_comparable_path(vault_path + std::string(suffix), "apsaugoto seifo"));
    if (ascii_case_insensitive_equal(display_path(resolved), display_path(protected_path))) {
      return protected_error();
    }
  }

  // The destination is never opened: the bytes go into a new file (mode 0600, O_EXCL, so no
  // link is followed) that is renamed over it once written and flushed. An existing file keeps
  // neither its owner nor its mode (another user's 0666 file in a shared folder would otherwise
  // receive every password), and a link is refused here; one planted after this check is
  // replaced by the rename, never followed.
  struct stat found {};
  if (::lstat(destination.c_str(), &found) == 0) {
    if (S_ISLNK(found.st_mode)) {
      return AppError::message(
          "Eksporto paskirtis yra nuoroda į kitą failą; pasirinkite patį failą");
    }
    if (!S_ISREG(found.st_mode)) return AppError::message("Eksporto paskirtis nėra failas");
    if (is_vault_file(vault_path, found)) return protected_error();
  }
  std::string temporary = temporary_pattern(destination);
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    return AppError::message(fmt::format("Nepavyko sukurti eksporto failo: {}", io_text(errno)));
  }
  // Every failure from here removes the new file; the destination is as it was.
  auto discard = [&](std::string_view format, std::string detail, bool open) -> AppError {
    if (open) ::close(fd);
    ::unlink(temporary.c_str());
    return AppError::message(fmt::format(fmt::runtime(format), detail));
  };
  if (const int code = platform::write_all(fd, bytes.data(), bytes.size()); code != 0) {
    return discard("Nepavyko įrašyti eksporto failo: {}",
                   code == platform::WROTE_ZERO_BYTES ? std::string("failed to write whole buffer")
                                                      : io_text(code),
                   true);
  }
  if (::fsync(fd) != 0) {
    return discard("Nepavyko sinchronizuoti eksporto failo: {}", io_text(errno), true);
  }
  if (const int code = platform::close_file(fd); code != 0) {
    return discard("Nepavyko įrašyti eksporto failo: {}", io_text(code), false);
  }
  if (::rename(temporary.c_str(), destination.c_str()) != 0) {
    return discard("Nepavyko sukurti eksporto failo: {}", io_text(errno), false);
  }
  platform::sync_parent_folder(destination);
  return success();
}

}  // namespace kelvora::interchange
