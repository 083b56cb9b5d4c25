#pragma once

#include <string_view>
#include <vector>

#include "core/result.h"
#include "interchange/imported_entry.h"

namespace kelvora::interchange {

// The rows of a CSV import under its header row; the header names each column by one of the
// accepted names (ASCII letters compared without case). All or nothing.
Result<std::vector<ImportedEntry>> parse_csv_import(std::string_view text);

// The entries of a JSON import: a bare array of entry objects, or an object with an `entries`
// array and optionally a `categories` array mapping ids to names. All or nothing.
Result<std::vector<ImportedEntry>> parse_json_import(std::string_view text);

}  // namespace kelvora::interchange
