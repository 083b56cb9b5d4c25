// The vault commands end to end through kelvora-harness: dialogs are scripted, files are real.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/json/tree.h"
#include "harness_client.h"
#include "reply_values.h"
#include "test_paths.h"

namespace kelvora::testing {
namespace {

constexpr std::string_view kPassword = "correct horse battery staple";

std::string path_answer(const std::filesystem::path& path) {
  return "{\"path\":" + json_quote(path.string()) + "}";
}

class VaultCommandsTest : public ::testing::Test {
 protected:
  // Creates a vault at `path` (with a keyfile when given) and returns the view.
  json::Value create(const std::filesystem::path& path,
                     const std::optional<std::filesystem::path>& keyfile = std::nullopt) {
    std::string answers = "[" + path_answer(path);
    if (keyfile) answers += "," + path_answer(*keyfile);
    answers += "]";
    harness.queue_dialogs(answers);
    const auto answer = harness.call(
        "create_vault", "{\"password\":" + json_quote(kPassword) +
                            ",\"requireKeyfile\":" + (keyfile ? "true" : "false") + "}");
    EXPECT_TRUE(answer.ok) << answer.line;
    return parse_reply(answer.value);
  }

  json::Value unlock(const std::filesystem::path& path,
                     const std::optional<std::filesystem::path>& keyfile = std::nullopt) {
    std::string answers = "[" + path_answer(path);
    if (keyfile) answers += "," + path_answer(*keyfile);
    answers += "]";
    harness.queue_dialogs(answers);
    const auto answer =
        harness.call("unlock_vault", "{\"password\":" + json_quote(kPassword) + "}");
    EXPECT_TRUE(answer.ok) << answer.line;
    return parse_reply(answer.value);
  }

  std::string first_category(const json::Value& view) {
    return text_of(view.find("categories")->as_array()[0], "id");
  }

  std::string add_entry(const std::string& category, std::string_view title,
                        std::string_view password = "pw") {
    const auto answer = harness.call(
        "add_or_update_entry", "{\"input\":{\"id\":null,\"title\":" + json_quote(title) +
                                   ",\"username\":\"u\",\"password\":" + json_quote(password) +
                                   ",\"url\":\"\",\"notes\":\"\",\"categoryId\":\"" + category +
                                   "\",\"totpSecret\":\"\"}}");
    EXPECT_TRUE(answer.ok) << answer.line;
    const auto view = parse_reply(answer.value);
    const auto& entries = view.find("entries")->as_array();
    return text_of(entries.back(), "id");
  }

  TempDir dir;
  HarnessClient harness;
};

TEST_F(VaultCommandsTest, CreateLockAndUnlockWithoutKeyfile) {
  const auto vault = dir / "my.kvl";
  const auto view = create(vault);
  ASSERT_EQ(view.find("categories")->as_array().size(), 3u);
  EXPECT_EQ(text_of(view.find("categories")->as_array()[0], "name"), "Asmeniniai");
  EXPECT_FALSE(view.find("requiresKeyfile")->as_bool());
  const auto asked = harness.asked();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].find(R"("kind":"save")"), std::string::npos) << asked[0];
  EXPECT_NE(asked[0].find(R"("title":"Sukurti Kelvora seifą")"), std::string::npos);
  EXPECT_NE(asked[0].find(R"("name":"kelvora.kvl")"), std::string::npos);
  EXPECT_NE(asked[0].find(R"("extensions":["kvl"])"), std::string::npos);

  const std::string entry = add_entry(first_category(view), "Bank");
  ASSERT_TRUE(harness.call("lock_vault").ok);
  EXPECT_EQ(harness.call("get_entry_detail", "{\"id\":\"" + entry + "\"}").error,
            "Seifas užrakintas");

  const auto reopened = unlock(vault);
  EXPECT_EQ(reopened.find("entries")->as_array().size(), 1u);
  ASSERT_EQ(harness.asked().size(), 1u);  // no keyfile dialog for this vault
  const auto detail = harness.call("get_entry_detail", "{\"id\":\"" + entry + "\"}");
  ASSERT_TRUE(detail.ok) << detail.line;
  EXPECT_EQ(text_of(parse_reply(detail.value), "title"), "Bank");
  EXPECT_EQ(harness.call("reveal_entry_password", "{\"id\":\"" + entry + "\"}").value, "\"pw\"");
}

