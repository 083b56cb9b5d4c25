#include "vault/verified_save.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fault_injecting_files.h"
#include "platform/durable_files.h"
#include "test_paths.h"
#include "vault/payload_encryption.h"
#include "vault/rotation_leftovers.h"
#include "vault/vault_file_layout.h"
#include "vault_fixtures.h"

namespace kelvora::vault {
namespace {

using testing::FaultInjectingFileOperations;
using testing::FileStep;

// What lay on disk before the save under test: nothing, V alone ("old"), or V ("old") with a
// backup of the content before it ("prev").
enum class Prior { None, VaultOnly, VaultAndBackup };

struct Fault {
  FileStep step;
  int nth;
  int code;
};

struct SaveCase {
  const char* name;
  Prior prior;
  std::vector<Fault> faults;
  int substituted_read;  // that read (from 1) answers with V's image as it was before; 0: none
  const char* error;     // empty: the save succeeds. {V} {T} {B} {N} {O} and {ENOSPC} etc.
  // What V, V.tmp, V.bak, V.bak.tmp and V.bak.old hold afterwards ("-": absent).
  std::array<const char*, 5> files;
};

void PrintTo(const SaveCase& c, std::ostream* os) {
  *os << c.name;
}

std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

class SaveFixture : public ::testing::Test {
 public:
  std::string path(const char* suffix = "") const {
    return (dir_ / "kelvora.kvl").string() + suffix;
  }

  VaultSession& open_session(std::string_view marker) {
    auto made = testing::make_session(path(), marker);
    EXPECT_TRUE(made.ok()) << error_text(made.error());
    session_.emplace(std::move(made).value());
    return *session_;
  }

  void set_data(std::string_view marker) { session_->vault_data = testing::marked_data(marker); }

  void save_cleanly(std::string_view marker) {
    set_data(marker);
    auto saved = save_vault(*session_, random_);
    ASSERT_TRUE(saved.ok()) << error_text(saved.error());
  }

  void build_prior(Prior prior) {
    open_session("new");
    if (prior == Prior::VaultAndBackup) save_cleanly("prev");
    if (prior != Prior::None) save_cleanly("old");
    set_data("new");
  }

  std::string content(const char* suffix) const {
    return testing::content_of(path(suffix), session_->vault_key);
  }

  std::array<std::string, 5> disk() const {
    return {content(""), content(".tmp"), content(".bak"), content(".bak.tmp"),
            content(".bak.old")};
  }

  std::string expand(std::string text) const {
    const std::map<std::string, std::string> values = {
        {"{V}", path()},
        {"{T}", path(".tmp")},
        {"{B}", path(".bak")},
        {"{N}", path(".bak.tmp")},
        {"{O}", path(".bak.old")},
        {"{EIO}", error_text(AppError::io_code(EIO))},
        {"{ENOSPC}", error_text(AppError::io_code(ENOSPC))},
        {"{EACCES}", error_text(AppError::io_code(EACCES))},
        {"{EBUSY}", error_text(AppError::io_code(EBUSY))},
        {"{ZERO}", "failed to write whole buffer"},
        {"{WRONG}", "Neteisingas pagrindinis slaptažodis, raktinis failas arba sugadintas failas"},
    };
    for (const auto& [name, value] : values) {
      for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at)) {
        text.replace(at, name.size(), value);
        at += value.size();
      }
    }
    return text;
  }

  testing::TempDir dir_holder_;
  std::filesystem::path dir_ = dir_holder_.path();
  OsRandomSource random_;
  std::optional<VaultSession> session_;
};

constexpr int kZero = platform::WROTE_ZERO_BYTES;

