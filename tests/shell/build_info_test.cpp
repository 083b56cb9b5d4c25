#include "shell/build_info.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvora::shell {
namespace {

TEST(BuildInfoTest, WritesTheFourFieldsInOrder) {
  const SecretText written = write_build_info(get_build_info());
#if defined(__x86_64__)
  EXPECT_EQ(written.view(),
            R"({"version":"1.0.0","distributionMode":"Portable","architecture":"x64",)"
            R"("productName":"Kelvora"})");
#else
  EXPECT_EQ(get_build_info().architecture.empty(), false);
#endif
}

TEST(BuildInfoTest, WritesEitherDistributionMode) {
  BuildInfo info = get_build_info();
  info.distribution_mode = DistributionMode::Installed;
  info.architecture = "arm64";
  EXPECT_EQ(std::string(write_build_info(info).view()),
            R"({"version":"1.0.0","distributionMode":"Installed","architecture":"arm64",)"
            R"("productName":"Kelvora"})");
}

}  // namespace
}  // namespace kelvora::shell
