#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/result.h"

namespace kelvora::shell {

// Checks of a bundled web-view runtime folder beside the executable: that it is a folder, that
// its three program files are non-empty regular files, and that its `locales` folder holds a
// language pack. On Linux the system WebKitGTK is used, so start-up does not call them; the
// tests run them on fixture folders.

// One entry of a directory listing, described by its own attributes (links not followed).
struct ListingEntry {
  std::string name;  // file name bytes
  bool is_directory = false;
  bool is_link = false;  // a symbolic link (the name-surrogate case)
  std::uint64_t size = 0;
};

// A directory listing walked in its own order.
class DirectoryListing {
 public:
  virtual ~DirectoryListing() = default;
  // The next entry, an error for an entry that could not be read, or none at the end.
  virtual std::optional<Result<ListingEntry>> next() = 0;
};

// Opens the listing of `dir` (readdir order, attributes by lstat).
Result<std::unique_ptr<DirectoryListing>> open_directory_listing(const std::string& dir);

// The executable's folder joined with the runtime folder's name (config::PORTABLE_RUNTIME_FOLDER).
Result<std::string> portable_runtime_dir(const std::string& executable_path);

// The checks on the runtime folder; the first failure is the result.
Result<void> verify_portable_runtime(const std::string& dir);

// Whether the listing holds a non-empty regular entry whose extension is exactly "pak".
bool has_locale_pak(DirectoryListing& listing);

}  // namespace kelvora::shell
