#pragma once

#include <string>

#include "core/app_error.h"

namespace kelvora::vault {

// Texts name the vault file as the user picked it (through a link, say), while every file
// operation uses the resolved path. Rewrites each quoted mention of `resolved` in the error's
// text to `picked`; mentions of the files beside the vault keep their real place.
AppError name_as_picked(AppError error, const std::string& resolved, const std::string& picked);

}  // namespace kelvora::vault
