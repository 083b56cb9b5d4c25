#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "core/url/url.h"

namespace kelvora::shell {

// An entry's stored address, trimmed and parsed; only plain http(s) addresses without
// credentials pass. The normalised href is what the question shows and the browser receives.
Result<url::Url> validate_entry_url(std::string_view stored);

struct OpenUrlQuestion {
  std::string title;
  std::string text;
};

// The question before opening `href`, in the page's language (exact lower-case two-letter code of
// the six page languages); "Nepalaikoma sąsajos kalba" for any other code.
Result<OpenUrlQuestion> open_url_question(std::string_view language, std::string_view href);

}  // namespace kelvora::shell
