#include "shell/entry_url.h"

#include <array>

#include <fmt/format.h>

#include "core/secure_memory.h"
#include "core/unicode_text.h"

namespace kelvora::shell {

Result<url::Url> validate_entry_url(std::string_view stored) {
  auto parsed = url::parse_url(trim_white_space(stored));
  if (!parsed) return AppError::message("Neteisingas svetainės adresas");
  if ((parsed->scheme != "http" && parsed->scheme != "https") || !parsed->host) {
    return AppError::message("Leidžiami tik http:// ir https:// svetainių adresai");
  }
  if (parsed->has_credentials()) {
    return AppError::message("Svetainės adresas negali turėti prisijungimo duomenų");
  }
  return std::move(*parsed);
}

namespace {

// Zeroes a string over its whole capacity (made its size first, so every byte is its own).
void wipe_string(std::string& text) noexcept {
  text.resize(text.capacity());
  secure_zero(text.data(), text.size());
}

void wipe_url(url::Url& parsed) noexcept {
  for (std::string* part :
       {&parsed.scheme, &parsed.username, &parsed.password, &parsed.path_opaque}) {
    wipe_string(*part);
  }
  for (std::string& segment : parsed.path) wipe_string(segment);
  for (std::optional<std::string>* part : {&parsed.host, &parsed.query, &parsed.fragment}) {
    if (part->has_value()) wipe_string(**part);
  }
}

}  // namespace

Result<SecretText> entry_href(std::string_view stored) {
  KELVORA_TRY_ASSIGN(url::Url parsed, validate_entry_url(stored));
  // Joined here as the URL Standard serialises an http(s) address without credentials (the
  // only kind that passes), not through Url::href, whose pieces are plain strings.
  SecretText href;
  href.append(parsed.scheme);
  href.append("://");
  href.append(*parsed.host);
  if (parsed.port) {
    href.append(":");
    href.append(fmt::format("{}", *parsed.port));
  }
  for (const std::string& segment : parsed.path) {
    href.append("/");
    href.append(segment);
  }
  if (parsed.query) {
    href.append("?");
    href.append(*parsed.query);
  }
  if (parsed.fragment) {
    href.append("#");
    href.append(*parsed.fragment);
  }
  wipe_url(parsed);
  return href;
}

Result<OpenUrlQuestion> open_url_question(std::string_view language, std::string_view href) {
  struct Texts {
    std::string_view code, title, question;
  };
  static constexpr std::array<Texts, 6> kTexts{{
      {"lt", "Atidaryti svetainę", "Atidaryti numatytojoje naršyklėje"},
      {"en", "Open website", "Open in the default browser"},
      {"ru", "Открыть сайт", "Открыть в браузере по умолчанию"},
      {"de", "Website öffnen", "Im Standardbrowser öffnen"},
      {"es", "Abrir sitio web", "Abrir en el navegador predeterminado"},
      {"fr", "Ouvrir le site", "Ouvrir dans le navigateur par défaut"},
  }};
  for (const auto& t : kTexts) {
    if (t.code == language) {
      SecretText text;
      text.reserve(t.question.size() + 3 + href.size());
      text.append(t.question);
      text.append("?\n\n");
      text.append(href);
      return OpenUrlQuestion{std::string(t.title), std::move(text)};
    }
  }
  return AppError::message("Nepalaikoma sąsajos kalba");
}

}  // namespace kelvora::shell
