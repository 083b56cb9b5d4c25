#include "vault/vault_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/uuid.h"
#include "test_paths.h"
#include "vault/payload_encryption.h"
#include "vault/vault_change.h"
#include "vault/vault_file_layout.h"
#include "vault/verified_save.h"
#include "vault_fixtures.h"
#include "vault_test_files.h"

namespace kelvora::vault {
namespace {

namespace fs = std::filesystem;
using testing::read_bytes;
using testing::TempDir;
using testing::write_bytes;

constexpr std::string_view kCannotOpen =
    "Neteisingas pagrindinis slaptažodis, raktinis failas arba sugadintas failas";
constexpr std::string_view kAlreadyOpen = "Šis seifas jau atidarytas kitame Kelvora lange";

class FixedClock final : public Clock {
 public:
  Timestamp now() const override { return {1714557600, 123000000}; }
};

// The system generator, remembering every draw.
class RecordingRandom final : public RandomSource {
 public:
  std::vector<std::vector<std::uint8_t>> draws;
  Result<void> fill(std::span<std::uint8_t> out) override {
    KELVORA_TRY(system_.fill(out));
    draws.emplace_back(out.begin(), out.end());
    return success();
  }

 private:
  OsRandomSource system_;
};

// Small costs: the header carries them, so opening needs nothing else.
constexpr NewVaultCosts kCheap{64, 1, 2};

class VaultFiles : public ::testing::Test {
 protected:
  TempDir dir;
  OsRandomSource random;
  FixedClock clock;
  std::string vault = (dir / "kelvora.kvl").string();

