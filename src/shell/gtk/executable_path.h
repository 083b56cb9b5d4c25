#pragma once

#include <string>

#include "core/result.h"

namespace kelvora::shell {

// The running executable's full path, from /proc/self/exe; the error is the system I/O error.
Result<std::string> executable_path();

// "Nepavyko nustatyti programos kelio: {}" with the I/O error's text.
AppError program_path_error(const AppError& io_error);

// The executable's folder joined with KelvoraData/WebView2.
Result<std::string> webview_data_dir(const std::string& executable_path);

// Creates `dir` and every missing parent (mode 0700); an existing folder is fine. The error is
// the system I/O error of the first step that failed.
Result<void> create_private_directories(const std::string& dir);

}  // namespace kelvora::shell
