#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

#include "config/asset_table.h"
#include "config/content_security_policy.h"
#include "shell/gtk/asset_scheme.h"

namespace kelvora::shell {
namespace {

std::string body_text(const ServedAsset& asset) {
  return std::string(asset.body.begin(), asset.body.end());
}

std::string sha256_source(const std::string& bytes) {
  unsigned char digest[32];
  unsigned int size = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr);
  unsigned char base64[64] = {};
  const int n = EVP_EncodeBlock(base64, digest, static_cast<int>(size));
  return "'sha256-" + std::string(reinterpret_cast<char*>(base64), static_cast<std::size_t>(n)) +
         "'";
}

class AssetTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    table_ = config::embedded_assets();
    if (table_.assets.empty())
      GTEST_SKIP() << "web/index.html does not exist yet; the table was packed empty";
  }
  config::AssetTable table_;
};

TEST_F(AssetTableTest, PathsAndContentTypes) {
  ASSERT_EQ(table_.assets.size(), 3u);
  ASSERT_NE(table_.find("/index.html"), nullptr);
  EXPECT_EQ(table_.find("/index.html")->content_type, "text/html");
  ASSERT_NE(table_.find("/assets/index-D-kGcD30.js"), nullptr);
  EXPECT_EQ(table_.find("/assets/index-D-kGcD30.js")->content_type, "text/javascript");
  ASSERT_NE(table_.find("/assets/index-D792jZz0.css"), nullptr);
  EXPECT_EQ(table_.find("/assets/index-D792jZz0.css")->content_type, "text/css");
  EXPECT_EQ(table_.find("/index.htm"), nullptr);
}

TEST_F(AssetTableTest, EveryAssetUnpacksToTheSourceFile) {
  for (const auto& asset : table_.assets) {
    auto served = unpack_asset(table_, asset.path);
    ASSERT_TRUE(served.has_value()) << asset.path;
    EXPECT_EQ(served->body.size(), asset.unpacked_size);
    EXPECT_LT(asset.compressed.size(), asset.unpacked_size) << asset.path;
    // The build stages the page here: the script as bundled from web/src, the others from web/.
    std::ifstream in(std::string(KELVORA_BINARY_DIR) + "/web-stage" + std::string(asset.path),
                     std::ios::binary);
    const std::string source((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
    EXPECT_EQ(body_text(*served), source) << asset.path << " differs from the staged page; rebuild";
    if (asset.path != "/assets/index-D-kGcD30.js") {
      std::ifstream written(std::string(KELVORA_SOURCE_DIR) + "/web" + std::string(asset.path),
                            std::ios::binary);
      EXPECT_EQ(source, std::string((std::istreambuf_iterator<char>(written)),
                                    std::istreambuf_iterator<char>()))
          << asset.path << " differs from web/; rebuild";
    }
  }
  // "/" is the start page; unknown paths are not served.
  EXPECT_EQ(unpack_asset(table_, "/")->body, unpack_asset(table_, "/index.html")->body);
  EXPECT_FALSE(unpack_asset(table_, "/assets/").has_value());
  EXPECT_FALSE(unpack_asset(table_, "/../index.html").has_value());
}

TEST_F(AssetTableTest, IndexReferencesAreExactlyTheTableKeys) {
  const std::string html = body_text(*unpack_asset(table_, "/index.html"));
  std::set<std::string> referenced;
  const std::regex attribute(R"((?:src|href)\s*=\s*["']([^"']+)["'])");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), attribute);
       it != std::sregex_iterator(); ++it) {
    referenced.insert((*it)[1].str());
  }
  std::set<std::string> keys;
  for (const auto& asset : table_.assets) {
    if (asset.path != "/index.html") keys.insert(std::string(asset.path));
  }
  EXPECT_EQ(referenced, keys);
}

TEST_F(AssetTableTest, HashSourceMatchesTheServedScript) {
  const std::string script = body_text(*unpack_asset(table_, "/assets/index-D-kGcD30.js"));
  EXPECT_EQ(table_.script_hash_source.size(), 53u);
  EXPECT_EQ(table_.script_hash_source, sha256_source(script));
  const std::string served = config::served_content_security_policy(config::CONTENT_SECURITY_POLICY,
                                                                    table_.script_hash_source);
  EXPECT_EQ(served.size(), 332u);
  // The folder for the browser tests carries the same header text and the same files.
  std::ifstream csp(std::string(KELVORA_BINARY_DIR) + "/web-dist/csp.txt", std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(csp)),
                            std::istreambuf_iterator<char>());
  EXPECT_EQ(written, served);
  std::ifstream dist(std::string(KELVORA_BINARY_DIR) + "/web-dist/assets/index-D-kGcD30.js",
                     std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(dist)), std::istreambuf_iterator<char>()),
            script);
}

}  // namespace
}  // namespace kelvora::shell
