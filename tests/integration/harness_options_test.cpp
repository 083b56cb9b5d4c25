// What kelvora-harness hands to the commands: the new-vault costs of its command line and the
// clock that tests set.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "harness_client.h"
#include "test_paths.h"

namespace kelvora::testing {
namespace {

// Creates a vault at a fresh path and returns the file's readable start (magic and header).
std::string create_vault_header(HarnessClient& harness, const TempDir& dir) {
  const std::string path = (dir / "v.kvl").string();
  harness.queue_dialogs("[{\"path\":" + json_quote(path) + "}]");
  const HarnessAnswer created = harness.call(
      "create_vault", R"({"password":"correct horse battery staple","requireKeyfile":false})");
  EXPECT_TRUE(created.ok) << created.line;
  std::ifstream file(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return bytes.substr(0, std::min<std::size_t>(bytes.size(), 512));
}

TEST(HarnessOptionsTest, NewVaultCostsReachTheHeaderOfCreatedVaults) {
  TempDir dir;
  HarnessClient harness({"--new-vault-costs", "512,2,1"});
  const std::string header = create_vault_header(harness, dir);
  EXPECT_NE(header.find(R"("memoryKib":512,"iterations":2,"lanes":1,)"), std::string::npos)
      << header;
}

TEST(HarnessOptionsTest, WithoutTheOptionVaultsGetTheDefaultCosts) {
  TempDir dir;
  HarnessClient harness(std::vector<std::string>{});
  const std::string header = create_vault_header(harness, dir);
  EXPECT_NE(header.find(R"("memoryKib":65536,"iterations":3,"lanes":4,)"), std::string::npos)
      << header;
}

TEST(HarnessOptionsTest, CommandsReadTheClockThatTheTestSets) {
  TempDir dir;
  HarnessClient harness;
  harness.set_clock("2027-01-01T00:00:00Z");
  harness.advance_clock(90);
  const std::string header = create_vault_header(harness, dir);
  EXPECT_NE(header.find(R"("createdAt":"2027-01-01T00:01:30Z")"), std::string::npos) << header;
}

// The hard core-size limit of a process, as /proc/<pid>/limits shows it ("unlimited" or bytes).
std::string hard_core_limit(pid_t pid) {
  std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
  std::string line;
  while (std::getline(limits, line)) {
    if (!line.starts_with("Max core file size")) continue;
    std::istringstream fields(line.substr(std::string_view("Max core file size").size()));
    std::string soft, hard;
    fields >> soft >> hard;
    return hard;
  }
  return "missing";
}

bool memory_readable(pid_t pid) {
  std::ifstream mem("/proc/" + std::to_string(pid) + "/mem", std::ios::binary);
  return mem.is_open();
}

// Like the window, the harness switches core dumps off and is not dumpable, so no other
// process of the user reads what it holds; --dumpable keeps what it inherited.
TEST(HarnessOptionsTest, CoreDumpsAreOffUnlessTheHarnessIsStartedDumpable) {
  HarnessClient guarded;
  HarnessClient dumpable({"--new-vault-costs", "256,1,1", "--dumpable"});
  // Both have read their command line once they answer.
  guarded.settle();
  dumpable.settle();
  EXPECT_EQ(hard_core_limit(guarded.pid()), "0");
  rlimit own{};
  ASSERT_EQ(getrlimit(RLIMIT_CORE, &own), 0);
  if (own.rlim_max != 0) {
    EXPECT_NE(hard_core_limit(dumpable.pid()), "0");
  }
  // Root reads any process's memory; another user reads only a dumpable one.
  if (geteuid() != 0) {
    EXPECT_FALSE(memory_readable(guarded.pid()));
    EXPECT_TRUE(memory_readable(dumpable.pid()));
  }
  EXPECT_EQ(guarded.finish(), 0);
  EXPECT_EQ(dumpable.finish(), 0);
}

}  // namespace
}  // namespace kelvora::testing
