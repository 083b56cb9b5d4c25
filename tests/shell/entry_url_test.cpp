#include "shell/entry_url.h"

#include <gtest/gtest.h>

namespace kelvora::shell {
namespace {

TEST(EntryUrlTest, AcceptsPlainWebAddressesInNormalisedForm) {
  const std::pair<const char*, const char*> cases[] = {
      {"  https://EXAMPLE.com  ", "https://example.com/"},
      {"\xC2\xA0http://Example.COM:80/a b?c d#e f\xE3\x80\x80",
       "http://example.com/a%20b?c%20d#e%20f"},
      {"HTTPS://bücher.example/x", "https://xn--bcher-kva.example/x"},
      {"https://example.com:8443", "https://example.com:8443/"},
  };
  for (const auto& [stored, href] : cases) {
    auto result = validate_entry_url(stored);
    ASSERT_TRUE(result.ok()) << stored;
    EXPECT_EQ(result->href(), href);
    auto secret = entry_href(stored);
    ASSERT_TRUE(secret.ok()) << stored;
    EXPECT_EQ(secret->view(), href);
  }
}

TEST(EntryUrlTest, RefusesInTheOrderOfTheChecks) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "Neteisingas svetainės adresas"},
      {"   ", "Neteisingas svetainės adresas"},
      {"example.com", "Neteisingas svetainės adresas"},
      {"http://exa mple.com", "Neteisingas svetainės adresas"},
      {"ftp://example.com/", "Leidžiami tik http:// ir https:// svetainių adresai"},
      {"mailto:a@example.com", "Leidžiami tik http:// ir https:// svetainių adresai"},
      {"javascript:alert(1)", "Leidžiami tik http:// ir https:// svetainių adresai"},
      {"file:///etc/passwd", "Leidžiami tik http:// ir https:// svetainių adresai"},
      {"http://user@example.com/", "Svetainės adresas negali turėti prisijungimo duomenų"},
      {"https://:secret@example.com/", "Svetainės adresas negali turėti prisijungimo duomenų"},
      // Credentials and a bad scheme: the scheme check comes first.
      {"ftp://user:pw@example.com/", "Leidžiami tik http:// ir https:// svetainių adresai"},
  };
  for (const auto& [stored, message] : cases) {
    auto result = validate_entry_url(stored);
    ASSERT_FALSE(result.ok()) << stored;
    EXPECT_EQ(error_text(result.error()), message) << stored;
  }
}

TEST(EntryUrlTest, QuestionFollowsThePageLanguage) {
  auto en = open_url_question("en", "https://example.com/");
  ASSERT_TRUE(en.ok());
  EXPECT_EQ(en->title, "Open website");
  EXPECT_EQ(en->text, "Open in the default browser?\n\nhttps://example.com/");
  auto lt = open_url_question("lt", "https://a.example/%s%n");
  ASSERT_TRUE(lt.ok());
  EXPECT_EQ(lt->text, "Atidaryti numatytojoje naršyklėje?\n\nhttps://a.example/%s%n");
  for (const char* code : {"", "EN", "en-US", "pl", "l"}) {
    auto refused = open_url_question(code, "https://example.com/");
    ASSERT_FALSE(refused.ok()) << code;
    EXPECT_EQ(error_text(refused.error()), "Nepalaikoma sąsajos kalba");
  }
}

}  // namespace
}  // namespace kelvora::shell