TEST_F(VaultCommandsTest, KeyfileVaultAsksForItAfterTheVaultDialog) {
  const auto keyfile = dir / "key.bin";
  std::ofstream(keyfile, std::ios::binary) << std::string(32, '\x5a');
  const auto vault = dir / "k.kvl";
  const auto view = create(vault, keyfile);
  EXPECT_TRUE(view.find("requiresKeyfile")->as_bool());
  ASSERT_TRUE(harness.call("lock_vault").ok);
  harness.asked();

  // Cancelling the keyfile dialog ends the unlock; the right keyfile opens it.
  harness.queue_dialogs("[" + path_answer(vault) + ",{\"cancel\":true}]");
  EXPECT_EQ(harness.call("unlock_vault", "{\"password\":" + json_quote(kPassword) + "}").error,
            "Raktinio failo pasirinkimas atšauktas");
  const auto asked = harness.asked();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_NE(asked[1].find(R"("kind":"keyfile")"), std::string::npos) << asked[1];
  EXPECT_NE(asked[1].find(R"("title":"Pasirinkite raktinį failą")"), std::string::npos);

  const auto wrong = dir / "wrong.bin";
  std::ofstream(wrong, std::ios::binary) << std::string(32, '\x11');
  harness.queue_dialogs("[" + path_answer(vault) + "," + path_answer(wrong) + "]");
  const auto refused = harness.call("unlock_vault", "{\"password\":" + json_quote(kPassword) + "}");
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(unlock(vault, keyfile).find("requiresKeyfile")->as_bool(), true);
}

// A vault file that is gone: unlock names the backup that holds the vault (asking for the
// keyfile its header requires), and the backup opens through the same dialog and saves without
// touching anything of the vault it backs up.
TEST_F(VaultCommandsTest, UnlockNamesTheCopyThatHoldsTheVaultAndTheCopyOpens) {
  const auto keyfile = dir / "key.bin";
  std::ofstream(keyfile, std::ios::binary) << std::string(32, '\x33');
  const auto vault = dir / "r.kvl";
  const auto backup = dir / "r.kvl.bak";
  const std::string category = first_category(create(vault, keyfile));
  add_entry(category, "after the backup");  // the second save: r.kvl.bak holds the first
  ASSERT_TRUE(harness.call("lock_vault").ok);
  std::filesystem::remove(vault);
  harness.asked();

  harness.queue_dialogs("[" + path_answer(vault) + "," + path_answer(keyfile) + "]");
  EXPECT_EQ(harness.call("unlock_vault", "{\"password\":" + json_quote(kPassword) + "}").error,
            "Pagrindinio seifo atverti nepavyko: No such file or directory (os error 2). Rasta "
            "galiojanti atsarginė kopija '" +
                backup.string() + "'; ji nebuvo automatiškai perkelta");
  EXPECT_EQ(harness.asked().size(), 2u);
  EXPECT_FALSE(std::filesystem::exists(vault));

  const auto view = unlock(backup, keyfile);
  EXPECT_TRUE(view.find("entries")->as_array().empty());
  add_entry(first_category(view), "recovered");
  EXPECT_FALSE(std::filesystem::exists(vault));
  EXPECT_TRUE(std::filesystem::exists(dir / "r.kvl.bak.bak"));
}

TEST_F(VaultCommandsTest, PasswordRulesComeBeforeAnyDialog) {
  const std::pair<std::string, std::string> cases[] = {
      {std::string(4097, 'a'), "Pagrindinis slaptažodis negali viršyti 4096 baitų"},
      // 13 characters of two bytes each: too few characters although 26 bytes.
      {"ąąąąąąąąąąąąą", "Pagrindinis slaptažodis turi būti bent 14 simbolių"},
  };
  for (const auto& [password, message] : cases) {
    const auto answer = harness.call(
        "create_vault", "{\"password\":" + json_quote(password) + ",\"requireKeyfile\":false}");
    EXPECT_EQ(answer.error, message);
  }
  EXPECT_EQ(
      harness.call("unlock_vault", "{\"password\":" + json_quote(std::string(4097, 'x')) + "}")
          .error,
      "Pagrindinis slaptažodis negali viršyti 4096 baitų");
  EXPECT_TRUE(harness.asked().empty());
  // create_vault with a string for the boolean is refused before any dialog, too.
  const auto typed = harness.call("create_vault", R"({"password":"x","requireKeyfile":"true"})");
  EXPECT_FALSE(typed.ok);
  EXPECT_NE(typed.error.find("requireKeyfile"), std::string::npos) << typed.error;
  EXPECT_TRUE(harness.asked().empty());
  // 14 characters outside the Basic Multilingual Plane are enough; the dialog is then cancelled.
  std::string astral;
  for (int i = 0; i < 14; ++i) astral += "\xF0\x9F\x94\x91";
  harness.queue_dialogs(R"([{"cancel":true}])");
  EXPECT_EQ(harness
                .call("create_vault",
                      "{\"password\":" + json_quote(astral) + ",\"requireKeyfile\":false}")
                .error,
            "Seifo failo pasirinkimas atšauktas");
}

