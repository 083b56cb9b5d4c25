#pragma once

#include <string_view>

#include "core/json/value.h"
#include "core/result.h"

namespace kelvora::json {

// Parses a whole text as one JSON value into a tree (generic mode): at most 127 levels, checked
// while parsing; a later duplicate key replaces the earlier value; only whitespace around the
// value. Failures are JSON errors with line and column; they never quote the input.
Result<Value> parse_value(std::string_view text);

}  // namespace kelvora::json
