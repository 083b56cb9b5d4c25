#include "core/url/url.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/json/tree.h"
#include "test_paths.h"

namespace kelvora::url {
namespace {

// Lone surrogate escapes cannot be held in UTF-8; a browser reads them as U+FFFD, so the
// test set's text is given the same reading before it is parsed as strict JSON.
std::string replace_lone_surrogates(const std::string& text) {
  auto surrogate_at = [&](std::size_t i) -> int {
    if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return 0;
    const char a = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 2])));
    const char b = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 3])));
    if (a != 'd') return 0;
    if (b >= '8' && b <= 'b') return 1;  // high
    if (b >= 'c' && b <= 'f') return 2;  // low
    return 0;
  };
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
      out.append(text, i, 2);
      i += 2;
      continue;
    }
    const int kind = surrogate_at(i);
    if (kind == 1 && surrogate_at(i + 6) == 2) {
      out.append(text, i, 12);
      i += 12;
    } else if (kind != 0) {
      out += "\\uFFFD";
      i += 6;
    } else {
      out += text[i++];
    }
  }
  return out;
}

std::string member(const json::Value& test, std::string_view key) {
  const json::Value* v = test.find(key);
  return v != nullptr && v->is_string() ? std::string(v->as_string().view()) : std::string();
}

TEST(UrlParserTest, WhatwgTestSetWithoutABase) {
  const auto dir = kelvora::testing::testdata_set("whatwg-url");
  if (!dir) GTEST_SKIP() << "whatwg-url test data not found (set KELVORA_TESTDATA)";
  std::ifstream file(*dir / "urltestdata.json", std::ios::binary);
  if (!file) GTEST_SKIP() << "whatwg-url/urltestdata.json not found";
  std::stringstream buffer;
  buffer << file.rdbuf();
  auto tests = json::parse_value(replace_lone_surrogates(buffer.str()));
  ASSERT_TRUE(tests.ok()) << error_text(tests.error());
  int checked = 0;
  for (const auto& test : tests->as_array()) {
    if (!test.is_object()) continue;  // comments
    const json::Value* base = test.find("base");
    // Cases parsed against about:blank behave as cases without a base, except fragment-only
    // input, which such a base resolves.
    const bool no_base = base == nullptr || base->is_null() ||
                         (base->is_string() && base->as_string().view() == "about:blank");
    const std::string input = member(test, "input");
    if (!no_base || input.find_first_not_of(" \t\n\r\f") == std::string::npos ||
        input[input.find_first_not_of(" \t\n\r\f")] == '#') {
      continue;
    }
    ++checked;
    const auto parsed = parse_url(input);
    const json::Value* failure = test.find("failure");
    if (failure != nullptr && failure->is_bool() && failure->as_bool()) {
      EXPECT_FALSE(parsed.has_value()) << "input " << input << " gave " << parsed->href();
      continue;
    }
    ASSERT_TRUE(parsed.has_value()) << "input " << input;
    EXPECT_EQ(parsed->href(), member(test, "href")) << "input " << input;
    EXPECT_EQ(parsed->scheme + ":", member(test, "protocol")) << input;
    EXPECT_EQ(parsed->username, member(test, "username")) << input;
    EXPECT_EQ(parsed->password, member(test, "password")) << input;
    EXPECT_EQ(parsed->host.value_or(""), member(test, "hostname")) << input;
    EXPECT_EQ(parsed->port ? std::to_string(*parsed->port) : "", member(test, "port")) << input;
    EXPECT_EQ(parsed->pathname(), member(test, "pathname")) << input;
    const std::string search = parsed->query && !parsed->query->empty() ? "?" + *parsed->query : "";
    EXPECT_EQ(search, member(test, "search")) << input;
    const std::string hash =
        parsed->fragment && !parsed->fragment->empty() ? "#" + *parsed->fragment : "";
    EXPECT_EQ(hash, member(test, "hash")) << input;
  }
  EXPECT_GT(checked, 300);
}

TEST(UrlParserTest, HostForms) {
  const std::pair<const char*, const char*> cases[] = {
      {"http://0x7F.1/", "http://127.0.0.1/"},
      {"http://[0:0::1]:8080/", "http://[::1]:8080/"},
      {"http://Ex%41mple.COM./a/../b/./c", "http://example.com./b/c"},
      {"sc://Host/x", "sc://Host/x"},
      {"https://xn--nxasmq6b.example/", "https://xn--nxasmq6b.example/"},
  };
  for (const auto& [input, href] : cases) {
    const auto parsed = parse_url(input);
    ASSERT_TRUE(parsed.has_value()) << input;
    EXPECT_EQ(parsed->href(), href);
  }
  for (const char* bad : {"http://256.0.0.1.2/", "http://[::1/", "http://a b/", "http://%00/",
                          "http://xn--/", "https://:443"}) {
    EXPECT_FALSE(parse_url(bad).has_value()) << bad;
  }
}

}  // namespace
}  // namespace kelvora::url