TEST_F(VaultCommandsTest, EditingMessagesInOrder) {
  const auto view = create(dir / "e.kvl");
  const std::string category = first_category(view);
  const std::string missing = "00000000-0000-4000-8000-000000000000";
  auto input = [&](std::string_view id, std::string_view title, std::string_view username,
                   std::string_view category_id, std::string_view totp = "",
                   std::string_view notes = "") {
    return std::string("{\"input\":{\"id\":") + std::string(id) +
           ",\"title\":" + json_quote(title) + ",\"username\":" + json_quote(username) +
           ",\"password\":\"\",\"url\":\"\",\"notes\":" + json_quote(notes) + ",\"categoryId\":\"" +
           std::string(category_id) + "\",\"totpSecret\":" + json_quote(totp) + "}}";
  };
  const std::string long_user(2049, 'u');
  struct Case {
    std::string args;
    std::string message;
  };
  const Case cases[] = {
      {input("null", "   ", long_user, category), "Įrašo pavadinimas negali būti tuščias"},
      {input("null", std::string(513, 't'), "", category),
       "Laukas „pavadinimas“ viršija leistiną 512 baitų dydį"},
      {input("null", "t", long_user, category),
       "Laukas „vartotojo vardas“ viršija leistiną 2048 baitų dydį"},
      {input("null", "t", "", category, "", std::string(16385, 'n')),
       "Laukas „pastabos“ viršija leistiną 16384 baitų dydį"},
      {input("null", "t", "", missing, std::string(513, 'k')),
       "Laukas „TOTP raktas“ viršija leistiną 512 baitų dydį"},
      {input("null", "t", "", missing), "Pasirinkta kategorija neegzistuoja"},
      {input("\"" + missing + "\"", "t", "", missing), "Pasirinkta kategorija neegzistuoja"},
      {input("\"" + missing + "\"", "t", "", category), "Įrašas nerastas"},
      {R"({"name":"  "})", "Kategorijos pavadinimas negali būti tuščias"},
  };
  for (const auto& c : cases) {
    const std::string command =
        c.args.rfind("{\"input\"", 0) == 0 ? "add_or_update_entry" : "add_category";
    EXPECT_EQ(harness.call(command, c.args).error, c.message) << c.args.substr(0, 80);
  }
  // Names compare by full lower-casing, also outside ASCII; a rename to its own name in capitals
  // is fine, to another category's name is not.
  ASSERT_TRUE(harness.call("add_category", R"({"name":"  Ąžuolas  "})").ok);
  EXPECT_EQ(harness.call("add_category", R"({"name":"ĄŽUOLAS"})").error,
            "Kategorija tokiu pavadinimu jau egzistuoja");
  EXPECT_EQ(
      harness.call("rename_category", "{\"id\":\"" + category + "\",\"name\":\"ąžuolas\"}").error,
      "Kategorija tokiu pavadinimu jau egzistuoja");
  EXPECT_TRUE(
      harness.call("rename_category", "{\"id\":\"" + category + "\",\"name\":\"ASMENINIAI\"}").ok);
  EXPECT_EQ(harness.call("rename_category", "{\"id\":\"" + missing + "\",\"name\":\"\"}").error,
            "Kategorija nerasta");
  // The title is trimmed; a 512-byte title inside spaces passes.
  const auto added = harness.call(
      "add_or_update_entry", input("null", "  " + std::string(512, 'T') + "  ", " u ", category));
  ASSERT_TRUE(added.ok) << added.error;
  const auto entries = parse_reply(added.value);
  const auto& last = entries.find("entries")->as_array().back();
  EXPECT_EQ(text_of(last, "title"), std::string(512, 'T'));
  EXPECT_EQ(text_of(last, "username"), " u ");
}

