#include "vault/key_derivation.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <argon2.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

#include "child_process.h"
#include "core/sanitizer_build.h"
#include "core/secret_arena.h"
#include "test_paths.h"
#include "test_vector_json.h"
#include "vault/keyfile.h"
#include "vault_test_files.h"

namespace kelvora::vault {
namespace {

using testing::from_hex;
using testing::TempDir;

std::vector<std::uint8_t> key_bytes(const Key32& key) {
  return {key.data(), key.data() + 32};
}

HeaderParameters params(std::uint32_t memory, std::uint32_t iterations, std::uint32_t lanes,
                        std::vector<std::uint8_t> salt) {
  HeaderParameters p;
  p.memory_kib = memory;
  p.iterations = iterations;
  p.lanes = lanes;
  p.salt = std::move(salt);
  return p;
}

SecretText password_from(const std::vector<std::uint8_t>& bytes) {
  return SecretText(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::optional<testing::VectorJson> vectors(const std::string& name) {
  auto dir = testing::testdata_set("argon2-kats");
  if (!dir) return std::nullopt;
  return testing::read_vector_json((*dir / name).string());
}

TEST(KeyDerivation, MatchesArgon2idVectorsWithoutSecret) {
  auto file = vectors("argon2id-no-secret.json");
  if (!file) GTEST_SKIP() << "argon2-kats test data not found";
  ASSERT_EQ((*file)["version"].u64(), 19u);
  int checked = 0;
  for (const auto& v : (*file)["vectors"].items) {
    SCOPED_TRACE(v["name"].text);
    ASSERT_EQ(v["tagLength"].u64(), 32u);
    auto key = derive_vault_key(
        password_from(from_hex(v["passwordHex"].text)), std::nullopt, false,
        params(static_cast<std::uint32_t>(v["memoryKib"].u64()),
               static_cast<std::uint32_t>(v["iterations"].u64()),
               static_cast<std::uint32_t>(v["lanes"].u64()), from_hex(v["saltHex"].text)));
    ASSERT_TRUE(key.ok()) << error_text(key.error());
    EXPECT_EQ(key_bytes(*key), from_hex(v["tagHex"].text));
    ++checked;
  }
  EXPECT_EQ(checked, 6);
}

// The keyfile vector's password is text, one 0x00 byte and 32 bytes: exactly what the derivation
// builds from a password and a keyfile, so reading the keyfile and joining them is checked too.
TEST(KeyDerivation, PasswordAndKeyfileMatchTheJoinedVector) {
  auto file = vectors("argon2id-no-secret.json");
  if (!file) GTEST_SKIP() << "argon2-kats test data not found";
  const testing::VectorJson* vector = nullptr;
  for (const auto& v : (*file)["vectors"].items)
    if (v["name"].text == "binary-password-with-nul") vector = &v;
  ASSERT_NE(vector, nullptr);
  const auto joined = from_hex((*vector)["passwordHex"].text);
  ASSERT_EQ(joined.size(), 43u);
  const std::vector<std::uint8_t> text(joined.begin(), joined.end() - 33);
  ASSERT_EQ(joined[text.size()], 0x00);
  TempDir dir;
  testing::write_bytes(dir / "key.bin", {joined.end() - 32, joined.end()});

  auto key = derive_vault_key(password_from(text), (dir / "key.bin").string(), true,
                              params(static_cast<std::uint32_t>((*vector)["memoryKib"].u64()),
                                     static_cast<std::uint32_t>((*vector)["iterations"].u64()),
                                     static_cast<std::uint32_t>((*vector)["lanes"].u64()),
                                     from_hex((*vector)["saltHex"].text)));
  ASSERT_TRUE(key.ok()) << error_text(key.error());
  EXPECT_EQ(key_bytes(*key), from_hex((*vector)["tagHex"].text));
}

// The library we link must be Argon2id version 0x13: the reference vector (which uses a secret
// value and associated data, never passed by the vault) and the KAT file agree with it.
TEST(KeyDerivation, LinkedLibraryMatchesTheReferenceVector) {
  auto v = vectors("rfc9106-argon2id.json");
  if (!v) GTEST_SKIP() << "argon2-kats test data not found";
  auto pwd = from_hex((*v)["passwordHex"].text);
  auto salt = from_hex((*v)["saltHex"].text);
  auto secret = from_hex((*v)["secretHex"].text);
  auto ad = from_hex((*v)["associatedDataHex"].text);
  std::vector<std::uint8_t> out(32);
  argon2_context context{};
  context.out = out.data();
  context.outlen = 32;
  context.pwd = pwd.data();
  context.pwdlen = static_cast<std::uint32_t>(pwd.size());
  context.salt = salt.data();
  context.saltlen = static_cast<std::uint32_t>(salt.size());
  context.secret = secret.data();
  context.secretlen = static_cast<std::uint32_t>(secret.size());
  context.ad = ad.data();
  context.adlen = static_cast<std::uint32_t>(ad.size());
  context.t_cost = static_cast<std::uint32_t>((*v)["iterations"].u64());
  context.m_cost = static_cast<std::uint32_t>((*v)["memoryKib"].u64());
  context.lanes = static_cast<std::uint32_t>((*v)["lanes"].u64());
  context.threads = context.lanes;
  context.version = ARGON2_VERSION_13;
  ASSERT_EQ(argon2_ctx(&context, Argon2_id), ARGON2_OK);
  EXPECT_EQ(out, from_hex((*v)["tagHex"].text));

  std::ifstream kat(*testing::testdata_set("argon2-kats") / "kats" / "argon2id");
  std::stringstream text;
  text << kat.rdbuf();
  const std::string hex = (*v)["tagHex"].text;
  std::string spaced;
  for (std::size_t i = 0; i < hex.size(); i += 2) spaced += (i ? " " : "") + hex.substr(i, 2);
  EXPECT_NE(text.str().find("Tag: " + spaced), std::string::npos);
}

class KeyfileDerivation : public ::testing::Test {
 protected:
  HeaderParameters cheap = params(8, 1, 1, std::vector<std::uint8_t>(16, 0x42));
  TempDir dir;

  Result<Key32> derive(std::string_view password, std::optional<std::string> path, bool required) {
    return derive_vault_key(SecretText(password), std::move(path), required, cheap);
  }
  std::string keyfile(const std::string& name, std::vector<std::uint8_t> bytes) {
    testing::write_bytes(dir / name, bytes);
    return (dir / name).string();
  }
};

TEST_F(KeyfileDerivation, IgnoresTheKeyfileWhenNotRequired) {
  auto without = derive("pw", std::nullopt, false);
  auto with_missing = derive("pw", (dir / "does-not-exist").string(), false);
  ASSERT_TRUE(without.ok() && with_missing.ok());
  EXPECT_TRUE(without->equals(*with_missing));
}

TEST_F(KeyfileDerivation, KeyDependsOnTheKeyfileAndTheSeparator) {
  const auto a = keyfile("a", std::vector<std::uint8_t>(32, 1));
  const auto b = keyfile("b", std::vector<std::uint8_t>(32, 2));
  auto key_a = derive("pw", a, true);
  auto key_b = derive("pw", b, true);
  auto key_plain = derive("pw", std::nullopt, false);
  ASSERT_TRUE(key_a.ok() && key_b.ok() && key_plain.ok());
  EXPECT_FALSE(key_a->equals(*key_b));
  EXPECT_FALSE(key_a->equals(*key_plain));

  // An empty password with a keyfile hashes 0x00 and the 32 bytes: 33 bytes.
  std::vector<std::uint8_t> joined(1, 0x00);
  joined.insert(joined.end(), 32, 1);
  auto from_file = derive("", a, true);
  auto direct = derive_vault_key(password_from(joined), std::nullopt, false, cheap);
  ASSERT_TRUE(from_file.ok() && direct.ok());
  EXPECT_TRUE(from_file->equals(*direct));
}

TEST_F(KeyfileDerivation, RefusesBadKeyfilesWithTheirMessages) {
  const auto size31 = keyfile("k31", std::vector<std::uint8_t>(31, 7));
  const auto size33 = keyfile("k33", std::vector<std::uint8_t>(33, 7));
  const auto big = (dir / "big").string();
  { std::ofstream(big).close(); }
  ASSERT_EQ(::truncate(big.c_str(), 100 * 1000 * 1000), 0);  // sparse; refused by size alone
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  ASSERT_EQ(::symlink((dir / "nowhere").c_str(), (dir / "dangling").c_str()), 0);
  const std::string wrong_size = "Raktinis failas turi būti tiksliai 32 baitų";
  const std::string not_file = "Pasirinktas raktinio failo kelias nėra failas";
  const std::string not_found =
      "Nepavyko atidaryti pasirinkto raktinio failo: " + error_text(AppError::io_code(ENOENT));
  struct Case {
    std::optional<std::string> path;
    std::string message;
  } cases[] = {
      {std::nullopt, "Reikalingas raktinis failas"},
      {std::string(), "Nepasirinktas raktinio failo kelias"},
      {size31, wrong_size},
      {size33, wrong_size},
      {big, wrong_size},
      {dir.path().string(), not_file},
      {(dir / "fifo").string(), not_file},  // must not block
      {"/dev/zero", not_file},
      {(dir / "missing").string(), not_found},
      {(dir / "dangling").string(), not_found},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.path.value_or("<none>"));
    auto key = derive("pw", c.path, true);
    ASSERT_FALSE(key.ok());
    EXPECT_EQ(key.error().kind(), AppError::Kind::Message);
    EXPECT_EQ(error_text(key.error()), c.message);
  }
}

TEST_F(KeyfileDerivation, FollowsALinkToARegularKeyfile) {
  const auto real = keyfile("real", std::vector<std::uint8_t>(32, 9));
  ASSERT_EQ(::symlink(real.c_str(), (dir / "link").c_str()), 0);
  auto direct = derive("pw", real, true);
  auto linked = derive("pw", (dir / "link").string(), true);
  ASSERT_TRUE(direct.ok() && linked.ok());
  EXPECT_TRUE(direct->equals(*linked));
}

TEST(KeyDerivationFailure, ReportsTheLibraryTextAndLeavesNoKey) {
  // Costs the header rules refuse never reach here; the library's own check still answers.
  auto key = derive_vault_key(SecretText("pw"), std::nullopt, false,
                              params(8, 0, 1, std::vector<std::uint8_t>(16, 1)));
  ASSERT_FALSE(key.ok());
  EXPECT_EQ(error_text(key.error()), argon2_error_message(ARGON2_TIME_TOO_SMALL));
}

// The derivation's working memory is secret memory: it comes from the secret arena and goes back
// to it wiped, whole.
constexpr std::uint32_t kWorkingMemoryKib = 1024;
std::size_t working_memory_releases = 0;
std::size_t unwiped_working_memory = 0;

void check_working_memory(const void* block, std::size_t capacity) noexcept {
  if (capacity != std::size_t{kWorkingMemoryKib} * 1024) return;
  ++working_memory_releases;
  const auto* bytes = static_cast<const unsigned char*>(block);
  unwiped_working_memory +=
      std::any_of(bytes, bytes + capacity, [](unsigned char b) { return b != 0; });
}

TEST(KeyDerivation, WorkingMemoryIsSecretMemoryGivenBackWiped) {
  working_memory_releases = 0;
  unwiped_working_memory = 0;
  set_secret_release_observer(&check_working_memory);
  auto key = derive_vault_key(SecretText("ZQXPW working memory"), std::nullopt, false,
                              params(kWorkingMemoryKib, 1, 4, std::vector<std::uint8_t>(16, 9)));
  set_secret_release_observer(nullptr);
  ASSERT_TRUE(key.ok()) << error_text(key.error());
  EXPECT_EQ(working_memory_releases, 1u);
  EXPECT_EQ(unwiped_working_memory, 0u);
}

// Where the system refuses every new thread (RLIMIT_NPROC reached; not enforced for root, so a
// root test runs the child as nobody), a derivation over four lanes still gives the same key.
TEST(KeyDerivationLimits, NoThreadAllowedStillDerivesTheSameKey) {
  const HeaderParameters four_lanes = params(1024, 2, 4, std::vector<std::uint8_t>(16, 7));
  auto expected = derive_vault_key(SecretText("ZQXPW limits"), std::nullopt, false, four_lanes);
  ASSERT_TRUE(expected.ok()) << error_text(expected.error());
  const int status = in_child([&] {
    const ThreadLimit limit = refuse_new_threads();
    if (limit != ThreadLimit::holds) return limit == ThreadLimit::not_set ? 4 : 3;
    auto key = derive_vault_key(SecretText("ZQXPW limits"), std::nullopt, false, four_lanes);
    if (!key.ok()) return 1;
    return key->equals(*expected) ? 0 : 2;
  });
  EXPECT_EQ(status, 0) << "1: the derivation failed, 2: another key, 3: threads still start, "
                          "4: the limit could not be set, -1: the child crashed";
}

// Memory the derivation cannot have is said as such, in the program's language.
TEST(KeyDerivationLimits, MemoryThatCannotBeHadHasItsOwnText) {
#if defined(KELVORA_ASAN) || defined(KELVORA_TSAN)
  GTEST_SKIP() << "an address-space limit cannot be combined with a sanitizer";
#else
  const int status = in_child([] {
    const struct rlimit limit { std::uint64_t{256} << 20, std::uint64_t{256} << 20 };
    if (::setrlimit(RLIMIT_AS, &limit) != 0) return 4;
    auto key = derive_vault_key(SecretText("ZQXPW limits"), std::nullopt, false,
                                params(1048576, 1, 4, std::vector<std::uint8_t>(16, 7)));
    if (key.ok()) return 2;
    return error_text(key.error()) == error_text(derivation_out_of_memory_error()) ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(error_text(derivation_out_of_memory_error()),
            "Nepakanka atminties seifo raktui apskaičiuoti");
#endif
}

}  // namespace
}  // namespace kelvora::vault
