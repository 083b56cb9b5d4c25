#include "shell/navigation_guard.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvora::shell {
namespace {

struct GuardCase {
  const char* url;
  bool development;
  bool allowed;
};

TEST(NavigationGuardTest, AllowsOnlyTheProgramsOwnOrigins) {
  const GuardCase cases[] = {
      {"kelvora://localhost/index.html", false, true},
      {"kelvora://localhost:5000/anything", false, true},
      {"kelvora:index.html", false, true},  // no host at all
      {"kelvora://LOCALHOST/index.html", false, false},
      {"kelvora://evil.example/index.html", false, false},
      {"kelvora://user@localhost/index.html", false, false},
      {"https://kelvora.localhost/any/path?x#y", false, true},
      {"https://kelvora.localhost:443/", false, true},  // default port dropped by the parser
      {"https://kelvora.localhost:8080/", false, false},
      {"http://KELVORA.LOCALHOST/", false, true},  // special hosts are lower-cased
      {"http://user@kelvora.localhost/", false, false},
      {"http://user:pw@kelvora.localhost/", false, false},
      {"http://:pw@kelvora.localhost/", false, false},
      {"http://localhost:1420/", false, false},
      {"http://localhost:1420/", true, true},
      {"http://127.0.0.1:1420/", true, true},
      {"http://0x7f.0.0.1:1420/", true, true},  // IPv4 normalised before comparison
      {"https://localhost:1420/", true, false},
      {"http://localhost/", true, false},
      {"http://[::1]:1420/", true, false},
      {"https://example.com/", true, false},
      {"file:///etc/passwd", false, false},
      {"data:text/html,<script>1</script>", false, false},
      {"about:blank", false, false},
      {"blob:kelvora://localhost/1234", false, false},
      {"javascript:alert(1)", false, false},
  };
  for (const auto& c : cases) {
    const auto parsed = url::parse_url(c.url);
    ASSERT_TRUE(parsed.has_value()) << c.url;
    EXPECT_EQ(is_allowed_navigation(*parsed, c.development), c.allowed)
        << c.url << " development=" << c.development;
  }
}

TEST(NavigationGuardTest, HookRefusesWhatDoesNotParseAndNeverUsesDevelopment) {
  EXPECT_TRUE(guard_navigation("kelvora://localhost/index.html#main"));
  EXPECT_FALSE(guard_navigation("http://localhost:1420/"));
  EXPECT_FALSE(guard_navigation(""));
  EXPECT_FALSE(guard_navigation("not a url"));
  EXPECT_FALSE(guard_navigation("http://exa mple.com/"));
  EXPECT_FALSE(guard_navigation("https://kelvora.localhost:99999/"));
}

}  // namespace
}  // namespace kelvora::shell