// Every step of a save that can fail, for each state the disk can be in before it, with what
// the save answers and what it leaves on disk.
const std::vector<SaveCase> kSaveCases = {
    // A first save: no backup is made, and a failed replacement has nothing to restore.
    {"first/success", Prior::None, {}, 0, "", {"new", "-", "-", "-", "-"}},
    {"first/create temp",
     Prior::None,
     {{FileStep::Create, 1, ENOSPC}},
     0,
     "{ENOSPC}",
     {"-", "-", "-", "-", "-"}},
    {"first/write temp",
     Prior::None,
     {{FileStep::Write, 1, ENOSPC}},
     0,
     "{ENOSPC}",
     {"-", "-", "-", "-", "-"}},
    {"first/flush temp",
     Prior::None,
     {{FileStep::Flush, 1, EIO}},
     0,
     "{EIO}",
     {"-", "-", "-", "-", "-"}},
    {"first/verify temp",
     Prior::None,
     {{FileStep::Read, 1, EIO}},
     0,
     "{EIO}",
     {"-", "-", "-", "-", "-"}},
    {"first/rename temp",
     Prior::None,
     {{FileStep::Rename, 1, EIO}},
     0,
     "Seifo pakeitimas nepavyko: {EIO}",
     {"-", "new", "-", "-", "-"}},
    {"first/verify vault",
     Prior::None,
     {{FileStep::Read, 2, EIO}},
     0,
     "Seifo pakeitimas nepavyko: {EIO}",
     {"new", "-", "-", "-", "-"}},

    // V exists, no backup yet.
    {"vault/success", Prior::VaultOnly, {}, 0, "", {"new", "-", "old", "-", "-"}},
    {"vault/read vault",
     Prior::VaultOnly,
     {{FileStep::Read, 1, EIO}},
     0,
     "{EIO}",
     {"old", "-", "-", "-", "-"}},
    {"vault/create temp",
     Prior::VaultOnly,
     {{FileStep::Create, 1, ENOSPC}},
     0,
     "{ENOSPC}",
     {"old", "-", "-", "-", "-"}},
    {"vault/write temp",
     Prior::VaultOnly,
     {{FileStep::Write, 1, ENOSPC}},
     0,
     "{ENOSPC}",
     {"old", "-", "-", "-", "-"}},
    {"vault/flush temp",
     Prior::VaultOnly,
     {{FileStep::Flush, 1, EIO}},
     0,
     "{EIO}",
     {"old", "-", "-", "-", "-"}},
    {"vault/verify temp",
     Prior::VaultOnly,
     {{FileStep::Read, 2, EIO}},
     0,
     "{EIO}",
     {"old", "-", "-", "-", "-"}},
    {"vault/create backup candidate",
     Prior::VaultOnly,
     {{FileStep::Create, 2, ENOSPC}},
     0,
     "{ENOSPC}",
     {"old", "-", "-", "-", "-"}},
    {"vault/write backup candidate",
     Prior::VaultOnly,
     {{FileStep::Write, 2, ENOSPC}},
     0,
     "{ENOSPC}",
     {"old", "-", "-", "unreadable", "-"}},
    {"vault/flush backup candidate",
     Prior::VaultOnly,
     {{FileStep::Flush, 2, EIO}},
     0,
     "{EIO}",
     {"old", "-", "-", "old", "-"}},
    {"vault/verify backup candidate",
     Prior::VaultOnly,
     {{FileStep::Read, 3, EIO}},
     0,
     "{EIO}",
     {"old", "-", "-", "old", "-"}},
    {"vault/rename candidate to backup",
     Prior::VaultOnly,
     {{FileStep::RenameNoReplace, 1, EACCES}},
     0,
     "Atsarginės kopijos pakeitimas nepavyko: {EACCES}",
     {"old", "-", "-", "old", "-"}},
    {"vault/verify backup",
     Prior::VaultOnly,
     {{FileStep::Read, 4, EIO}},
     0,
     "Atsarginės kopijos pakeitimas nepavyko: {EIO}",
     {"old", "-", "-", "old", "-"}},
    {"vault/verify backup, moving it aside fails",
     Prior::VaultOnly,
     {{FileStep::Read, 4, EIO}, {FileStep::RenameNoReplace, 2, EBUSY}},
     0,
     "Atsarginės kopijos pakeitimas nepavyko: {EIO}",
     {"old", "-", "old", "-", "-"}},
    // A failed rename leaves V as it was: it is not rebuilt from the backup.
    {"vault/rename temp",
     Prior::VaultOnly,
     {{FileStep::Rename, 1, EIO}},
     0,
     "Seifo pakeitimas nepavyko: {EIO}",
     {"old", "new", "old", "-", "-"}},
    {"vault/verify vault",
     Prior::VaultOnly,
     {{FileStep::Read, 5, EIO}},
     0,
     "Seifo pakeitimas nepavyko: {EIO}. Ankstesnis seifas atkurtas iš atsarginės kopijos",
     {"old", "-", "old", "-", "-"}},

    // V and V.bak exist: the full rotation.
    {"rotation/success", Prior::VaultAndBackup, {}, 0, "", {"new", "-", "old", "-", "-"}},
    {"rotation/read vault",
     Prior::VaultAndBackup,
     {{FileStep::Read, 1, EIO}},
     0,
     "{EIO}",
     {"old", "-", "prev", "-", "-"}},
    {"rotation/create temp",
     Prior::VaultAndBackup,
     {{FileStep::Create, 1, ENOSPC}},
     0,
     "{ENOSPC}",
     {"old", "-", "prev", "-", "-"}},
    {"rotation/write temp",
     Prior::VaultAndBackup,
     {{FileStep::Write, 1, ENOSPC}},
     0,
     "{ENOSPC}",
     {"old", "-", "prev", "-", "-"}},
    {"rotation/write temp takes nothing",
     Prior::VaultAndBackup,
     {{FileStep::Write, 1, kZero}},
     0,
     "{ZERO}",
     {"old", "-", "prev", "-", "-"}},
    {"rotation/write temp, temp not removable",
     Prior::VaultAndBackup,
     {{FileStep::Write, 1, ENOSPC}, {FileStep::Remove, 1, EBUSY}},
     0,
     "{ENOSPC}. Nepavyko pašalinti neužbaigto laikino failo '{T}': {EBUSY}",
     {"old", "unreadable", "prev", "-", "-"}},
    {"rotation/flush temp",
     Prior::VaultAndBackup,
     {{FileStep::Flush, 1, EIO}},
     0,
     "{EIO}",
     {"old", "-", "prev", "-", "-"}},
    {"rotation/verify temp",
     Prior::VaultAndBackup,
     {{FileStep::Read, 2, EIO}},
     0,
     "{EIO}",
     {"old", "-", "prev", "-", "-"}},
    {"rotation/temp carries another header",
     Prior::VaultAndBackup,
     {},
     2,
     "Patvirtinto seifo antraštė neatitinka šifruoto kandidato",
     {"old", "-", "prev", "-", "-"}},
    {"rotation/read backup",
     Prior::VaultAndBackup,
     {{FileStep::Read, 3, EIO}},
     0,
     "Esama atsarginė kopija '{B}' nėra galiojanti ir nebuvo pakeista: {EIO}",
     {"old", "-", "prev", "-", "-"}},
    {"rotation/create backup candidate",
     Prior::VaultAndBackup,
     {{FileStep::Create, 2, ENOSPC}},
     0,
     "{ENOSPC}",
     {"old", "-", "prev", "-", "-"}},
    {"rotation/write backup candidate",
     Prior::VaultAndBackup,
     {{FileStep::Write, 2, ENOSPC}},
     0,
     "{ENOSPC}",
     {"old", "-", "prev", "unreadable", "-"}},
    {"rotation/flush backup candidate",
     Prior::VaultAndBackup,
     {{FileStep::Flush, 2, EIO}},
     0,
     "{EIO}",
     {"old", "-", "prev", "old", "-"}},
    {"rotation/verify backup candidate",
     Prior::VaultAndBackup,
     {{FileStep::Read, 4, EIO}},
     0,
     "{EIO}",
     {"old", "-", "prev", "old", "-"}},
    {"rotation/rename backup to old",
     Prior::VaultAndBackup,
     {{FileStep::RenameNoReplace, 1, EACCES}},
     0,
     "{EACCES}",
     {"old", "-", "prev", "old", "-"}},
    {"rotation/rename candidate to backup",
     Prior::VaultAndBackup,
     {{FileStep::RenameNoReplace, 2, EACCES}},
     0,
     "Atsarginės kopijos pakeitimas nepavyko: {EACCES}. Ankstesnė atsarginė kopija atkurta",
     {"old", "-", "prev", "old", "-"}},
    {"rotation/rename candidate, restoring old backup fails",
     Prior::VaultAndBackup,
     {{FileStep::RenameNoReplace, 2, EACCES}, {FileStep::RenameNoReplace, 3, EBUSY}},
     0,
     "Atsarginės kopijos pakeitimas nepavyko: {EACCES}. Ankstesnės atsarginės kopijos atkurti "
     "nepavyko: {EBUSY}",
     {"old", "-", "-", "old", "prev"}},
    {"rotation/verify backup",
     Prior::VaultAndBackup,
     {{FileStep::Read, 5, EIO}},
     0,
     "Atsarginės kopijos pakeitimas nepavyko: {EIO}. Ankstesnė atsarginė kopija atkurta",
     {"old", "-", "prev", "old", "-"}},
    {"rotation/verify backup, moving it aside fails",
     Prior::VaultAndBackup,
     {{FileStep::Read, 5, EIO}, {FileStep::RenameNoReplace, 3, EBUSY}},
     0,
     "Atsarginės kopijos pakeitimas nepavyko: {EIO}. Ankstesnės atsarginės kopijos atkurti "
     "nepavyko: Nepavyko išsaugoti naujos atsarginės kopijos kandidato '{N}': {EBUSY}",
     {"old", "-", "old", "-", "prev"}},
    {"rotation/verify backup, restoring old backup fails",
     Prior::VaultAndBackup,
     {{FileStep::Read, 5, EIO}, {FileStep::RenameNoReplace, 4, EBUSY}},
     0,
     "Atsarginės kopijos pakeitimas nepavyko: {EIO}. Ankstesnės atsarginės kopijos atkurti "
     "nepavyko: {EBUSY}",
     {"old", "-", "-", "old", "prev"}},
    {"rotation/remove old backup",
     Prior::VaultAndBackup,
     {{FileStep::Remove, 1, EBUSY}},
     0,
     "Nepavyko pašalinti ankstesnės atsarginės kopijos '{O}': {EBUSY}",
     {"old", "-", "old", "-", "prev"}},
    {"rotation/rename temp",
     Prior::VaultAndBackup,
     {{FileStep::Rename, 1, EIO}},
     0,
     "Seifo pakeitimas nepavyko: {EIO}",
     {"old", "new", "old", "-", "-"}},
    // Nothing is removed or created after the failed rename, so a full disk cannot cost V.
    {"rotation/rename temp on a full disk",
     Prior::VaultAndBackup,
     {{FileStep::Rename, 1, EIO}, {FileStep::Remove, 2, EBUSY}, {FileStep::Create, 3, ENOSPC}},
     0,
     "Seifo pakeitimas nepavyko: {EIO}",
     {"old", "new", "old", "-", "-"}},
    {"rotation/verify vault",
     Prior::VaultAndBackup,
     {{FileStep::Read, 6, EIO}},
     0,
     "Seifo pakeitimas nepavyko: {EIO}. Ankstesnis seifas atkurtas iš atsarginės kopijos",
     {"old", "-", "old", "-", "-"}},
    {"rotation/vault carries another header",
     Prior::VaultAndBackup,
     {},
     6,
     "Seifo pakeitimas nepavyko: Patvirtinto seifo antraštė neatitinka šifruoto kandidato. "
     "Ankstesnis seifas atkurtas iš atsarginės kopijos",
     {"old", "-", "old", "-", "-"}},
    // The rebuild goes through V.tmp: when it fails, V is left as it is, never missing.
    {"rotation/verify vault, restore cannot create its copy",
     Prior::VaultAndBackup,
     {{FileStep::Read, 6, EIO}, {FileStep::Create, 3, ENOSPC}},
     0,
     "Seifo pakeitimas nepavyko: {EIO}. Ankstesnio seifo atkurti nepavyko: {ENOSPC}",
     {"new", "-", "old", "-", "-"}},
    {"rotation/verify vault, restore cut short by a full disk",
     Prior::VaultAndBackup,
     {{FileStep::Read, 6, EIO}, {FileStep::Write, 3, ENOSPC}},
     0,
     "Seifo pakeitimas nepavyko: {EIO}. Ankstesnio seifo atkurti nepavyko: {ENOSPC}",
     {"new", "-", "old", "-", "-"}},
    {"rotation/verify vault, restored copy does not verify",
     Prior::VaultAndBackup,
     {{FileStep::Read, 6, EIO}, {FileStep::Read, 8, EIO}},
     0,
     "Seifo pakeitimas nepavyko: {EIO}. Ankstesnio seifo atkurti nepavyko: {EIO}",
     {"new", "-", "old", "-", "-"}},
    {"rotation/verify vault, restored copy cannot replace the vault",
     Prior::VaultAndBackup,
     {{FileStep::Read, 6, EIO}, {FileStep::Rename, 2, EIO}},
     0,
     "Seifo pakeitimas nepavyko: {EIO}. Ankstesnio seifo atkurti nepavyko: {EIO}",
     {"new", "old", "old", "-", "-"}},
};

