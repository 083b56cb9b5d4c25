#pragma once

#include <string>
#include <string_view>

#include "core/result.h"
#include "core/secret_buffer.h"

namespace kelvora::interchange {

// The whole import file as UTF-8 text, unchanged (a byte-order mark is kept). Only a regular
// file of at most 25,000,000 bytes is read (opened non-blocking, so a FIFO cannot stall the
// import); every failure after the bytes were read wipes them. `label` is "CSV" or "JSON".
Result<SecretText> read_import_file(const std::string& path, std::string_view label);

}  // namespace kelvora::interchange
