// Copying to the clipboard with its timed clear, and opening an entry's address, through the
// harness's scripted clipboard, clock, questions and browser.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "core/json/tree.h"
#include "harness_client.h"
#include "test_paths.h"

namespace kelvora::testing {
namespace {

// The id of the first element of `list` ("categories") or of its last ("entries") in a view.
std::string view_id(const std::string& json, std::string_view list) {
  auto value = json::parse_value(json);
  if (!value.ok() || value->find(list) == nullptr) return {};
  const auto& items = value->find(list)->as_array();
  if (items.empty()) return {};
  const json::Value& item = list == "entries" ? items.back() : items.front();
  const json::Value* id = item.find("id");
  return id != nullptr && id->is_string() ? std::string(id->as_string().view()) : "";
}

class ClipboardAndUrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    harness.queue_dialogs("[{\"path\":" + json_quote((dir / "c.kvl").string()) + "}]");
    auto created = harness.call(
        "create_vault", R"({"password":"correct horse battery staple","requireKeyfile":false})");
    ASSERT_TRUE(created.ok) << created.line;
    category = view_id(created.value, "categories");
    harness.asked();
  }

  std::string add(std::string_view password, std::string_view url) {
    auto answer =
        harness.call("add_or_update_entry", std::string(R"({"input":[null,"Site","me",)") +
                                                json_quote(password) + "," + json_quote(url) +
                                                R"(,"",")" + category + R"(",""]})");
    EXPECT_TRUE(answer.ok) << answer.line;
    return view_id(answer.value, "entries");
  }

  TempDir dir;
  HarnessClient harness;
  std::string category;
};

