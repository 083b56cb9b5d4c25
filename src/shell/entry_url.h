#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "core/secret_buffer.h"
#include "core/url/url.h"

namespace kelvora::shell {

// An entry's stored address, trimmed and parsed; only plain http(s) addresses without
// credentials pass. The normalised href is what the question shows and the browser receives.
Result<url::Url> validate_entry_url(std::string_view stored);

// validate_entry_url's href, held as a secret: the parsed parts and the text they were joined
// in are wiped before this returns.
Result<SecretText> entry_href(std::string_view stored);

// The question's text holds the entry's address, so it is a secret buffer.
struct OpenUrlQuestion {
  std::string title;
  SecretText text;
};

// The question before opening `href`, in the page's language (exact lower-case two-letter code of
// the six page languages); "Nepalaikoma sąsajos kalba" for any other code.
Result<OpenUrlQuestion> open_url_question(std::string_view language, std::string_view href);

}  // namespace kelvora::shell
