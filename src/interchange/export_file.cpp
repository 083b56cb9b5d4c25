#include "interchange/export_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <optional>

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

// Closes the descriptor once; a partly written file is removed on failure.
class ExportDescriptor {
 public:
  explicit ExportDescriptor(int fd) : fd_(fd) {}
  ~ExportDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  ExportDescriptor(const ExportDescriptor&) = delete;
  ExportDescriptor& operator=(const ExportDescriptor&) = delete;
  int fd() const { return fd_; }
  int close_now() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

// Removes `path` when it still names the file open on `fd` (the one this export created).
void remove_if_still_ours(const std::string& path, int fd) {
  struct stat named {};
  struct stat opened {};
  if (::lstat(path.c_str(), &named) == 0 && ::fstat(fd, &opened) == 0 &&
      named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
    ::unlink(path.c_str());
  }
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
    if (ascii_case_insensitive_equal(platform::display_path(resolved),
                                     platform::display_path(protected_path))) {
      return protected_error();
    }
  }

  // No O_TRUNC and no O_CREAT before the checks below: a hard link or a swapped name must not
  // cost the vault, and a link to one of its files that do not exist yet must not create one.
  // A missing destination is created new (O_EXCL, so a dangling link is refused, not followed).
  struct stat found {};
  const bool existed = ::lstat(destination.c_str(), &found) == 0;
  const int create = existed ? 0 : O_CREAT | O_EXCL;
  const int raw =
      ::open(destination.c_str(), O_WRONLY | create | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0600);
  if (raw < 0) {
    return AppError::message(fmt::format("Nepavyko sukurti eksporto failo: {}", io_text(errno)));
  }
  ExportDescriptor file(raw);
  // A refusal after this call created the file removes exactly that file, if the name still
  // leads to it.
  auto refuse = [&](AppError error) -> AppError {
    if (!existed) remove_if_still_ours(destination, file.fd());
    return error;
  };
  struct stat opened {};
  if (::fstat(file.fd(), &opened) != 0) {
    return refuse(
        AppError::message(fmt::format("Nepavyko sukurti eksporto failo: {}", io_text(errno))));
  }
  if (!S_ISREG(opened.st_mode)) return refuse(AppError::message("Eksporto paskirtis nėra failas"));
  for (std::string_view suffix : kProtectedSuffixes) {
    struct stat other {};
    const std::string path = vault_path + std::string(suffix);
    if (::stat(path.c_str(), &other) == 0 && other.st_dev == opened.st_dev &&
        other.st_ino == opened.st_ino) {
      return refuse(protected_error());
    }
  }
  auto remove_partial = [&](AppError error) -> AppError {
    file.close_now();
    ::unlink(destination.c_str());
    return error;
  };
  const int flags = ::fcntl(file.fd(), F_GETFL);
  if (flags < 0 || ::fcntl(file.fd(), F_SETFL, flags & ~O_NONBLOCK) != 0 ||
      ::ftruncate(file.fd(), 0) != 0) {
    const int code = errno;
    if (!existed)
      return remove_partial(
          AppError::message(fmt::format("Nepavyko sukurti eksporto failo: {}", io_text(code))));
    return AppError::message(fmt::format("Nepavyko sukurti eksporto failo: {}", io_text(code)));
  }
  if (const int code = platform::write_all(file.fd(), bytes.data(), bytes.size()); code != 0) {
    const std::string text = code == platform::WROTE_ZERO_BYTES
                                 ? std::string("failed to write whole buffer")
                                 : io_text(code);
    return remove_partial(
        AppError::message(fmt::format("Nepavyko įrašyti eksporto failo: {}", text)));
  }
  if (::fsync(file.fd()) != 0) {
    return remove_partial(AppError::message(
        fmt::format("Nepavyko sinchronizuoti eksporto failo: {}", io_text(errno))));
  }
  file.close_now();
  platform::sync_parent_folder(destination);
  return success();
}

}  // namespace kelvora::interchange