// The scripted clock moves from any time it can be set to, and stops at its end.
TEST_F(ClipboardAndUrlTest, ScriptedClockAdvancesFromYearZeroAndStopsAtItsEnd) {
  harness.set_clock("0000-01-01T00:00:00Z");
  ASSERT_TRUE(harness.call("copy_secret", R"({"value":"early-secret"})").ok);
  harness.advance_clock(19);
  EXPECT_EQ(harness.clipboard(), "early-secret");
  harness.advance_clock(1);
  EXPECT_EQ(harness.clipboard(), std::nullopt);
  // A step past the end of time runs every timer instead of wrapping round before them.
  ASSERT_TRUE(harness.call("copy_secret", R"({"value":"late-secret"})").ok);
  harness.advance_clock(std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(harness.clipboard(), std::nullopt);
  ASSERT_TRUE(harness.call("copy_secret", R"({"value":"last-secret"})").ok);
  harness.advance_clock(std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(harness.clipboard(), std::nullopt);
}

TEST_F(ClipboardAndUrlTest, CopyIsClearedAfterTwentySecondsOnlyWhileUnchanged) {
  harness.set_clock("2027-01-01T00:00:00Z");
  ASSERT_TRUE(harness.call("copy_secret", R"({"value":"first-secret"})").ok);
  EXPECT_EQ(harness.clipboard(), "first-secret");
  harness.advance_clock(5);
  ASSERT_TRUE(harness.call("copy_secret", R"({"value":"second-secret"})").ok);
  harness.advance_clock(15);  // the first copy's timer finds a newer copy and does nothing
  EXPECT_EQ(harness.clipboard(), "second-secret");
  harness.advance_clock(5);
  EXPECT_EQ(harness.clipboard(), std::nullopt);

  // Another program's text is left alone.
  ASSERT_TRUE(harness.call("copy_secret", R"({"value":"third"})").ok);
  harness.set_clipboard("the user's own text");
  harness.advance_clock(20);
  EXPECT_EQ(harness.clipboard(), "the user's own text");

  // One trailing character more is not the copied text.
  ASSERT_TRUE(harness.call("copy_secret", R"({"value":"fourth"})").ok);
  harness.set_clipboard("fourth ");
  harness.advance_clock(20);
  EXPECT_EQ(harness.clipboard(), "fourth ");
}

TEST_F(ClipboardAndUrlTest, CopyLimitsAndLockClearsAtOnce) {
  EXPECT_TRUE(harness.call("copy_secret", "{\"value\":\"" + std::string(256, 'a') + "\"}").ok);
  EXPECT_EQ(harness.call("copy_secret", "{\"value\":\"" + std::string(257, 'a') + "\"}").error,
            "Laukas „Slaptažodis“ viršija leistiną 256 baitų dydį");
  std::string wide;
  for (int i = 0; i < 86; ++i) wide += "\xE2\x82\xAC";  // 86 characters, 258 bytes
  EXPECT_EQ(harness.call("copy_secret", "{\"value\":\"" + wide + "\"}").error,
            "Laukas „Slaptažodis“ viršija leistiną 256 baitų dydį");
  EXPECT_EQ(harness.clipboard(), std::string(256, 'a'));

  const std::string id = add("", "https://example.com");
  ASSERT_TRUE(harness.call("copy_entry_password", "{\"id\":\"" + id + "\"}").ok);
  EXPECT_EQ(harness.clipboard(), "");  // an empty password is copied as it is
  const std::string other = add("p@ss \"w\"", "https://example.com");
  ASSERT_TRUE(harness.call("copy_entry_password", "{\"id\":\"" + other + "\"}").ok);
  EXPECT_EQ(harness.clipboard(), "p@ss \"w\"");
  EXPECT_EQ(
      harness.call("copy_entry_password", R"({"id":"00000000-0000-4000-8000-000000000000"})").error,
      "Įrašas nerastas");
  ASSERT_TRUE(harness.call("lock_vault").ok);
  EXPECT_EQ(harness.clipboard(), std::nullopt);
  EXPECT_EQ(harness.call("copy_entry_password", "{\"id\":\"" + other + "\"}").error,
            "Seifas užrakintas");
}

TEST_F(ClipboardAndUrlTest, OpenEntryUrlAsksInThePageLanguageAndOpensOnlyOnYes) {
  const std::string id = add("x", "  https://EXAMPLE.com  ");
  harness.queue_dialogs(R"([{"yes":false}])");
  ASSERT_EQ(harness.call("open_entry_url", "{\"id\":\"" + id + "\",\"language\":\"en\"}").value,
            "null");
  auto asked = harness.asked();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].find(R"("kind":"question")"), std::string::npos) << asked[0];
  EXPECT_NE(asked[0].find(R"("title":"Open website")"), std::string::npos) << asked[0];
  EXPECT_NE(asked[0].find(R"(Open in the default browser?\n\nhttps://example.com/)"),
            std::string::npos)
      << asked[0];
  EXPECT_TRUE(harness.opened().empty());

  harness.queue_dialogs(R"([{"yes":true}])");
  ASSERT_TRUE(harness.call("open_entry_url", "{\"id\":\"" + id + "\",\"language\":\"lt\"}").ok);
  EXPECT_EQ(harness.opened(), std::vector<std::string>{"https://example.com/"});
  ASSERT_EQ(harness.asked().size(), 1u);

  // A language outside the six fails after the address check, with no dialog.
  EXPECT_EQ(harness.call("open_entry_url", "{\"id\":\"" + id + "\",\"language\":\"EN\"}").error,
            "Nepalaikoma sąsajos kalba");
  EXPECT_TRUE(harness.asked().empty());
}

TEST_F(ClipboardAndUrlTest, OpenEntryUrlRefusesBadAddressesWithoutAQuestion) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "Neteisingas svetainės adresas"},
      {"example.com", "Neteisingas svetainės adresas"},
      {"javascript:alert(1)", "Leidžiami tik http:// ir https:// svetainių adresai"},
      {"https://user:pw@example.com/", "Svetainės adresas negali turėti prisijungimo duomenų"},
  };
  for (const auto& [address, message] : cases) {
    const std::string id = add("x", address);
    EXPECT_EQ(harness.call("open_entry_url", "{\"id\":\"" + id + "\",\"language\":\"xx\"}").error,
              message)
        << address;
  }
  EXPECT_EQ(harness
                .call("open_entry_url",
                      R"({"id":"00000000-0000-4000-8000-000000000000","language":"lt"})")
                .error,
            "Įrašas nerastas");
  EXPECT_TRUE(harness.asked().empty());
  EXPECT_TRUE(harness.opened().empty());
}

}  // namespace
}  // namespace kelvora::testing
