// The command bridge as kelvora-harness plays it: answer lines, permissions, malformed lines and
// the control lines that need no vault.

#include <gtest/gtest.h>

#include <string>

#include "harness_client.h"
#include "shell/dispatcher_texts.h"

namespace kelvora::testing {
namespace {

TEST(HarnessLinesTest, GetBuildInfoAnswersByteForByte) {
  HarnessClient harness;
  harness.send_line(R"({"id":7,"cmd":"get_build_info","args":{}})");
  const HarnessAnswer answer = harness.wait_for(7);
#if defined(__x86_64__)
  EXPECT_EQ(answer.line, R"({"id":7,"ok":{"version":"1.0.0","distributionMode":"Portable",)"
                         R"("architecture":"x64","productName":"Kelvora"}})");
#else
  EXPECT_TRUE(answer.ok) << answer.line;
#endif
  EXPECT_EQ(harness.finish(), 0);
}

TEST(HarnessLinesTest, LockVaultWithAnEmptyObjectRepliesNull) {
  HarnessClient harness;
  const HarnessAnswer answer = harness.call("lock_vault", "{}");
  EXPECT_TRUE(answer.ok) << answer.line;
  EXPECT_EQ(answer.value, "null");
  // Without "args" the shell hands on an empty object.
  harness.send_line(R"({"id":50,"cmd":"lock_vault"})");
  EXPECT_EQ(harness.wait_for(50).line, R"({"id":50,"ok":null})");
}

TEST(HarnessLinesTest, UngrantedWindowOriginOrNameIsRefused) {
  HarnessClient harness;
  struct Case {
    std::string command, extra;
  };
  const Case refused[] = {
      {"get_build_info", R"("window":"other")"},
      {"get_build_info", R"("origin":"https://example.com")"},
      {"get_build_info", R"("window":"main","origin":"kelvora://localhost.evil")"},
      {"no_such_command", ""},
      {"plugin:dialog|message", ""},
  };
  for (const Case& c : refused) {
    const HarnessAnswer answer = harness.call(c.command, "{}", c.extra);
    EXPECT_FALSE(answer.ok) << answer.line;
    EXPECT_EQ(answer.error, shell::command_refused_text(c.command)) << answer.line;
  }
  // The defaults name the main window and the program's own page.
  EXPECT_TRUE(
      harness.call("get_build_info", "{}", R"("window":"main","origin":"kelvora://localhost")").ok);
}

TEST(HarnessLinesTest, ArgumentsAnyJsonValueAreJudgedByTheDispatcher) {
  HarnessClient harness;
  EXPECT_TRUE(harness.call("get_build_info", "[1,2,3]").ok);
  EXPECT_TRUE(harness.call("get_build_info", "null").ok);
}

TEST(HarnessLinesTest, MalformedLinesAreAnsweredWithAHarnessError) {
  HarnessClient harness;
  struct Case {
    std::string line;
    std::optional<std::int64_t> id;
  };
  const Case malformed[] = {
      {"this is not json", std::nullopt},
      {R"({"id":1,"cmd":"get_build_info")", std::nullopt},
      {R"([1,2])", std::nullopt},
      {R"({"cmd":"get_build_info"})", std::nullopt},
      {R"({"id":"9","cmd":"get_build_info"})", std::nullopt},
      {R"({"id":1.5,"cmd":"get_build_info"})", std::nullopt},
      {R"({"id":11})", 11},
      {R"({"id":12,"cmd":"get_build_info","ctl":"asked"})", 12},
      {R"({"id":13,"cmd":5})", 13},
      {R"({"id":14,"cmd":"get_build_info","window":1})", 14},
      {R"({"id":15,"ctl":"no_such_control"})", 15},
      {R"({"id":16,"ctl":"dialogs"})", 16},
      {R"({"id":17,"ctl":"dialogs","answers":[{"path":"/a","cancel":true}]})", 17},
      {R"({"id":18,"ctl":"dialogs","answers":[{"cancel":false}]})", 18},
      {R"({"id":19,"ctl":"dialogs","answers":[{"yes":"yes"}]})", 19},
      {R"({"id":20,"ctl":"clock","now":"yesterday"})", 20},
      {R"({"id":21,"ctl":"clock","advance":-1})", 21},
      {R"({"id":22,"ctl":"clock","advance":1.5})", 22},
      {R"({"id":23,"ctl":"clock"})", 23},
      {R"({"id":24,"ctl":"clipboard","set":5})", 24},
      {R"({"id":-3,"ctl":7})", -3},
  };
  for (const Case& c : malformed) {
    harness.send_line(c.line);
    const HarnessAnswer answer = harness.wait_for(c.id);
    EXPECT_FALSE(answer.ok) << c.line << " -> " << answer.line;
    EXPECT_EQ(answer.error.rfind("harness: ", 0), 0u) << c.line << " -> " << answer.line;
  }
  // The harness is still serving, and none of the lines changed anything.
  EXPECT_TRUE(harness.call("get_build_info").ok);
  EXPECT_EQ(harness.clipboard(), std::nullopt);
  EXPECT_TRUE(harness.asked().empty());
  EXPECT_EQ(harness.finish(), 0);
}

TEST(HarnessLinesTest, BlankLinesAreSkipped) {
  HarnessClient harness;
  harness.send_line("");
  harness.send_line("   ");
  harness.send_line(R"({"id":1,"cmd":"get_build_info"})");
  const HarnessAnswer answer = harness.wait_for(1);
  EXPECT_TRUE(answer.ok) << answer.line;
  EXPECT_EQ(harness.finish(), 0);
}

TEST(HarnessLinesTest, ClipboardControlReadsAndSetsTheText) {
  HarnessClient harness;
  EXPECT_EQ(harness.clipboard(), std::nullopt);
  harness.set_clipboard("other program's \"text\" \xc3\xa4");
  EXPECT_EQ(harness.clipboard(), "other program's \"text\" \xc3\xa4");
}

TEST(HarnessLinesTest, OpenedStartsEmptyAndClockLinesAreAccepted) {
  HarnessClient harness;
  EXPECT_TRUE(harness.opened().empty());
  harness.set_clock("2027-01-01T00:00:00Z");
  harness.advance_clock(20);
  // With no dialog held, release changes nothing.
  const HarnessAnswer released = harness.control("release");
  EXPECT_TRUE(released.ok) << released.line;
  EXPECT_EQ(released.value, "null");
}

TEST(HarnessLinesTest, InvalidCostArgumentsStopTheHarnessWithAUsageStatus) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--new-vault-costs", "1,2"},
                                             {"--new-vault-costs", "a,b,c"},
                                             {"--new-vault-costs", "0,1,1"},
                                             {"--new-vault-costs"},
                                             {"--unknown"}}) {
    HarnessClient harness(args);
    EXPECT_EQ(harness.finish(), 2) << args[0];
  }
  HarnessClient accepted({"--new-vault-costs=512,2,1"});
  EXPECT_TRUE(accepted.call("get_build_info").ok);
  EXPECT_EQ(accepted.finish(), 0);
}

}  // namespace
}  // namespace kelvora::testing