TEST_F(VaultCommandsTest, DeletionRulesAndReauthentication) {
  const auto view = create(dir / "d.kvl");
  const std::string first = first_category(view);
  const std::string second = text_of(view.find("categories")->as_array()[1], "id");
  const std::string third = text_of(view.find("categories")->as_array()[2], "id");
  const std::string a = add_entry(first, "A");
  const std::string b = add_entry(first, "B");
  const std::string c = add_entry(first, "C");
  auto del = [&](std::string_view command, std::string_view id, std::string_view password) {
    return harness.call(command, "{\"id\":\"" + std::string(id) +
                                     "\",\"masterPassword\":" + json_quote(password) + "}");
  };
  const std::string missing = "00000000-0000-4000-8000-000000000000";
  EXPECT_EQ(del("delete_entry", missing, "wrong").error,
            "Neteisingas pagrindinis slaptažodis arba raktinis failas");
  EXPECT_EQ(del("delete_entry", missing, kPassword).error, "Įrašas nerastas");
  EXPECT_EQ(del("delete_category", missing, kPassword).error, "Kategorija nerasta");
  EXPECT_EQ(del("delete_category", first, kPassword).error,
            "Kategorija nėra tuščia. Pirmiausia perkelkite arba ištrinkite jos įrašus");
  EXPECT_EQ(del("delete_entry", b, std::string(4097, 'p')).error,
            "Pagrindinis slaptažodis negali viršyti 4096 baitų");

  const auto after = del("delete_entry", b, kPassword);
  ASSERT_TRUE(after.ok) << after.error;
  const auto remaining = parse_reply(after.value);
  const auto& entries = remaining.find("entries")->as_array();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(text_of(entries[0], "id"), a);
  EXPECT_EQ(text_of(entries[1], "id"), c);

  ASSERT_TRUE(del("delete_category", second, kPassword).ok);
  ASSERT_TRUE(del("delete_entry", a, kPassword).ok);
  ASSERT_TRUE(del("delete_entry", c, kPassword).ok);
  ASSERT_TRUE(del("delete_category", third, kPassword).ok);
  EXPECT_EQ(del("delete_category", first, kPassword).error,
            "Negalima ištrinti paskutinės kategorijos");
  EXPECT_TRUE(harness.asked().size() <= 1u);  // only the create dialog; no keyfile dialogs
}

TEST_F(VaultCommandsTest, SessionReplacedOrLockedDuringHeldKeyfileDialog) {
  const auto keyfile = dir / "key.bin";
  std::ofstream(keyfile, std::ios::binary) << std::string(32, '\x42');
  const auto vault = dir / "s.kvl";
  const auto view = create(vault, keyfile);
  const std::string category = first_category(view);
  harness.asked();

  // Locked while the keyfile dialog stands: the deletion fails once the dialog answers.
  harness.queue_dialogs("[{\"path\":" + json_quote(keyfile.string()) + ",\"hold\":true}]");
  const auto held = harness.send_command(
      "delete_category",
      "{\"id\":\"" + category + "\",\"masterPassword\":" + json_quote(kPassword) + "}");
  harness.wait_for_asked(1);
  ASSERT_TRUE(harness.call("lock_vault").ok);  // the UI keeps answering while a dialog stands
  harness.release_dialogs();
  EXPECT_EQ(harness.wait_for(held).error, "Seifas užrakintas");

  // Locked and opened again meanwhile: a new session, so the command refuses.
  unlock(vault, keyfile);
  harness.asked();
  harness.queue_dialogs("[{\"path\":" + json_quote(keyfile.string()) + ",\"hold\":true}]");
  const auto held2 = harness.send_command(
      "delete_category",
      "{\"id\":\"" + category + "\",\"masterPassword\":" + json_quote(kPassword) + "}");
  harness.wait_for_asked(1);
  ASSERT_TRUE(harness.call("lock_vault").ok);
  unlock(vault, keyfile);
  harness.release_dialogs();
  EXPECT_EQ(harness.wait_for(held2).error, "Seifo sesija pasikeitė; pakartokite veiksmą");
  // Nothing was deleted.
  EXPECT_EQ(harness.call("add_category", R"({"name":"x"})").ok, true);
}

