#include "vault/recovery_copies.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/clock.h"
#include "fault_injecting_files.h"
#include "test_paths.h"
#include "vault/vault_crypto.h"
#include "vault/vault_files.h"
#include "vault/verified_save.h"
#include "vault_fixtures.h"
#include "vault_test_files.h"

namespace kelvora::vault {
namespace {

namespace fs = std::filesystem;
using testing::read_bytes;
using testing::write_bytes;

constexpr std::string_view kWrong =
    "Neteisingas pagrindinis slaptažodis, raktinis failas arba sugadintas failas";
constexpr NewVaultCosts kCheap{64, 1, 2};

class RecoveryCopies : public ::testing::Test {
 public:
  std::string path(const char* suffix = "") const {
    return (dir_.path() / "kelvora.kvl").string() + suffix;
  }
  // A vault at `at` with its own password.
  void create_at(const std::string& at, std::string_view password = "teisingas") {
    auto created =
        create_vault_file(at, SecretText(password), std::nullopt, false, random_, clock_, kCheap);
    ASSERT_TRUE(created.ok()) << error_text(created.error());
  }
  std::string open_error(const std::string& at, std::string_view password = "teisingas") {
    auto opened = open_vault(at, SecretText(password), std::nullopt, random_);
    return opened.ok() ? "<opened>" : error_text(opened.error());
  }
  void copy(const char* from, const char* to) { write_bytes(path(to), read_bytes(path(from))); }
  void corrupt(const char* suffix) {
    auto bytes = read_bytes(path(suffix));
    bytes[bytes.size() - 5] ^= 0x10;
    write_bytes(path(suffix), bytes);
  }
  // Every file beside the vault but its lock, with its bytes.
  std::map<std::string, std::vector<std::uint8_t>> files() const {
    std::map<std::string, std::vector<std::uint8_t>> found;
    for (const auto& item : fs::directory_iterator(dir_.path())) {
      if (item.path().extension() != ".lock") {
        found[item.path().filename().string()] = read_bytes(item.path());
      }
    }
    return found;
  }