class SaveOutcome : public SaveFixture, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(SaveOutcome, AnswersAndLeavesTheFilesAsTheOutcomeTableSays) {
  const SaveCase& c = GetParam();
  build_prior(c.prior);
  const VaultHeader header_before = session_->header;
  const std::vector<std::uint8_t> vault_before =
      c.prior == Prior::None ? std::vector<std::uint8_t>{} : read_bytes(path());

  FaultInjectingFileOperations injected;
  for (const Fault& f : c.faults) injected.fail(f.step, f.nth, f.code);
  if (c.substituted_read != 0) injected.substitute_read(c.substituted_read, vault_before);

  const Result<void> saved = save_vault(*session_, injected, random_);

  if (std::string_view(c.error).empty()) {
    ASSERT_TRUE(saved.ok()) << error_text(saved.error());
    const auto written = testing::header_of(path());
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(session_->header, *written);
    EXPECT_NE(session_->header.nonce, header_before.nonce);
    if (c.prior != Prior::None) {
      EXPECT_EQ(read_bytes(path(".bak")), vault_before);
    }
  } else {
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(error_text(saved.error()), expand(c.error));
    // A system error passed on unchanged stays Io; every composed text is a Message.
    const std::set<std::string_view> plain = {"{EIO}", "{ENOSPC}", "{EACCES}", "{EBUSY}", "{ZERO}"};
    EXPECT_EQ(saved.error().kind(),
              plain.count(c.error) == 1 ? AppError::Kind::Io : AppError::Kind::Message);
    EXPECT_EQ(session_->header, header_before);
  }
  const std::array<std::string, 5> expected = {c.files[0], c.files[1], c.files[2], c.files[3],
                                               c.files[4]};
  EXPECT_EQ(disk(), expected);
  EXPECT_EQ(std::string(session_->vault_data.entries.front().title.view()), "new");
}