  Result<VaultSession> create(std::string_view password = "teisingas",
                              std::optional<std::string> keyfile = std::nullopt,
                              bool require_keyfile = false, const NewVaultCosts& costs = kCheap) {
    return create_vault_file(vault, SecretText(password), std::move(keyfile), require_keyfile,
                             random, clock, costs);
  }
  Result<VaultSession> open(std::string_view password = "teisingas",
                            std::optional<std::string> keyfile = std::nullopt,
                            const std::string& path = {}) {
    return open_vault(path.empty() ? vault : path, SecretText(password), std::move(keyfile),
                      random);
  }
  std::string error_of(const Result<VaultSession>& r) {
    return r.ok() ? "<opened>" : error_text(r.error());
  }
  void create_and_close() {
    auto session = create();
    ASSERT_TRUE(session.ok()) << error_text(session.error());
  }
};

TEST_F(VaultFiles, NewVaultFileCarriesTheDefaultsAndReopens) {
  std::string drawn_nonce;
  {
    auto session = create();
    ASSERT_TRUE(session.ok()) << error_text(session.error());
    const VaultHeader& h = session->header;
    EXPECT_EQ(h.version, 2);
    EXPECT_EQ(h.salt.size(), 24u);
    EXPECT_EQ(h.memory_kib, 64u);
    EXPECT_EQ(h.iterations, 1u);
    EXPECT_EQ(h.lanes, 2u);
    EXPECT_FALSE(h.requires_keyfile);
    EXPECT_EQ(h.created_at, clock.now());
    ASSERT_EQ(session->vault_data.categories.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(session->vault_data.categories[i].name.view(), DEFAULT_CATEGORY_NAMES[i]);
      EXPECT_EQ(session->vault_data.categories[i].id.bytes[6] >> 4, 4);  // version 4
    }
    EXPECT_NE(session->vault_data.categories[0].id, session->vault_data.categories[1].id);
    EXPECT_TRUE(session->vault_data.entries.empty());
    EXPECT_EQ(session->vault_lock.lock_path(), vault + ".lock");
    // Held: a second open in this process is refused before the file is read.
    EXPECT_EQ(error_of(open()), kAlreadyOpen);
    EXPECT_EQ(error_of(create()), kAlreadyOpen);
  }
  // No temporary or backup file remains; the lock file does; the file is private.
  EXPECT_TRUE(fs::exists(vault + ".lock"));
  EXPECT_FALSE(fs::exists(vault + ".tmp"));
  EXPECT_FALSE(fs::exists(vault + ".bak"));
  struct stat info {};
  ASSERT_EQ(::stat(vault.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  const auto image = read_bytes(vault);
  auto parsed = parse_vault_file(image);
  ASSERT_TRUE(parsed.ok());
  auto reopened = open();
  ASSERT_TRUE(reopened.ok()) << error_text(reopened.error());
  EXPECT_EQ(reopened->header, parsed->header);
  EXPECT_EQ(reopened->vault_data.categories.size(), 3u);
  // The stored payload has no extensions key: an empty envelope is not written.
  SecretBytes plain;
  ASSERT_TRUE(open_payload(reopened->vault_key, parsed->params.nonce, parsed->header_bytes,
                           parsed->payload, plain));
  const std::string_view text(reinterpret_cast<const char*>(plain.data()), plain.size());
  EXPECT_EQ(text.rfind("{\"schemaVersion\":1,\"categories\":[", 0), 0u) << text;
  EXPECT_EQ(text.find("extensions"), std::string_view::npos) << text;
  EXPECT_NE(text.find("\"entries\":[]"), std::string_view::npos) << text;
  auto read = read_vault_header(vault);
  ASSERT_TRUE(read.ok());
  EXPECT_FALSE(*read);
}

// The nonce drawn for the new header never reaches a file: the first save draws another.
TEST_F(VaultFiles, FirstSaveReplacesTheNonceDrawnAtCreation) {
  RecordingRandom recording;
  {
    auto session =
        create_vault_file(vault, SecretText("pw"), std::nullopt, false, recording, clock, kCheap);
    ASSERT_TRUE(session.ok()) << error_text(session.error());
  }
  // Salt, creation nonce, three category identifiers, the session identifier, the save's nonce.
  ASSERT_EQ(recording.draws.size(), 7u);
  ASSERT_EQ(recording.draws[0].size(), 16u);
  ASSERT_EQ(recording.draws[1].size(), 12u);
  const auto image = read_bytes(vault);
  auto parsed = parse_vault_file(image);
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(parsed->params.salt, recording.draws[0]);
  const std::vector<std::uint8_t> file_nonce(parsed->params.nonce.begin(),
                                             parsed->params.nonce.end());
  EXPECT_NE(file_nonce, recording.draws[1]);
  EXPECT_EQ(file_nonce, recording.draws[6]);
}

TEST_F(VaultFiles, TwoOpeningsHaveDifferentSessionsAndTheSameKey) {
  create_and_close();
  Uuid first_id;
  Key32 first_key;
  {
    auto a = open();
    ASSERT_TRUE(a.ok());
    first_id = a->session_id;
    first_key = a->vault_key.clone();
  }
  auto b = open();
  ASSERT_TRUE(b.ok());
  EXPECT_NE(b->session_id, first_id);
  EXPECT_TRUE(b->vault_key.equals(first_key));
}

TEST_F(VaultFiles, WrongPasswordAndKeyfileRules) {
  const std::string keyfile = (dir / "key.bin").string();
  write_bytes(keyfile, std::vector<std::uint8_t>(32, 0xAB));
  const std::string other_keyfile = (dir / "other.bin").string();
  write_bytes(other_keyfile, std::vector<std::uint8_t>(32, 0xAC));
  {
    auto session = create("teisingas", keyfile, true);
    ASSERT_TRUE(session.ok()) << error_text(session.error());
    EXPECT_TRUE(session->header.requires_keyfile);
  }
  auto needs = read_vault_header(vault);
  ASSERT_TRUE(needs.ok());
  EXPECT_TRUE(*needs);
  EXPECT_EQ(error_of(open("neteisingas", keyfile)), kCannotOpen);
  EXPECT_EQ(error_of(open("teisingas", other_keyfile)), kCannotOpen);
  EXPECT_EQ(error_of(open("teisingas")), "Reikalingas raktinis failas");
  EXPECT_EQ(error_of(open("teisingas", keyfile)), "<opened>");
}

TEST_F(VaultFiles, CreateNeedsAKeyfileWhenAskedAndLeavesNoVault) {
  EXPECT_EQ(error_of(create("pw", std::nullopt, true)), "Reikalingas raktinis failas");
  EXPECT_FALSE(fs::exists(vault));
  EXPECT_TRUE(fs::exists(vault + ".lock"));
  // The lock was released again.
  auto session = create();
  EXPECT_TRUE(session.ok());
}

TEST_F(VaultFiles, CreateNeverOverwritesAnExistingFile) {
  write_bytes(vault, {'n', 'o', 't', ' ', 'a', ' ', 'v', 'a', 'u', 'l', 't', '!', '!'});
  const auto before = read_bytes(vault);
  EXPECT_EQ(error_of(create()), "Tai nėra Kelvora .kvl failas");
  EXPECT_EQ(read_bytes(vault), before);

  // Another vault at the path: it does not decrypt with the new key.
  fs::remove(vault);
  create_and_close();
  const auto first = read_bytes(vault);
  EXPECT_EQ(error_of(create("kitas")), kCannotOpen);
  EXPECT_EQ(read_bytes(vault), first);
}

TEST_F(VaultFiles, RefusesCostsTheHeaderRulesRefuse) {
  EXPECT_EQ(error_of(create("pw", std::nullopt, false, NewVaultCosts{64, 0, 1})),
            "Neteisingi Argon2 parametrai: time cost is too small");
  EXPECT_FALSE(fs::exists(vault));
}

// Each damaged or odd file gets its message, nothing crashes or hangs, and nothing on disk
// changes (no temporary file appears, the bytes stay).
TEST_F(VaultFiles, BadFilesAreRefusedWithoutChange) {
  create_and_close();
  const auto good = read_bytes(vault);
  const std::size_t header_size = good[8] | (good[9] << 8);
  auto with = [&](auto change) {
    auto bytes = good;
    change(bytes);
    return bytes;
  };
  const std::string display_dir = dir.path().string();
  struct Case {
    std::string name;
    std::optional<std::vector<std::uint8_t>> content;  // none: prepared specially below
    std::string message;
  };
  std::vector<Case> cases = {
      {"five bytes", std::vector<std::uint8_t>(good.begin(), good.begin() + 5),
       "Tai nėra Kelvora .kvl failas"},
      {"empty", std::vector<std::uint8_t>{}, "Tai nėra Kelvora .kvl failas"},
      {"cut in the header",
       std::vector<std::uint8_t>(good.begin(),
                                 good.begin() + 12 + static_cast<long>(header_size) - 1),
       "Sugadinta seifo antraštė"},
      {"cut in the payload", std::vector<std::uint8_t>(good.begin(), good.end() - 20),
       std::string(kCannotOpen)},
      {"payload bit flipped", with([](auto& b) { b[b.size() - 30] ^= 0x01; }),
       std::string(kCannotOpen)},
      {"tag bit flipped", with([](auto& b) { b.back() ^= 0x80; }), std::string(kCannotOpen)},
      {"header bit flipped into nonsense", with([](auto& b) { b[12] ^= 0x01; }), ""},
      {"header doctored but valid", with([&](auto& b) {
         // Replace the version digit 2 by 1: still a valid header, different associated data.
         std::string text(b.begin() + 12, b.begin() + 12 + static_cast<long>(header_size));
         const auto at = text.find("\"version\":2");
         ASSERT_NE(at, std::string::npos);
         b[12 + at + 10] = '1';
       }),
       std::string(kCannotOpen)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (dir / ("case-" + std::to_string(&c - cases.data()))).string();
    write_bytes(path, *c.content);
    auto session = open("teisingas", std::nullopt, path);
    ASSERT_FALSE(session.ok());
    if (!c.message.empty()) {
      EXPECT_EQ(error_text(session.error()), c.message);
    } else {
      EXPECT_EQ(session.error().kind(), AppError::Kind::Json);  // the header reader's own error
    }
    EXPECT_EQ(read_bytes(path), *c.content);
    EXPECT_FALSE(fs::exists(path + ".tmp"));
    // read_vault_header says the same for what fails before decryption.
    auto header = read_vault_header(path);
    if (c.message == "Tai nėra Kelvora .kvl failas" || c.message == "Sugadinta seifo antraštė") {
      ASSERT_FALSE(header.ok());
      EXPECT_EQ(error_text(header.error()), c.message);
    }
  }
  EXPECT_EQ(read_bytes(vault), good);
}

TEST_F(VaultFiles, NonRegularPathsAreRefusedAndNeverBlock) {
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  ASSERT_EQ(::symlink((dir / "nowhere").c_str(), (dir / "dangling").c_str()), 0);
  fs::create_directory(dir / "folder");
  const std::string enoent = error_text(AppError::io_code(ENOENT));
  struct Case {
    std::string path;
    std::string message;
  } cases[] = {
      {(dir / "fifo").string(), "Seifo failo kelias '" + (dir / "fifo").string() + "' nėra failas"},
      {(dir / "folder").string(),
       "Seifo failo kelias '" + (dir / "folder").string() + "' nėra failas"},
      {(dir / "dangling").string(), enoent},
      {(dir / "missing.kvl").string(), enoent},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(error_of(open("pw", std::nullopt, c.path)), c.message);
    auto header = read_vault_header(c.path);
    ASSERT_FALSE(header.ok());
    EXPECT_EQ(error_text(header.error()), c.message);
  }
  // A device that never ends, reached through a link: refused by its kind, never read.
  ASSERT_EQ(::symlink("/dev/zero", (dir / "zero").c_str()), 0);
  const std::string zero = (dir / "zero").string();
  EXPECT_EQ(error_of(open("pw", std::nullopt, zero)),
            "Seifo failo kelias '" + zero + "' nėra failas");
  auto zero_header = read_vault_header(zero);
  ASSERT_FALSE(zero_header.ok());
  EXPECT_EQ(error_text(zero_header.error()), "Seifo failo kelias '" + zero + "' nėra failas");
  EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
}

// A buffer kept across reads (a save passes one from file to file) is not zero-filled before a
// read: each read must still leave exactly the file, every old byte it did not overwrite zeroed,
// and a failed read an empty buffer with nothing of the old content.
TEST_F(VaultFiles, ReadIntoAKeptBufferLeavesExactlyTheFileAndNothingOfTheOldContent) {
  struct Case {
    std::size_t old_size;
    std::size_t old_capacity;
    std::size_t file_size;  // SIZE_MAX: no file
  } cases[] = {
      {5000, 5000, 100},   // shorter file: the old tail is zeroed
      {100, 8192, 5000},   // longer file within the capacity
      {5000, 5000, 5000},  // the same size
      {100, 100, 5000},    // a buffer too small for the file
      {3000, 4096, 0},     // an empty file
      {3000, 4096, SIZE_MAX},
  };
  const std::string path = (dir / "image").string();
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.old_size << "/" << c.old_capacity << " -> " << c.file_size);
    std::error_code ignored;
    fs::remove(path, ignored);
    std::vector<std::uint8_t> file;
    if (c.file_size != SIZE_MAX) {
      for (std::size_t i = 0; i < c.file_size; ++i) file.push_back(static_cast<std::uint8_t>(i));
      write_bytes(path, file);
    }
    SecretBytes buffer;
    buffer.reserve(c.old_capacity);
    buffer.resize(c.old_size);
    std::fill_n(buffer.data(), c.old_size, 0xEE);

    Result<void> read = read_vault_file_into(path, buffer);
    if (c.file_size == SIZE_MAX) {
      ASSERT_FALSE(read.ok());
      EXPECT_EQ(error_text(read.error()), error_text(AppError::io_code(ENOENT)));
    } else {
      ASSERT_TRUE(read.ok()) << error_text(read.error());
    }
    EXPECT_EQ(std::vector<std::uint8_t>(buffer.data(), buffer.data() + buffer.size()), file);
    const std::size_t tail = buffer.capacity() - buffer.size();
    EXPECT_EQ(std::count(buffer.data() + buffer.size(), buffer.data() + buffer.capacity(), 0),
              static_cast<std::ptrdiff_t>(tail));
  }
}

// The header is read from the file's first bytes: a huge file that is no vault (sparse here, so
// it takes no disk) is refused by its prefix, and a vault's header is read without its payload.
TEST_F(VaultFiles, ReadVaultHeaderReadsOnlyThePrefixAndTheHeader) {
  constexpr off_t kHuge = off_t{48} << 30;  // larger than any buffer this test could allocate
  const auto sparse = [&](const std::string& name, const std::vector<std::uint8_t>& start) {
    const std::string path = (dir / name).string();
    write_bytes(path, start);
    if (::truncate(path.c_str(), kHuge) != 0) return std::string();
    return path;
  };
  const std::string video = sparse("video.mp4", {0, 0, 0, 0x20, 'f', 't', 'y', 'p'});
  if (video.empty()) GTEST_SKIP() << "no sparse files here";
  auto refused = read_vault_header(video);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(error_text(refused.error()), "Tai nėra Kelvora .kvl failas");

  const std::vector<std::uint8_t> too_long_header = {'K', 'E', 'L',  'V',  'O',  'R',
                                                     '0', '1', 0xff, 0xff, 0xff, 0xff};
  write_bytes(dir / "cut.kvl", too_long_header);
  auto cut = read_vault_header((dir / "cut.kvl").string());
  ASSERT_FALSE(cut.ok());
  EXPECT_EQ(error_text(cut.error()), "Sugadinta seifo antraštė");

  create_and_close();
  std::vector<std::uint8_t> image = read_bytes(vault);
  const std::uint32_t header_size =
      image[8] | (image[9] << 8) | (image[10] << 16) | (std::uint32_t{image[11]} << 24);
  image.resize(VAULT_PREFIX_BYTES + header_size);
  const std::string big = sparse("big.kvl", image);
  auto header = read_vault_header(big);
  ASSERT_TRUE(header.ok()) << error_text(header.error());
  EXPECT_FALSE(*header);
}

TEST_F(VaultFiles, ReadVaultHeaderTakesNoLock) {
  create_and_close();
  auto held = open();
  ASSERT_TRUE(held.ok());
  auto header = read_vault_header(vault);
  ASSERT_TRUE(header.ok()) << error_text(header.error());
  write_bytes(dir / "short", {1, 2, 3, 4, 5});
  auto short_header = read_vault_header((dir / "short").string());
  ASSERT_FALSE(short_header.ok());
  EXPECT_EQ(error_text(short_header.error()), "Tai nėra Kelvora .kvl failas");
  EXPECT_FALSE(fs::exists(dir / "short.lock"));
}

TEST_F(VaultFiles, OpeningDeletesALeftoverTemporaryFile) {
  create_and_close();
  write_bytes(vault + ".tmp", {'j', 'u', 'n', 'k'});
  auto session = open();
  ASSERT_TRUE(session.ok()) << error_text(session.error());
  EXPECT_FALSE(fs::exists(vault + ".tmp"));
}

TEST_F(VaultFiles, DamagedVaultWithASoundTemporaryFileNamesIt) {
  create_and_close();
  fs::copy_file(vault, vault + ".tmp");
  auto damaged = read_bytes(vault);
  damaged[damaged.size() - 5] ^= 0x10;
  write_bytes(vault, damaged);
  EXPECT_EQ(error_of(open()), "Pagrindinio seifo atverti nepavyko: " + std::string(kCannotOpen) +
                                  ". Rasta galiojanti atkūrimo medžiaga '" + vault +
                                  ".tmp'; ji nebuvo automatiškai perkelta");
  // Nothing moved; a wrong password opens neither, so the plain message comes back.
  EXPECT_TRUE(fs::exists(vault + ".tmp"));
  EXPECT_EQ(read_bytes(vault), damaged);
  EXPECT_EQ(error_of(open("neteisingas")), kCannotOpen);
  // The lock was released on those failures.
  auto lock = VaultLock::acquire(vault);
  EXPECT_TRUE(lock.ok());
}

TEST_F(VaultFiles, MissingVaultWithASoundTemporaryFileNamesIt) {
  create_and_close();
  fs::rename(vault, vault + ".tmp");
  EXPECT_EQ(error_of(open()),
            "Pagrindinio seifo atverti nepavyko: " + error_text(AppError::io_code(ENOENT)) +
                ". Rasta galiojanti atkūrimo medžiaga '" + vault +
                ".tmp'; ji nebuvo automatiškai perkelta");
}

TEST_F(VaultFiles, CandidateFromMemoryOpensWithTheRightCredentials) {
  create_and_close();
  const auto image = read_bytes(vault);
  auto opened = testing::open_vault_image_in_memory(image, SecretText("teisingas"), std::nullopt);
  ASSERT_TRUE(opened.ok()) << error_text(opened.error());
  EXPECT_EQ(opened->vault_data.categories.size(), 3u);
  auto wrong = testing::open_vault_image_in_memory(image, SecretText("x"), std::nullopt);
  ASSERT_FALSE(wrong.ok());
  EXPECT_EQ(error_text(wrong.error()), kCannotOpen);
}

// One round trip at the costs every new vault gets.
TEST_F(VaultFiles, FullCostRoundTrip) {
  {
    auto session = create("pilna kaina", std::nullopt, false, NewVaultCosts{});
    ASSERT_TRUE(session.ok()) << error_text(session.error());
    EXPECT_EQ(session->header.memory_kib, 65536u);
    EXPECT_EQ(session->header.iterations, 3u);
    EXPECT_EQ(session->header.lanes, 4u);
  }
  auto reopened = open("pilna kaina");
  ASSERT_TRUE(reopened.ok()) << error_text(reopened.error());
  EXPECT_EQ(reopened->vault_data.categories.size(), 3u);
}

}  // namespace
}  // namespace kelvora::vault
