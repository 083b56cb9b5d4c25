#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/json/tree.h"
#include "core/json/writer.h"
#include "shell/gtk/application.h"
#include "shell/gtk/gtk_dialog_service.h"
#include "shell/gtk/guarded.h"
#include "shell/gtk/script_bridge.h"

namespace kelvora::shell {
namespace {

TEST(BridgeEnvelopeTest, OkCarriesTheReplyAsIs) {
  EXPECT_EQ(ok_envelope(SecretText("null")).view(), R"({"ok":true,"value":null})");
  EXPECT_EQ(ok_envelope(SecretText(R"({"a":[1,"x"]})")).view(),
            R"({"ok":true,"value":{"a":[1,"x"]}})");
}

TEST(BridgeEnvelopeTest, AReplyWithRoomIsWrappedInItsOwnBuffer) {
  // A large reply (a vault view) is not copied into a second buffer: the writer's spare room
  // holds the envelope, and the NUL the sink adds fits as well.
  std::string value = "[";
  for (int i = 0; i < 10'000; ++i) value += "\"entry\",";
  value.back() = ']';
  SecretText reply;
  reply.reserve(value.size() + 64);
  reply.append(value);
  const char* const written_at = reply.data();
  SecretText envelope = ok_envelope(std::move(reply));
  EXPECT_EQ(envelope.data(), written_at);
  EXPECT_EQ(envelope.view(), R"({"ok":true,"value":)" + value + "}");
  envelope.push_back('\0');
  EXPECT_EQ(envelope.data(), written_at);
  // Without room, the envelope still comes out whole, room for the NUL included.
  SecretText tight(std::string_view("[1,2]"));
  SecretText grown = ok_envelope(std::move(tight));
  EXPECT_EQ(grown.view(), R"({"ok":true,"value":[1,2]})");
  EXPECT_GT(grown.capacity(), grown.size());
}

TEST(BridgeEnvelopeTest, ErrorIsOneJsonString) {
  EXPECT_EQ(error_envelope("Seifas užrakintas").view(),
            R"({"ok":false,"error":"Seifas užrakintas"})");
  EXPECT_EQ(error_envelope("a\"b\\c\nd\x01").view(), R"({"ok":false,"error":"a\"b\\c\nd\u0001"})");
  // Whatever the text holds, the page reads back exactly that text.
  for (const std::string& text : {std::string("\x1f</script>\u2028\"'"), std::string("x\0y", 3)}) {
    const auto parsed = json::parse_value(error_envelope(text).view());
    ASSERT_TRUE(parsed.ok()) << error_envelope(text).view();
    EXPECT_EQ(parsed->find("error")->as_string().view(), text);
  }
}

TEST(BridgeEnvelopeTest, AsciiFormReadsBackAsTheSameText) {
  struct Case {
    std::string text;
    std::string_view ascii;
  };
  const std::vector<Case> cases = {
      {"Paskyra", R"(["Paskyra"])"},     {"svetainėje", R"(["svetain\u0117je"])"},
      {"€ ž", R"(["\u20ac \u017e"])"},   {"\U0001F511 raktas", R"(["\ud83d\udd11 raktas"])"},
      {"a\"b\\c\n", R"(["a\"b\\c\n"])"},
  };
  for (const Case& c : cases) {
    json::Writer writer;
    writer.begin_array();
    writer.string(c.text);
    writer.end_array();
    const SecretText written = writer.take();
    const SecretText ascii = ascii_json(written.view());
    EXPECT_EQ(ascii.view(), c.ascii) << c.text;
    const auto parsed = json::parse_value(ascii.view());
    ASSERT_TRUE(parsed.ok()) << ascii.view();
    EXPECT_EQ(parsed->as_array().at(0).as_string().view(), c.text);
  }
  // A character that is not ASCII is found wherever it falls among the eight-byte words read.
  for (std::size_t before = 0; before < 18; ++before) {
    const std::string a(before, 'a');
    EXPECT_EQ(ascii_json(a + "\xc4\x97" + "bbbbbbbbb" + "\xff").view(), a + "\\u0117bbbbbbbbb\xff")
        << before;
  }
  // A byte that begins no UTF-8 sequence is kept, so the text stays as ill-formed as it was.
  EXPECT_EQ(ascii_json("[\"\xff\xc4\"]").view(), "[\"\xff\xc4\"]");
  EXPECT_EQ(ascii_json("[\"ab\xff"
                       "cd\xc4\x97"
                       "ef\xe2\x82\"]")
                .view(),
            "[\"ab\xff"
            "cd\\u0117ef\xe2\x82\"]");
}

TEST(GuardedCallbackTest, AThrowStopsAtTheBoundaryAndTheFallbackIsAnswered) {
  bool ran = false;
  guarded([&] {
    ran = true;
    throw std::runtime_error("fault in a callback");
  });
  EXPECT_TRUE(ran);
  EXPECT_EQ(guarded([]() -> int { throw std::bad_alloc(); }, -1), -1);
  EXPECT_EQ(guarded([] { return 7; }, -1), 7);
  EXPECT_FALSE(guarded([]() -> bool { throw 3; }, false));
}

TEST(BridgeOriginTest, OriginOfTheViewsAddress) {
  EXPECT_EQ(page_origin("kelvora://localhost/index.html"), "kelvora://localhost");
  EXPECT_EQ(page_origin("kelvora://localhost:5000/x"), "kelvora://localhost:5000");
  EXPECT_EQ(page_origin("kelvora://LOCALHOST/index.html"), "kelvora://LOCALHOST");
  EXPECT_EQ(page_origin("https://kelvora.localhost/"), "https://kelvora.localhost");
  EXPECT_EQ(page_origin("about:blank"), "");
  EXPECT_EQ(page_origin(nullptr), "");
}

TEST(FileFilterTest, PatternMatchesEveryLetterCase) {
  EXPECT_EQ(case_insensitive_pattern("kvl"), "*.[kK][vV][lL]");
  EXPECT_EQ(case_insensitive_pattern("json"), "*.[jJ][sS][oO][nN]");
  EXPECT_EQ(case_insensitive_pattern("a1*"), "*.[aA]1[*]");

  auto matches = [](const std::string& pattern, const char* name) {
    GtkFileFilter* filter = gtk_file_filter_new();
    g_object_ref_sink(filter);
    gtk_file_filter_add_pattern(filter, pattern.c_str());
    GtkFileFilterInfo info{};
    info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
    info.display_name = name;
    const bool result = gtk_file_filter_filter(filter, &info) != FALSE;
    g_object_unref(filter);
    return result;
  };
  // GTK matches patterns case-sensitively, hence the bracket form.
  EXPECT_FALSE(matches("*.kvl", "Seifas.KVL"));
  for (const char* name : {"seifas.kvl", "Seifas.KVL", "x.Kvl"}) {
    EXPECT_TRUE(matches(case_insensitive_pattern("kvl"), name)) << name;
  }
  EXPECT_FALSE(matches(case_insensitive_pattern("kvl"), "seifas.kvl.bak"));
}

// The vault's open dialog lists the copies a save leaves beside a vault, which a failed open
// names ("... Rasta galiojanti atsarginė kopija '.../r.kvl.bak'"), so they can be picked in it.
TEST(FileFilterTest, TheVaultFilterListsTheCopiesBesideAVault) {
  const FileFilter vaults{"Kelvora", {"kvl"}, {".tmp", ".bak"}};
  EXPECT_EQ(file_filter_patterns(vaults),
            (std::vector<std::string>{"*.[kK][vV][lL]", "*.[kK][vV][lL].[tT][mM][pP]",
                                      "*.[kK][vV][lL].[bB][aA][kK]"}));
  GtkFileFilter* filter = new_file_filter(vaults);
  g_object_ref_sink(filter);
  EXPECT_STREQ(gtk_file_filter_get_name(filter), "Kelvora");
  const auto listed = [&](const char* name) {
    GtkFileFilterInfo info{};
    info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
    info.display_name = name;
    return gtk_file_filter_filter(filter, &info) != FALSE;
  };
  for (const char* name :
       {"r.kvl", "r.kvl.tmp", "r.kvl.bak", "R.KVL.BAK", "r.kvl.bak.tmp.20261216T040000Z.kvl"}) {
    EXPECT_TRUE(listed(name)) << name;
  }
  for (const char* name : {"r.kvl.lock", "r.kvl.bak.tmp", "r.kvl.bak.old", "r.bak", "notes.txt"}) {
    EXPECT_FALSE(listed(name)) << name;
  }
  g_object_unref(filter);
  // A filter without sibling suffixes lists its extensions only.
  EXPECT_EQ(file_filter_patterns(FileFilter{"JSON", {"json"}, {}}),
            std::vector<std::string>{"*.[jJ][sS][oO][nN]"});
}

TEST(WebKitVersionTest, AtLeastTwoFourty) {
  EXPECT_TRUE(webkit_version_supported(2, 40));
  EXPECT_TRUE(webkit_version_supported(2, 50));
  EXPECT_TRUE(webkit_version_supported(3, 0));
  EXPECT_FALSE(webkit_version_supported(2, 38));
  EXPECT_FALSE(webkit_version_supported(1, 99));
}

}  // namespace
}  // namespace kelvora::shell
