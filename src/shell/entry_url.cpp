#include "shell/entry_url.h"

#include <array>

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
      std::string text(t.question);
      text += "?\n\n";
      text += href;
      return OpenUrlQuestion{std::string(t.title), std::move(text)};
    }
  }
  return AppError::message("Nepalaikoma sąsajos kalba");
}

}  // namespace kelvora::shell
