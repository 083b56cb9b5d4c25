// What kelvora-harness hands to the commands: the new-vault costs of its command line and the
// clock that tests set.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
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

}  // namespace
}  // namespace kelvora::testing