  testing::TempDir dir_;
  OsRandomSource random_;
  SystemClock clock_;
};

struct CopyCase {
  const char* name;
  std::function<void(RecoveryCopies&)> arrange;
  const char* password;
  std::string error;  // {V} error text first, then the copy named
};

// When V cannot be opened, the copy beside it that opens with the same password is named;
// nothing is moved, and a wrong password names nothing.
TEST_F(RecoveryCopies, TheErrorNamesTheCopyThatOpens) {
  const std::string enoent = error_text(AppError::io_code(ENOENT));
  const auto names = [&](const std::string& vault_error, const char* suffix, bool temp) {
    return "Pagrindinio seifo atverti nepavyko: " + vault_error + ". Rasta galiojanti " +
           (temp ? "atkūrimo medžiaga '" : "atsarginė kopija '") + path(suffix) +
           "'; ji nebuvo automatiškai perkelta";
  };
  const std::vector<CopyCase> cases = {
      {"vault damaged, backup sound",
       [](RecoveryCopies& t) {
         t.copy("", ".bak");
         t.corrupt("");
       },
       "teisingas", names(std::string(kWrong), ".bak", false)},
      {"vault missing, backup sound",
       [](RecoveryCopies& t) { fs::rename(t.path(), t.path(".bak")); }, "teisingas",
       names(enoent, ".bak", false)},
      {"vault not a vault file, backup sound",
       [](RecoveryCopies& t) {
         t.copy("", ".bak");
         write_bytes(t.path(), {'j', 'u', 'n', 'k'});
       },
       "teisingas", names("Tai nėra Kelvora .kvl failas", ".bak", false)},
      {"both copies sound: the temporary file first",
       [](RecoveryCopies& t) {
         t.copy("", ".bak");
         t.copy("", ".tmp");
         t.corrupt("");
       },
       "teisingas", names(std::string(kWrong), ".tmp", true)},
      {"temporary file unreadable, backup sound",
       [](RecoveryCopies& t) {
         fs::rename(t.path(), t.path(".bak"));
         write_bytes(t.path(".tmp"), {'x'});
       },
       "teisingas", names(enoent, ".bak", false)},
      {"backup of another vault",
       [](RecoveryCopies& t) {
         t.create_at(t.path(".other"), "kitas slaptažodis");
         fs::rename(t.path(".other"), t.path(".bak"));
         t.corrupt("");
       },
       "teisingas", std::string(kWrong)},
      {"wrong password, backup sound", [](RecoveryCopies& t) { t.copy("", ".bak"); }, "neteisingas",
       std::string(kWrong)},
  };
  for (const CopyCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& item : fs::directory_iterator(dir_.path())) fs::remove_all(item.path());
    create_at(path());
    c.arrange(*this);
    const auto before = files();
    EXPECT_EQ(open_error(path(), c.password), c.error);
    EXPECT_EQ(files(), before);
  }
}

// The backup opened as a vault of its own (the copy the error names) touches no file of the
// vault it backs up: its V.tmp is that vault's backup candidate and is kept, not removed.
TEST_F(RecoveryCopies, OpeningTheBackupItselfClobbersNothing) {
  create_at(path());
  copy("", ".bak");
  {
    auto session = open_vault(path(), SecretText("teisingas"), std::nullopt, random_);
    ASSERT_TRUE(session.ok());
    session->vault_data = testing::marked_data("naujesnis");
    ASSERT_TRUE(save_vault(*session, random_).ok());
  }
  // An interrupted rotation of the vault left its candidate: a copy of V, newer than V.bak.
  copy("", ".bak.tmp");
  const auto vault_bytes = read_bytes(path());
  const auto candidate = read_bytes(path(".bak.tmp"));

  auto opened = open_vault(path(".bak"), SecretText("teisingas"), std::nullopt, random_);
  ASSERT_TRUE(opened.ok()) << error_text(opened.error());
  const auto kept_after_open = files();
  std::size_t kept = 0;
  for (const auto& [name, bytes] : kept_after_open) {
    if (name.starts_with("kelvora.kvl.bak.tmp.") && name.ends_with("Z.kvl")) {
      ++kept;
      EXPECT_EQ(bytes, candidate);
    }
  }
  EXPECT_EQ(kept, 1u);
  EXPECT_FALSE(fs::exists(path(".bak.tmp")));

  // Saving the opened backup leaves the vault and whatever is kept as they were.
  copy("", ".bak.tmp");
  opened->vault_data = testing::marked_data("atkurta");
  ASSERT_TRUE(save_vault(*opened, random_).ok());
  EXPECT_EQ(read_bytes(path()), vault_bytes);
  EXPECT_EQ(testing::content_of(path(".bak"), opened->vault_key), "atkurta");
  kept = 0;
  for (const auto& [name, bytes] : files()) {
    if (name.starts_with("kelvora.kvl.bak.tmp.") && name.ends_with(".kvl")) {
      ++kept;
      EXPECT_EQ(bytes, candidate);
    }
  }
  EXPECT_EQ(kept, 2u);
}

// A derived key serves again only a file whose header has the same values; any other file gets a
// key derived for its own header, and a failed derivation is not kept.
TEST_F(RecoveryCopies, ADerivedKeyServesOnlyTheSameHeaderValues) {
  create_at(path());
  create_at(path(".bak"));  // same password, its own salt
  const auto vault_image = read_bytes(path());
  const auto other_image = read_bytes(path(".bak"));
  auto vault_file = parse_vault_file(vault_image);
  auto other_file = parse_vault_file(other_image);
  ASSERT_TRUE(vault_file.ok() && other_file.ok());
  const auto opens = [](const ParsedVaultFile& file, const Key32& key) {
    return decrypt_vault_data(file.payload, file.header_bytes, file.params.nonce, key).ok();
  };

  DerivedKeys keys;
  auto first_key = keys.key_for(*vault_file, SecretText("teisingas"), std::nullopt);
  ASSERT_TRUE(first_key.ok()) << error_text(first_key.error());
  EXPECT_TRUE(opens(*vault_file, **first_key));
  auto other_key = keys.key_for(*other_file, SecretText("teisingas"), std::nullopt);
  ASSERT_TRUE(other_key.ok()) << error_text(other_key.error());
  EXPECT_TRUE(opens(*other_file, **other_key));
  // The first derivation's password, not this one, made the key.
  auto vault_key = keys.key_for(*vault_file, SecretText("kitas"), std::nullopt);
  ASSERT_TRUE(vault_key.ok()) << error_text(vault_key.error());
  EXPECT_EQ(*vault_key, *first_key);
  EXPECT_TRUE(opens(*vault_file, **vault_key));

  // A failed derivation is handed out, then derived again with what key_for is given.
  const std::string keyfile = path(".key");
  write_bytes(keyfile, std::vector<std::uint8_t>(32, 0xAB));
  const std::string keyed = path(".keyed");
  auto created =
      create_vault_file(keyed, SecretText("teisingas"), keyfile, true, random_, clock_, kCheap);
  ASSERT_TRUE(created.ok()) << error_text(created.error());
  const auto keyed_image = read_bytes(keyed);
  auto keyed_file = parse_vault_file(keyed_image);
  ASSERT_TRUE(keyed_file.ok());
  DerivedKeys keyed_keys;
  auto refused = keyed_keys.key_for(*keyed_file, SecretText("teisingas"), std::nullopt);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(error_text(refused.error()), "Reikalingas raktinis failas");
  auto derived = keyed_keys.key_for(*keyed_file, SecretText("teisingas"), keyfile);
  ASSERT_TRUE(derived.ok()) << error_text(derived.error());
  EXPECT_TRUE(opens(*keyed_file, **derived));
}

// When the file read whole is another vault than the one whose header was read first (it was
// replaced meanwhile), that vault opens with its own key.
TEST_F(RecoveryCopies, AVaultReplacedWhileItIsReadOpensWithItsOwnKey) {
  create_at(path());
  create_at(path(".bak"));
  {
    auto other = open_vault(path(".bak"), SecretText("teisingas"), std::nullopt, random_);
    ASSERT_TRUE(other.ok());
    other->vault_data = testing::marked_data("pakeistas");
    ASSERT_TRUE(save_vault(*other, random_).ok());
  }
  testing::FaultInjectingFileOperations files;
  files.substitute_read(1, read_bytes(path(".bak")));
  auto opened = open_vault(files, path(), SecretText("teisingas"), std::nullopt, random_);
  ASSERT_TRUE(opened.ok()) << error_text(opened.error());
  EXPECT_EQ(opened->header.salt, parse_vault_file(read_bytes(path(".bak")))->header.salt);
  EXPECT_EQ(testing::content_of(path(".bak"), opened->vault_key), "pakeistas");
}

}  // namespace
}  // namespace kelvora::vault