TEST_F(VaultCommandsTest, SecondHarnessCannotOpenAHeldVault) {
  const auto vault = dir / "held.kvl";
  create(vault);
  HarnessClient other;
  other.queue_dialogs("[" + path_answer(vault) + "]");
  EXPECT_EQ(other.call("unlock_vault", "{\"password\":" + json_quote(kPassword) + "}").error,
            "Šis seifas jau atidarytas kitame Kelvora lange");
  // The same window cannot open it twice either, and its session stays.
  harness.queue_dialogs("[" + path_answer(vault) + "]");
  EXPECT_EQ(harness.call("unlock_vault", "{\"password\":" + json_quote(kPassword) + "}").error,
            "Šis seifas jau atidarytas kitame Kelvora lange");
  EXPECT_TRUE(harness.call("add_category", R"({"name":"still open"})").ok);
  // Once locked here, the other process can open it.
  ASSERT_TRUE(harness.call("lock_vault").ok);
  other.queue_dialogs("[" + path_answer(vault) + "]");
  EXPECT_TRUE(other.call("unlock_vault", "{\"password\":" + json_quote(kPassword) + "}").ok);
}

TEST_F(VaultCommandsTest, ALockWhileCreateOrUnlockWaitsOnItsDialogWins) {
  const auto existing = dir / "existing.kvl";
  const std::string entry = add_entry(first_category(create(existing)), "Bank", "ZQXHELD pw");
  ASSERT_TRUE(harness.call("lock_vault").ok);
  harness.asked();

  struct Case {
    const char* name;
    std::filesystem::path picked;
    const char* command;
    std::string args;
  };
  const Case cases[] = {
      {"unlock", existing, "unlock_vault", "{\"password\":" + json_quote(kPassword) + "}"},
      {"create", dir / "new.kvl", "create_vault",
       "{\"password\":" + json_quote(kPassword) + ",\"requireKeyfile\":false}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    harness.queue_dialogs("[{\"path\":" + json_quote(c.picked.string()) + ",\"hold\":true}]");
    const auto held = harness.send_command(c.command, c.args);
    harness.wait_for_asked(1);
    ASSERT_TRUE(harness.call("lock_vault").ok);
    harness.release_dialogs();
    EXPECT_EQ(harness.wait_for(held).error, "Seifas užrakintas");
    // Nothing is open behind the locked page, and the file's lock is free for another window.
    EXPECT_EQ(harness.call("reveal_entry_password", "{\"id\":\"" + entry + "\"}").error,
              "Seifas užrakintas");
    EXPECT_EQ(harness.call("add_category", R"({"name":"x"})").error, "Seifas užrakintas");
    if (std::string_view(c.command) == "create_vault") {
      // After the lock nothing was written: no vault file, no lock file, and the name is free.
      EXPECT_FALSE(std::filesystem::exists(c.picked));
      EXPECT_FALSE(std::filesystem::exists(c.picked.string() + ".lock"));
      create(c.picked);
      ASSERT_TRUE(harness.call("lock_vault").ok);
      harness.asked();
    }
    HarnessClient other;
    other.queue_dialogs("[" + path_answer(c.picked) + "]");
    EXPECT_TRUE(other.call("unlock_vault", "{\"password\":" + json_quote(kPassword) + "}").ok);
  }
  // An unlock that starts after the lock opens the vault as always.
  EXPECT_EQ(unlock(existing).find("entries")->as_array().size(), 1u);
}

// A lock wins over a create or unlock that arrived before it and still waits in the task queue
// behind workers held in dialogs.
TEST_F(VaultCommandsTest, ALockWinsOverACallStillWaitingInTheTaskQueue) {
  const auto existing = dir / "queued.kvl";
  create(existing);
  ASSERT_TRUE(harness.call("lock_vault").ok);
  harness.asked();
  const unsigned workers = std::max(1u, std::thread::hardware_concurrency());
  const std::string unlock_args = "{\"password\":" + json_quote(kPassword) + "}";
  struct Case {
    const char* command;
    std::filesystem::path picked;
    std::string args;
  };
  const Case cases[] = {
      {"unlock_vault", existing, unlock_args},
      {"create_vault", dir / "queued-new.kvl",
       "{\"password\":" + json_quote(kPassword) + ",\"requireKeyfile\":false}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    // Every worker waits in a dialog (answered as cancelled once released); the call after them
    // is queued and gets the path.
    std::string answers = "[";
    for (unsigned i = 0; i < workers; ++i) answers += R"({"cancel":true,"hold":true},)";
    answers += path_answer(c.picked) + "]";
    harness.queue_dialogs(answers);
    std::vector<std::int64_t> holding;
    for (unsigned i = 0; i < workers; ++i) {
      holding.push_back(harness.send_command("unlock_vault", unlock_args));
    }
    harness.wait_for_asked(workers);
    const auto queued = harness.send_command(c.command, c.args);
    ASSERT_TRUE(harness.call("lock_vault").ok);
    harness.release_dialogs();
    for (const std::int64_t id : holding) {
      EXPECT_EQ(harness.wait_for(id).error, "Seifo failo pasirinkimas atšauktas");
    }
    EXPECT_EQ(harness.wait_for(queued).error, "Seifas užrakintas");
    EXPECT_EQ(harness.call("add_category", R"({"name":"x"})").error, "Seifas užrakintas");
    harness.asked();
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "queued-new.kvl"));
}

// The lock file is named after the path: a second name (hard link) of the vault file would have
// a lock of its own, so such a file is not opened under either name.
TEST_F(VaultCommandsTest, AVaultFileWithASecondNameIsRefusedUnderEither) {
  const auto vault = dir / "one.kvl";
  create(vault);
  ASSERT_TRUE(harness.call("lock_vault").ok);
  const auto second = dir / "two.kvl";
  std::filesystem::create_hard_link(vault, second);
  const std::string unlock_args = "{\"password\":" + json_quote(kPassword) + "}";
  HarnessClient other;
  for (const auto& name : {vault, second}) {
    for (HarnessClient* window : {&harness, &other}) {
      window->queue_dialogs("[" + path_answer(name) + "]");
      EXPECT_EQ(window->call("unlock_vault", unlock_args).error,
                "Seifo failas '" + name.string() +
                    "' turi kelis vardus (kietąsias nuorodas), todėl jį būtų galima atverti "
                    "dviejuose languose ir pakeitimai išsiskirtų; palikite seifo failui vieną "
                    "vardą");
    }
  }
  std::filesystem::remove(second);
  EXPECT_TRUE(unlock(vault).find("entries")->is_array());
}

// Another user's link planted at the lock file's name is never followed: nothing is created at
// its target, and the unlock says which file it could not open.
TEST_F(VaultCommandsTest, ALinkPlantedAsTheLockFileIsNotFollowed) {
  const auto vault = dir / "victim.kvl";
  create(vault);
  ASSERT_TRUE(harness.call("lock_vault").ok);
  const auto lock_file = dir / "victim.kvl.lock";
  std::filesystem::remove(lock_file);
  const auto target = dir / "elsewhere";
  std::filesystem::create_symlink(target, lock_file);
  harness.queue_dialogs("[" + path_answer(vault) + "]");
  EXPECT_EQ(harness.call("unlock_vault", "{\"password\":" + json_quote(kPassword) + "}").error,
            "Nepavyko atidaryti seifo užrakto failo '" + lock_file.string() +
                "': Too many levels of symbolic links (os error 40)");
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(target)));
}

