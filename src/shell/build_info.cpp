#include "shell/build_info.h"

#include "core/json/writer.h"

namespace kelvora::shell {

namespace {

constexpr std::string_view kArchitecture =
#if defined(__x86_64__)
    "x64";
#elif defined(__aarch64__)
    "arm64";
#elif defined(__i386__)
    "x86";
#elif defined(__arm__)
    "arm";
#else
    "unknown";
#endif

std::string_view distribution_mode_text(DistributionMode mode) {
  return mode == DistributionMode::Installed ? "Installed" : "Portable";
}

}  // namespace

BuildInfo get_build_info() {
  return BuildInfo{
      .version = "1.0.0",
      .distribution_mode = DistributionMode::Portable,
      .architecture = kArchitecture,
      .product_name = "Kelvora",
  };
}

SecretText write_build_info(const BuildInfo& info) {
  json::Writer writer;
  writer.begin_object();
  writer.key("version");
  writer.string(info.version);
  writer.key("distributionMode");
  writer.string(distribution_mode_text(info.distribution_mode));
  writer.key("architecture");
  writer.string(info.architecture);
  writer.key("productName");
  writer.string(info.product_name);
  writer.end_object();
  return writer.take();
}

Result<SecretText> run_get_build_info(CommandContext& /*context*/, json::Value& /*payload*/) {
  return write_build_info(get_build_info());
}

}  // namespace kelvora::shell