// Whatever a failed save left, the next save succeeds without any file moved by hand: V holds
// the new data, V.bak what V held before it, no rotation leftover stays under its own name, and
// every state a leftover held is still held by a file beside the vault.
// (A failed first save fails the creation of the vault, so nothing saves after it.)
class NextSave : public SaveFixture, public ::testing::WithParamInterface<SaveCase> {};

std::vector<SaveCase> cases_with_a_vault() {
  std::vector<SaveCase> cases;
  std::copy_if(kSaveCases.begin(), kSaveCases.end(), std::back_inserter(cases),
               [](const SaveCase& c) { return c.prior != Prior::None; });
  return cases;
}

TEST_P(NextSave, SucceedsAfterEveryFailurePointWithNoFileMovedByHand) {
  const SaveCase& c = GetParam();
  build_prior(c.prior);
  {
    FaultInjectingFileOperations injected;
    for (const Fault& f : c.faults) injected.fail(f.step, f.nth, f.code);
    if (c.substituted_read != 0) injected.substitute_read(c.substituted_read, read_bytes(path()));
    (void)save_vault(*session_, injected, random_);
  }
  const std::string vault_before = content("");
  std::set<std::string> leftover_states;
  for (const char* suffix : {".bak.tmp", ".bak.old"}) {
    if (const std::string held = content(suffix); held != "-" && held != "unreadable") {
      leftover_states.insert(held);
    }
  }

  set_data("next");
  const Result<void> saved = save_vault(*session_, random_);
  ASSERT_TRUE(saved.ok()) << error_text(saved.error());
  EXPECT_EQ(content(""), "next");
  if (vault_before != "-") {
    EXPECT_EQ(content(".bak"), vault_before);
  }
  EXPECT_EQ(content(".bak.tmp"), "-");
  EXPECT_EQ(content(".bak.old"), "-");
  std::set<std::string> held_after;
  for (const auto& item : std::filesystem::directory_iterator(dir_)) {
    held_after.insert(testing::content_of(item.path().string(), session_->vault_key));
  }
  for (const std::string& state : leftover_states) {
    EXPECT_EQ(held_after.count(state), 1u) << "the state '" << state << "' was lost";
  }
}