TEST_F(VaultCommandsTest, ALinkAndItsTargetAreOneVault) {
  const auto target = dir / "real.kvl";
  create(target);
  ASSERT_TRUE(harness.call("lock_vault").ok);
  std::filesystem::create_directory(dir / "links");
  const auto link = dir / "links" / "link.kvl";
  std::filesystem::create_symlink(target, link);
  const std::string unlock_args = "{\"password\":" + json_quote(kPassword) + "}";

  // Opened through the link here, the target cannot be opened in another window, and the
  // other way round.
  const std::string category = first_category(unlock(link));
  HarnessClient other;
  other.queue_dialogs("[" + path_answer(target) + "]");
  EXPECT_EQ(other.call("unlock_vault", unlock_args).error,
            "Šis seifas jau atidarytas kitame Kelvora lange");

  // A save through the link changes the target and leaves the link a link; the backup lies
  // beside the target.
  add_entry(category, "Saved through the link");
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(std::filesystem::read_symlink(link), target);
  EXPECT_TRUE(std::filesystem::exists(dir / "real.kvl.bak"));
  EXPECT_FALSE(std::filesystem::exists(dir / "links" / "link.kvl.bak"));
  EXPECT_FALSE(std::filesystem::exists(dir / "links" / "link.kvl.lock"));
  ASSERT_TRUE(harness.call("lock_vault").ok);

  other.queue_dialogs("[" + path_answer(target) + "]");
  const auto reopened = other.call("unlock_vault", unlock_args);
  ASSERT_TRUE(reopened.ok) << reopened.line;
  EXPECT_EQ(parse_reply(reopened.value).find("entries")->as_array().size(), 1u);
  harness.queue_dialogs("[" + path_answer(link) + "]");
  EXPECT_EQ(harness.call("unlock_vault", unlock_args).error,
            "Šis seifas jau atidarytas kitame Kelvora lange");
}

// Texts name the vault file as the user picked it; the files are reached through the target.
TEST_F(VaultCommandsTest, TextsNameTheVaultByTheLinkThatWasPicked) {
  std::filesystem::create_directory(dir / "links");
  const std::string unlock_args = "{\"password\":" + json_quote(kPassword) + "}";

  // A link to a folder: the open fails, naming the link.
  std::filesystem::create_directory(dir / "folder.kvl");
  const auto folder_link = dir / "links" / "folder-link.kvl";
  std::filesystem::create_symlink(dir / "folder.kvl", folder_link);
  harness.queue_dialogs("[" + path_answer(folder_link) + "]");
  EXPECT_EQ(harness.call("unlock_vault", unlock_args).error,
            "Seifo failo kelias '" + folder_link.string() + "' nėra failas");

  // Opened through a link, a save that finds a folder where the vault was names the link too.
  const auto target = dir / "real.kvl";
  create(target);
  ASSERT_TRUE(harness.call("lock_vault").ok);
  const auto link = dir / "links" / "link.kvl";
  std::filesystem::create_symlink(target, link);
  unlock(link);
  std::filesystem::rename(target, dir / "moved-away.kvl");
  std::filesystem::create_directory(target);
  const auto saved = harness.call("add_category", "{\"name\":\"Never saved\"}");
  EXPECT_FALSE(saved.ok);
  EXPECT_NE(saved.error.find("'" + link.string() + "'"), std::string::npos) << saved.error;
  EXPECT_EQ(saved.error.find("'" + target.string() + "'"), std::string::npos) << saved.error;
}

// A leftover beside the vault that cannot be removed (here a folder at V.tmp's name) stops an
// unlock and a save with a text that names it.
TEST_F(VaultCommandsTest, ALeftoverThatCannotBeRemovedIsNamed) {
  const auto vault = dir / "left.kvl";
  const std::string category = first_category(create(vault));
  ASSERT_TRUE(harness.call("lock_vault").ok);
  const auto temp = dir / "left.kvl.tmp";
  std::filesystem::create_directories(temp / "inside");
  const std::string named = "Nepavyko pašalinti likusio failo '" + temp.string() + "': ";
  harness.queue_dialogs("[" + path_answer(vault) + "]");
  const auto unlocked =
      harness.call("unlock_vault", "{\"password\":" + json_quote(kPassword) + "}");
  EXPECT_EQ(unlocked.error.rfind(named, 0), 0u) << unlocked.error;
  std::filesystem::remove_all(temp);
  unlock(vault);
  std::filesystem::create_directories(temp / "inside");
  const auto saved = harness.call("add_category", R"({"name":"Blocked"})");
  EXPECT_EQ(saved.error.rfind(named, 0), 0u) << saved.error;
  std::filesystem::remove_all(temp);
  add_entry(category, "Saved once the leftover is gone");
}

TEST_F(VaultCommandsTest, NoVaultOpenAndMalformedIds) {
  for (const char* command : {"get_entry_detail", "reveal_entry_password"}) {
    EXPECT_EQ(harness.call(command, R"({"id":"00000000-0000-4000-8000-000000000000"})").error,
              "Seifas užrakintas");
    const auto numeric = harness.call(command, R"({"id":5})");
    EXPECT_FALSE(numeric.ok);
    EXPECT_NE(numeric.error.find("expected a formatted UUID string"), std::string::npos)
        << numeric.error;
  }
  EXPECT_EQ(harness.call("add_category", R"({"name":"x"})").error, "Seifas užrakintas");
}

}  // namespace
}  // namespace kelvora::testing