std::string case_name(const ::testing::TestParamInfo<SaveCase>& param_info) {
  std::string name;
  for (char ch : std::string(param_info.param.name)) {
    name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(EveryFailurePoint, SaveOutcome, ::testing::ValuesIn(kSaveCases),
                         case_name);
INSTANTIATE_TEST_SUITE_P(EveryFailurePoint, NextSave, ::testing::ValuesIn(cases_with_a_vault()),
                         case_name);

// The table above must name every step a clean save performs, for each prior state.
TEST_F(SaveFixture, OutcomeTableCoversEveryStepOfACleanSave) {
  for (Prior prior : {Prior::None, Prior::VaultOnly, Prior::VaultAndBackup}) {
    testing::TempDir fresh;
    dir_ = fresh.path();
    session_.reset();
    build_prior(prior);
    FaultInjectingFileOperations counting;
    ASSERT_TRUE(save_vault(*session_, counting, random_).ok());
    session_.reset();

    std::set<std::pair<FileStep, int>> listed;
    for (const SaveCase& c : kSaveCases) {
      if (c.prior == prior && c.faults.size() == 1)
        listed.insert({c.faults[0].step, c.faults[0].nth});
    }
    for (std::size_t s = 0; s < testing::kFileStepCount; ++s) {
      const auto step = static_cast<FileStep>(s);
      for (int nth = 1; nth <= counting.calls(step); ++nth) {
        EXPECT_TRUE(listed.count({step, nth}) == 1)
            << "prior " << static_cast<int>(prior) << ": no case fails " << testing::step_name(step)
            << " #" << nth;
      }
    }
  }
}

class StaleFiles;

// Files found beside the vault before a save.
struct StaleCase {
  const char* name;
  std::function<void(StaleFiles&)> arrange;
  const char* error;
  std::array<const char*, 5> files;
  // What the files kept aside beside the vault hold, by the name they were kept under with the
  // stamp replaced by "{stamp}" (for example "kelvora.kvl.bak.old.{stamp}.kvl").
  std::map<std::string, std::string> kept = {};
  std::vector<Fault> faults = {};
};

class StaleFiles : public SaveFixture {
 public:
  void run(const StaleCase& c) {
    SCOPED_TRACE(c.name);
    testing::TempDir fresh;
    dir_ = fresh.path();
    session_.reset();
    build_prior(Prior::VaultAndBackup);
    c.arrange(*this);
    const VaultHeader header_before = session_->header;
    FaultInjectingFileOperations injected;
    for (const Fault& f : c.faults) injected.fail(f.step, f.nth, f.code);
    const Result<void> saved = save_vault(*session_, injected, random_);
    if (std::string_view(c.error).empty()) {
      EXPECT_TRUE(saved.ok()) << error_text(saved.error());
    } else {
      ASSERT_FALSE(saved.ok());
      EXPECT_EQ(error_text(saved.error()), expand(c.error));
      EXPECT_EQ(session_->header, header_before);
    }
    const std::array<std::string, 5> expected = {c.files[0], c.files[1], c.files[2], c.files[3],
                                                 c.files[4]};
    EXPECT_EQ(disk(), expected);
    EXPECT_EQ(kept(), c.kept);
    session_.reset();
  }

  // The files beside the vault that are none of its own names, by name with the stamp of a kept
  // file replaced by "{stamp}", and what each holds.
  std::map<std::string, std::string> kept() const {
    static const std::set<std::string> own = {"kelvora.kvl",         "kelvora.kvl.tmp",
                                              "kelvora.kvl.bak",     "kelvora.kvl.bak.tmp",
                                              "kelvora.kvl.bak.old", "kelvora.kvl.lock"};
    std::map<std::string, std::string> found;
    for (const auto& item : std::filesystem::directory_iterator(dir_)) {
      std::string name = item.path().filename().string();
      if (own.count(name) == 1) continue;
      const std::string holds = testing::content_of(item.path().string(), session_->vault_key);
      // kelvora.kvl.bak.old.20261216T004817Z.kvl: 16 characters of stamp after the leftover.
      for (const char* leftover : {"kelvora.kvl.bak.tmp.", "kelvora.kvl.bak.old."}) {
        const std::string_view prefix(leftover);
        if (name.starts_with(prefix) && name.size() >= prefix.size() + 16) {
          name.replace(prefix.size(), 16, "{stamp}");
        }
      }
      found[name] = holds;
    }
    return found;
  }

  void copy(const char* from, const char* to) { write_bytes(path(to), read_bytes(path(from))); }
  void garble(const char* suffix) { write_bytes(path(suffix), {'n', 'o', 't', ' ', 'a'}); }
  // The first `keep` bytes of the file at `from` written to `to`: a copy cut short.
  void cut_copy(const char* from, const char* to, std::size_t keep) {
    auto bytes = read_bytes(path(from));
    bytes.resize(std::min(keep, bytes.size()));
    write_bytes(path(to), bytes);
  }
  // The vault as a save with data `marker` would write it, at `suffix` (V is put back).
  void earlier_state(const char* suffix, std::string_view marker) {
    const auto vault = read_bytes(path());
    const auto backup = read_bytes(path(".bak"));
    VaultData data = session_->vault_data.clone();
    set_data(marker);
    ASSERT_TRUE(save_vault(*session_, random_).ok());
    write_bytes(path(suffix), read_bytes(path()));
    write_bytes(path(), vault);
    write_bytes(path(".bak"), backup);
    session_->vault_data = std::move(data);
  }
  void corrupt(const char* suffix) {
    auto bytes = read_bytes(path(suffix));
    bytes.back() ^= 0x01;
    write_bytes(path(suffix), bytes);
  }
  // A sound vault file of another vault (another key) at `suffix`.
  void foreign(const char* suffix) {
    testing::TempDir other;
    auto made =
        testing::make_session((other.path() / "other.kvl").string(), "foreign", "another-key");
    ASSERT_TRUE(made.ok());
    ASSERT_TRUE(save_vault(made.value(), random_).ok());
    write_bytes(path(suffix), read_bytes(other.path() / "other.kvl"));
  }
};

TEST_F(StaleFiles, LeftoversAreDeletedOnlyWhenTheVaultVouchesForThemAndReportedOtherwise) {
  const std::vector<StaleCase> cases = {
      {"temp left by a crash while the vault is sound",
       [](StaleFiles& s) { s.garble(".tmp"); },
       "",
       {"new", "-", "old", "-", "-"}},
      {"vault missing, temp decrypts",
       [](StaleFiles& s) {
         s.copy("", ".tmp");
         std::filesystem::remove(s.path());
       },
       "Rasta galiojanti atkūrimo medžiaga '{T}'. Ji nebuvo automatiškai perkelta.",
       {"-", "old", "prev", "-", "-"}},
      {"vault corrupt, temp decrypts",
       [](StaleFiles& s) {
         s.copy("", ".tmp");
         s.corrupt("");
       },
       "Rasta galiojanti atkūrimo medžiaga '{T}'. Ji nebuvo automatiškai perkelta. Pagrindinio "
       "seifo klaida: {WRONG}.",
       {"unreadable", "old", "prev", "-", "-"}},
      {"vault corrupt, temp unreadable",
       [](StaleFiles& s) {
         s.garble(".tmp");
         s.corrupt("");
       },
       "Rastas laikinas seifo failas '{T}'; jis išsaugotas rankiniam atkūrimui. Pagrindinio "
       "seifo klaida: {WRONG}.",
       {"unreadable", "unreadable", "prev", "-", "-"}},
      {"vault missing, temp unreadable",
       [](StaleFiles& s) {
         s.garble(".tmp");
         std::filesystem::remove(s.path());
       },
       "Rastas laikinas seifo failas '{T}'; jis išsaugotas rankiniam atkūrimui.",
       {"-", "unreadable", "prev", "-", "-"}},
      {"vault corrupt, no temp",
       [](StaleFiles& s) { s.corrupt(""); },
       "{WRONG}",
       {"unreadable", "-", "prev", "-", "-"}},
      {"backup of another vault",
       [](StaleFiles& s) { s.foreign(".bak"); },
       "Esama atsarginė kopija '{B}' nėra galiojanti ir nebuvo pakeista: {WRONG}",
       {"old", "-", "unreadable", "-", "-"}},
  };
  for (const StaleCase& c : cases) run(c);
}

// What an interrupted backup rotation leaves is settled by the next save once V has verified:
// copies of V or V.bak (whole or cut short) are removed, anything else is kept aside under a new
// name, and the save then succeeds.
TEST_F(StaleFiles, RotationLeftoversAreSettledAndTheSaveSucceeds) {
  const std::vector<StaleCase> cases = {
      {"old backup the same as the backup",
       [](StaleFiles& s) { s.copy(".bak", ".bak.old"); },
       "",
       {"new", "-", "old", "-", "-"}},
      {"backup candidate the same as the vault",
       [](StaleFiles& s) { s.copy("", ".bak.tmp"); },
       "",
       {"new", "-", "old", "-", "-"}},
      {"backup candidate cut short by a full disk",
       [](StaleFiles& s) { s.cut_copy("", ".bak.tmp", 100); },
       "",
       {"new", "-", "old", "-", "-"}},
      {"empty backup candidate",
       [](StaleFiles& s) { s.cut_copy("", ".bak.tmp", 0); },
       "",
       {"new", "-", "old", "-", "-"}},
      {"old backup cut short",
       [](StaleFiles& s) { s.cut_copy(".bak", ".bak.old", 70); },
       "",
       {"new", "-", "old", "-", "-"}},
      // Killed after the new backup went in and before the old one was removed.
      {"old backup of an earlier state beside the new backup",
       [](StaleFiles& s) { s.earlier_state(".bak.old", "earlier"); },
       "",
       {"new", "-", "old", "-", "-"},
       {{"kelvora.kvl.bak.old.{stamp}.kvl", "earlier"}}},
      // Killed between the two renames: the backup is V.bak.old and V.bak is missing.
      {"both leftovers, no backup",
       [](StaleFiles& s) {
         s.copy("", ".bak.tmp");
         std::filesystem::rename(s.path(".bak"), s.path(".bak.old"));
       },
       "",
       {"new", "-", "old", "-", "-"},
       {{"kelvora.kvl.bak.old.{stamp}.kvl", "prev"}}},
      {"backup candidate of an earlier state",
       [](StaleFiles& s) { s.earlier_state(".bak.tmp", "earlier"); },
       "",
       {"new", "-", "old", "-", "-"},
       {{"kelvora.kvl.bak.tmp.{stamp}.kvl", "earlier"}}},
      // Nothing vouches for these, so they are not removed.
      {"backup candidate that is no copy of anything",
       [](StaleFiles& s) { s.garble(".bak.tmp"); },
       "",
       {"new", "-", "old", "-", "-"},
       {{"kelvora.kvl.bak.tmp.{stamp}.kvl", "unreadable"}}},
      {"old backup of another vault",
       [](StaleFiles& s) { s.foreign(".bak.old"); },
       "",
       {"new", "-", "old", "-", "-"},
       {{"kelvora.kvl.bak.old.{stamp}.kvl", "unreadable"}}},
      {"altered copy of the vault",
       [](StaleFiles& s) {
         s.copy("", ".bak.tmp");
         s.corrupt(".bak.tmp");
       },
       "",
       {"new", "-", "old", "-", "-"},
       {{"kelvora.kvl.bak.tmp.{stamp}.kvl", "unreadable"}}},
      // A failure while settling stops the save before the rotation; nothing is lost.
      {"removing a copy fails",
       [](StaleFiles& s) { s.copy("", ".bak.tmp"); },
       "Nepavyko pašalinti likusio failo '{N}': {EBUSY}",
       {"old", "-", "prev", "old", "-"},
       {},
       {{FileStep::Remove, 1, EBUSY}}},
      {"keeping a leftover aside fails",
       [](StaleFiles& s) { s.earlier_state(".bak.old", "earlier"); },
       "Nepavyko pervadinti likusio failo '{O}': {EACCES}",
       {"old", "-", "prev", "-", "earlier"},
       {},
       {{FileStep::RenameNoReplace, 1, EACCES}}},
  };
  for (const StaleCase& c : cases) run(c);
}

// Each interrupted rotation's leftover is kept under a name of its own: a later one never takes
// the place of an earlier one, even within the same second.
TEST_F(StaleFiles, KeptLeftoversAreNeverOverwritten) {
  build_prior(Prior::VaultAndBackup);
  earlier_state(".bak.old", "first");
  ASSERT_TRUE(save_vault(*session_, random_).ok());
  earlier_state(".bak.old", "second");
  ASSERT_TRUE(save_vault(*session_, random_).ok());
  // Read file by file: kept() names both "{stamp}" when the saves fell in different seconds.
  std::multiset<std::string> kept_contents;
  for (const auto& item : std::filesystem::directory_iterator(dir_)) {
    if (item.path().filename().string().starts_with("kelvora.kvl.bak.old.")) {
      kept_contents.insert(testing::content_of(item.path().string(), session_->vault_key));
    }
  }
  EXPECT_EQ(kept_contents, (std::multiset<std::string>{"first", "second"}));
  EXPECT_EQ(content(""), "new");

  // The name for this second is taken (by a file of the user's): the next free one is used.
  const Timestamp stamp{1800000000, 0};
  const std::string leftover = path(".bak.old");
  write_bytes(kept_file_name(leftover, stamp, 1), {'m', 'i', 'n', 'e'});
  earlier_state(".bak.old", "third");
  PosixFileOperations files;
  const HeldImages held{read_bytes(path()), read_bytes(path(".bak"))};
  auto settled = settle_rotation_leftover(files, leftover, held, stamp);
  ASSERT_TRUE(settled.ok()) << error_text(settled.error());
  ASSERT_TRUE(settled->has_value());
  EXPECT_EQ(**settled, kept_file_name(leftover, stamp, 2));
  EXPECT_EQ(**settled, path(".bak.old.20270115T080000Z-2.kvl"));
  EXPECT_EQ(testing::content_of(**settled, session_->vault_key), "third");
  EXPECT_EQ(read_bytes(kept_file_name(leftover, stamp, 1)),
            (std::vector<std::uint8_t>{'m', 'i', 'n', 'e'}));
  EXPECT_FALSE(std::filesystem::exists(leftover));
}

TEST_F(StaleFiles, ANewVaultBesideAForeignBackupSavesOnceThenRefusesToReplaceIt) {
  build_prior(Prior::None);
  foreign(".bak");
  const auto foreign_bytes = read_bytes(path(".bak"));
  ASSERT_TRUE(save_vault(*session_, random_).ok());
  set_data("second");
  const Result<void> saved = save_vault(*session_, random_);
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(error_text(saved.error()),
            expand("Esama atsarginė kopija '{B}' nėra galiojanti ir nebuvo pakeista: {WRONG}"));
  EXPECT_EQ(read_bytes(path(".bak")), foreign_bytes);
  EXPECT_EQ(content(""), "new");
}

TEST_F(SaveFixture, SavedFilesAreOwnerOnlyAndTwoSavesOfTheSameDataDiffer) {
  build_prior(Prior::VaultOnly);
  const auto first = read_bytes(path());
  set_data("old");
  ASSERT_TRUE(save_vault(*session_, random_).ok());
  EXPECT_NE(read_bytes(path()), first);
  for (const char* suffix : {"", ".bak"}) {
    const auto perms = std::filesystem::status(path(suffix)).permissions();
    EXPECT_EQ(perms & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
        << suffix;
  }
}

TEST_F(SaveFixture, ALostLockHandleStopsTheSaveBeforeAnythingIsWritten) {
  build_prior(Prior::VaultOnly);
  const std::string lock_path = session_->vault_lock.lock_path();
  session_->vault_lock.release();
  session_->vault_lock = VaultLock::adopt_for_test(lock_path, -1);
  const auto before = read_bytes(path());
  const Result<void> saved = save_vault(*session_, random_);
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(error_text(saved.error()), "Seifo užrakto rankena '" + lock_path + "' nebegalioja: " +
                                           error_text(AppError::io_code(EBADF)));
  EXPECT_EQ(read_bytes(path()), before);
  EXPECT_FALSE(std::filesystem::exists(path(".tmp")));
}

// The same image as `image` with its payload replaced by `plain` sealed under `key`: a file that
// decrypts but whose records the check refuses when `plain` is not a vault.
std::vector<std::uint8_t> resealed(const std::vector<std::uint8_t>& image, std::string_view plain,
                                   const Key32& key) {
  auto parsed = parse_vault_file(image);
  EXPECT_TRUE(parsed.ok());
  std::vector<std::uint8_t> sealed(plain.size() + VAULT_TAG_BYTES);
  const auto plain_bytes =
      std::span(reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size());
  EXPECT_TRUE(
      seal_payload(key, parsed->params.nonce, parsed->header_bytes, plain_bytes, sealed).ok());
  return build_vault_file_image(parsed->header_bytes, sealed);
}

TEST_F(SaveFixture, ReadBacksSkipTheRecordsOnlyOfAnImageAlreadyCheckedAndStillDecryptIt) {
  build_prior(Prior::VaultOnly);
  const Key32& key = session_->vault_key;
  const std::vector<std::uint8_t> good = read_bytes(path());
  const std::vector<std::uint8_t> bad_records = resealed(good, R"({"categories":5})", key);
  const std::string records_error =
      "invalid type: integer `5`, expected a sequence at line 1 column 15";
  PosixFileOperations files;
  const std::string file = path(".check");
  write_bytes(file, bad_records);
  const auto check = [&](ReadBackBuffers& buffers, const Key32& with) {
    auto checked = check_vault_file_with_key(files, file, with, buffers);
    return checked.ok() ? std::string("ok") : error_text(checked.error());
  };

  // Unknown, or known but not yet checked: the records are read, and a failure leaves the
  // image unchecked.
  // A payload decrypted in the buffer leaves nothing there; a file equal to a known image is
  // read through the small piece buffer and decrypted from the image, so it never enters the
  // buffer at all.
  const auto wiped = [](const ReadBackBuffers& buffers) {
    const SecretBytes& image = buffers.image;
    return image.empty() && std::all_of(image.data(), image.data() + image.capacity(),
                                        [](std::uint8_t byte) { return byte == 0; });
  };
  ReadBackBuffers fresh;
  EXPECT_EQ(check(fresh, key), records_error);
  EXPECT_TRUE(wiped(fresh));
  ReadBackBuffers unchecked;
  unchecked.know_image(bad_records, false);
  EXPECT_EQ(check(unchecked, key), records_error);
  EXPECT_FALSE(unchecked.known_images[0].checked);
  EXPECT_EQ(check(unchecked, key), records_error);

  // Marked checked (which the save does only for images whose records passed): the records
  // are not read again, but the payload is still decrypted and authenticated.
  ReadBackBuffers marked;
  marked.know_image(bad_records, true);
  EXPECT_EQ(check(marked, key), "ok");
  EXPECT_TRUE(wiped(marked));
  EXPECT_EQ(check(marked, testing::key_from("another key")),
            "Neteisingas pagrindinis slaptažodis, raktinis failas arba sugadintas failas");

  // A file that differs from a checked image in one byte is checked whole.
  std::vector<std::uint8_t> changed = bad_records;
  changed.back() ^= 1;
  write_bytes(file, changed);
  EXPECT_EQ(check(marked, key),
            "Neteisingas pagrindinis slaptažodis, raktinis failas arba sugadintas failas");
  EXPECT_TRUE(wiped(marked));
  write_bytes(file, resealed(good, R"({"categories":6})", key));
  EXPECT_EQ(check(marked, key),
            "invalid type: integer `6`, expected a sequence at line 1 column 15");

  // The same size and header as a checked image, and a sound sealing, differing only at a byte
  // near the start, in the middle or near the end of a long payload (the comparison goes piece
  // by piece with the authentication): checked whole, so its records answer.
  const std::string pad(200000, 'a');
  const std::string long_text = R"({"categories":5,"pad":")" + pad + R"("})";
  const std::vector<std::uint8_t> long_checked = resealed(good, long_text, key);
  ReadBackBuffers long_marked;
  long_marked.know_image(long_checked, true);
  for (const std::size_t at : {std::size_t{30}, long_text.size() / 2, long_text.size() - 10}) {
    SCOPED_TRACE(at);
    std::string other = long_text;
    other[at] = 'b';
    write_bytes(file, resealed(good, other, key));
    EXPECT_EQ(check(long_marked, key), records_error);
    EXPECT_TRUE(wiped(long_marked));
  }
  write_bytes(file, long_checked);
  EXPECT_EQ(check(long_marked, key), "ok");
  EXPECT_TRUE(wiped(long_marked));

  // A good image becomes checked at its first read-back, and a good file still reads.
  write_bytes(file, good);
  ReadBackBuffers first;
  first.know_image(good, false);
  EXPECT_EQ(check(first, key), "ok");
  EXPECT_TRUE(wiped(first));
  EXPECT_TRUE(first.known_images[0].checked);
  EXPECT_EQ(check(first, key), "ok");
  EXPECT_TRUE(wiped(first));
}

TEST(SiblingPath, AppendsTheSuffixToTheWholeName) {
  EXPECT_EQ(sibling_path("/a/kelvora.kvl", ".bak"), "/a/kelvora.kvl.bak");
  EXPECT_EQ(sibling_path("/a/vault", ".tmp"), "/a/vault.tmp");
  EXPECT_EQ(sibling_path("x.kvl", ".bak.old"), "x.kvl.bak.old");
}

}  // namespace
}  // namespace kelvora::vault
