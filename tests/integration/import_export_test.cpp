// Import and export end to end through kelvora-harness, with real files and scripted dialogs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/json/tree.h"
#include "harness_client.h"
#include "test_paths.h"

namespace kelvora::testing {
namespace {

constexpr std::string_view kPassword = "correct horse battery staple";

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

class ImportExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    harness.queue_dialogs("[{\"path\":" + json_quote(vault.string()) + "}]");
    auto created = harness.call(
        "create_vault", "{\"password\":" + json_quote(kPassword) + ",\"requireKeyfile\":false}");
    ASSERT_TRUE(created.ok) << created.line;
    harness.asked();
  }

  HarnessAnswer import(const std::filesystem::path& file) {
    harness.queue_dialogs("[{\"path\":" + json_quote(file.string()) + "}]");
    return harness.call("import_file_requested");
  }

  HarnessAnswer import_text(const std::string& name, const std::string& text) {
    write_file(dir / name, text);
    return import(dir / name);
  }

  json::Value view(const HarnessAnswer& answer) {
    auto value = json::parse_value(answer.value);
    EXPECT_TRUE(value.ok()) << answer.line;
    return value.ok() ? std::move(value).value() : json::Value();
  }

  // The titles and category names of the vault as the page would see them after an edit-free
  // command (a category add of a unique name returns the view).
  json::Value current_view() {
    static int n = 0;
    auto answer = harness.call("add_category", "{\"name\":\"probe " + std::to_string(++n) + "\"}");
    EXPECT_TRUE(answer.ok) << answer.line;
    return view(answer);
  }

  HarnessAnswer export_to(std::string_view command, const std::filesystem::path& destination,
                          std::string_view password = kPassword) {
    harness.queue_dialogs("[{\"path\":" + json_quote(destination.string()) + "}]");
    return harness.call(command, "{\"password\":" + json_quote(password) + "}");
  }

  TempDir dir;
  std::filesystem::path vault = dir / "v.kvl";
  HarnessClient harness;
};

std::vector<std::string> titles(const json::Value& view) {
  std::vector<std::string> out;
  for (const auto& e : view.find("entries")->as_array()) {
    out.emplace_back(e.find("title")->as_string().view());
  }
  return out;
}

TEST_F(ImportExportTest, CsvAliasesBomLineEndsAndQuoting) {
  auto answer =
      import_text("a.CSV",
                  "\xEF\xBB\xBF"
                  " Name ,TITLE,User,PASS,website,comment,GROUP,otp,extra\r\n"
                  "ignored,Bank,u1,\"p,\"\"1\"\"\",https://b.example,\"two\nlines\",Work,JBSW,x\r"
                  "\r\n"
                  "x,  Mail  ,,,,,,,\n"
                  "x,Short\n");
  ASSERT_TRUE(answer.ok) << answer.error;
  auto v = view(answer);
  EXPECT_EQ(titles(v), (std::vector<std::string>{"Bank", "Mail", "Short"}));
  const auto& categories = v.find("categories")->as_array();
  ASSERT_EQ(categories.size(), 4u);  // "Work" was created after the three defaults
  EXPECT_EQ(categories[3].find("name")->as_string().view(), "Work");
  // Entries without a category land in the first category.
  const auto& entries = v.find("entries")->as_array();
  EXPECT_EQ(entries[1].find("categoryId")->as_string().view(),
            categories[0].find("id")->as_string().view());
  const std::string bank(entries[0].find("id")->as_string().view());
  auto detail = harness.call("get_entry_detail", "{\"id\":\"" + bank + "\"}");
  ASSERT_TRUE(detail.ok);
  const auto d = view(detail);
  EXPECT_EQ(d.find("password")->as_string().view(), "p,\"1\"");
  EXPECT_EQ(d.find("notes")->as_string().view(), "two\nlines");
  EXPECT_EQ(d.find("totpSecret")->as_string().view(), "JBSW");
  EXPECT_EQ(d.find("username")->as_string().view(), "u1");
}

TEST_F(ImportExportTest, AllOrNothingAndMessages) {
  const std::pair<std::string, std::string> cases[] = {
      {"title,username\na,b\n   \n",
       "Kiekvienas importuojamas įrašas privalo turėti title arba name lauką"},
      {"titel\nx\n", "CSV privalo turėti title arba name stulpelį"},
      {"", "CSV privalo turėti title arba name stulpelį"},
      {"title,password\na," + std::string(4097, 'p') + "\n",
       "Importo laukas viršija leistiną dydį"},
      {"title,category\na," + std::string(600, 'c') + "\n",
       "Laukas „kategorijos pavadinimas“ viršija leistiną 512 baitų dydį"},
  };
  for (const auto& [text, message] : cases) {
    EXPECT_EQ(import_text("x.csv", text).error, message) << text.substr(0, 40);
  }
  const std::pair<std::string, std::string> json_cases[] = {
      {"{\"entries\":5}", "JSON turi būti įrašų masyvas arba objektas su entries masyvu"},
      {"\"text\"", "JSON turi būti įrašų masyvas arba objektas su entries masyvu"},
      {"[1]", "Kiekvienas JSON įrašas turi būti objektas"},
      {"[{\"Title\":\"x\"}]",
       "Kiekvienas importuojamas įrašas privalo turėti title arba name lauką"},
      {"\xEF\xBB\xBF[]", "expected value at line 1 column 1"},
      {"[{\"title\":\"a\"},]", "trailing comma at line 1 column 16"},
  };
  for (const auto& [text, message] : json_cases) {
    EXPECT_EQ(import_text("x.json", text).error, message) << text;
  }
  write_file(dir / "latin1.csv", "title\ncaf\xE9\n");
  EXPECT_EQ(import(dir / "latin1.csv").error, "CSV failas nėra tinkamas UTF-8");
  write_file(dir / "noext", "title\nx\n");
  EXPECT_EQ(import(dir / "noext").error, "Importo failas turi būti JSON arba CSV");
  EXPECT_EQ(import_text(".csv", "title\nx\n").error, "Importo failas turi būti JSON arba CSV");
  std::filesystem::create_directory(dir / "folder.json");
  EXPECT_EQ(import(dir / "folder.json").error, "Pasirinktas JSON importo kelias nėra failas");
  ASSERT_EQ(::mkfifo((dir / "pipe.csv").c_str(), 0600), 0);
  EXPECT_EQ(import(dir / "pipe.csv").error, "Pasirinktas CSV importo kelias nėra failas");
  EXPECT_EQ(import_text("notes.txt", "title\nx\n").error, "Importo failas turi būti JSON arba CSV");
  harness.queue_dialogs(R"([{"cancel":true}])");
  EXPECT_EQ(harness.call("import_file_requested").error, "Importo failo pasirinkimas atšauktas");
  // Nothing of the refused imports reached the vault.
  EXPECT_TRUE(titles(current_view()).empty());
}

TEST_F(ImportExportTest, LimitsOnEntriesAndSize) {
  std::string rows = "title\n";
  for (int i = 0; i < 10000; ++i) rows += "t" + std::to_string(i) + "\n";
  ASSERT_TRUE(import_text("ok.csv", rows).ok);
  EXPECT_EQ(import_text("over.csv", rows + "one more\n").error,
            "Vienu metu galima importuoti ne daugiau kaip 10000 įrašų");
  EXPECT_EQ(import_text("over2.csv", rows + "  \n").error,
            "Kiekvienas importuojamas įrašas privalo turėti title arba name lauką");
  std::string big(25'000'001, 'a');
  EXPECT_EQ(import_text("big.json", big).error, "JSON importas per didelis (maks. 25 MB)");
  EXPECT_EQ(titles(current_view()).size(), 10000u);
}

TEST_F(ImportExportTest, JsonCategoriesAndCaseMatching) {
  ASSERT_TRUE(harness.call("add_category", R"({"name":"Work"})").ok);
  auto answer = import_text(
      "c.json",
      R"({"categories":[{"id":"c1","name":"  WORK "},{"id":" c2","name":"Far"},5,{"id":"c3"}],)"
      R"("entries":[{"title":"a","categoryId":"c1"},{"title":"b","category":"work"},)"
      R"({"title":"c","categoryId":"c2"},{"title":"d","category_id":"  ","group":"Travel"},)"
      R"({"title":"e","folder":"travel","password":5}]})");
  ASSERT_TRUE(answer.ok) << answer.error;
  const auto v = view(answer);
  const auto& categories = v.find("categories")->as_array();
  std::vector<std::string> names;
  for (const auto& c : categories) names.emplace_back(c.find("name")->as_string().view());
  // "c2" is not " c2": the id itself becomes a category name; Travel is created once.
  EXPECT_EQ(names,
            (std::vector<std::string>{"Asmeniniai", "Darbas", "Bankai", "Work", "c2", "Travel"}));
  const auto& entries = v.find("entries")->as_array();
  auto category_of = [&](std::size_t i) {
    return std::string(entries[i].find("categoryId")->as_string().view());
  };
  const std::string work(categories[3].find("id")->as_string().view());
  EXPECT_EQ(category_of(0), work);
  EXPECT_EQ(category_of(1), work);
  EXPECT_EQ(category_of(3), category_of(4));
  EXPECT_FALSE(entries[4].find("hasPassword")->as_bool());
}

TEST_F(ImportExportTest, ExportRoundTripAndProtectedDestinations) {
  ASSERT_TRUE(import_text("seed.csv",
                          "title,username,password,url,notes,category,totp_secret\n"
                          "\" Spaced \",u,\"pa,ss\"\"\",https://e.example,\"line1\nline2\",Work,T\n"
                          "Plain,,,,,,\n")
                  .ok);
  const auto csv = dir / "out.csv";
  ASSERT_EQ(export_to("export_csv_requested", csv).value, "null");
  EXPECT_EQ(read_file(csv),
            "title,username,password,url,notes,category,totp_secret\n"
            "Spaced,u,\"pa,ss\"\"\",https://e.example,\"line1\nline2\",Work,T\n"
            "Plain,,,,,Asmeniniai,\n");
  struct stat st {};
  ASSERT_EQ(::stat(csv.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const auto json_out = dir / "out.json";
  ASSERT_TRUE(export_to("export_json_requested", json_out).ok);
  const std::string exported = read_file(json_out);
  EXPECT_EQ(exported.rfind("{\n  \"schemaVersion\": 1,\n  \"categories\": [", 0), 0u) << exported;
  EXPECT_EQ(exported.back(), '}');
  auto asked = harness.asked();
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_NE(asked[2].find(R"("title":"Eksportuoti nešifruotą JSON")"), std::string::npos);
  EXPECT_NE(asked[2].find(R"("name":"kelvora-export.json")"), std::string::npos);

  // Re-importing either export brings every entry back once more, categories by name.
  ASSERT_TRUE(import(json_out).ok);
  ASSERT_TRUE(import(csv).ok);
  const auto v = current_view();
  EXPECT_EQ(titles(v),
            (std::vector<std::string>{"Spaced", "Plain", "Spaced", "Plain", "Spaced", "Plain"}));

  // The vault's own files in any letter case, a folder, a hard link: refused, nothing written.
  const std::string protected_message =
      "Negalima eksportuoti į aktyvų seifą arba jo atkūrimo failą";
  const std::string before = read_file(vault);
  for (const std::string name :
       {"v.kvl", "V.KVL.bak", "v.kvl.lock", "v.kvl.tmp", "v.Kvl.bak.old"}) {
    EXPECT_EQ(export_to("export_csv_requested", dir / name).error, protected_message) << name;
  }
  ASSERT_EQ(::link(vault.c_str(), (dir / "alias.csv").c_str()), 0);
  EXPECT_EQ(export_to("export_csv_requested", dir / "alias.csv").error, protected_message);
  EXPECT_EQ(read_file(vault), before);
  EXPECT_EQ(export_to("export_csv_requested", dir.path()).error,
            "Eksporto paskirtis negali būti katalogas");
  EXPECT_NE(export_to("export_csv_requested", dir / "missing" / "x.csv")
                .error.rfind("Nepavyko patikrinti eksporto katalogo: ", 0),
            std::string::npos);
}

// A link to one of the vault's files that does not exist yet: the export is refused and leaves
// nothing there, so every later save still succeeds.
TEST_F(ImportExportTest, ExportThroughADanglingLinkToAVaultFileCreatesNothing) {
  for (const std::string suffix : {".tmp", ".bak", ".bak.tmp", ".bak.old"}) {
    SCOPED_TRACE(suffix);
    const std::filesystem::path target = vault.string() + suffix;
    const std::filesystem::path link = dir / ("link" + suffix + ".csv");
    ASSERT_FALSE(std::filesystem::exists(target));
    std::filesystem::create_symlink(target, link);
    const auto answer = export_to("export_csv_requested", link);
    EXPECT_FALSE(answer.ok) << answer.line;
    EXPECT_FALSE(std::filesystem::exists(target));
    std::filesystem::remove(link);
  }
  // Two saves: the second rotates a backup in.
  EXPECT_TRUE(current_view().is_object());
  EXPECT_TRUE(current_view().is_object());
  EXPECT_TRUE(std::filesystem::exists(vault.string() + ".bak"));
  EXPECT_FALSE(std::filesystem::exists(vault.string() + ".bak.tmp"));
  EXPECT_FALSE(std::filesystem::exists(vault.string() + ".bak.old"));
}

// A link to the existing vault is refused and leaves it as it was; a new file beside the vault
// is written as usual.
TEST_F(ImportExportTest, ExportThroughALinkToTheVaultIsRefusedAndANewFileIsWritten) {
  const std::string before = read_file(vault);
  std::filesystem::create_symlink(vault, dir / "vault-link.csv");
  EXPECT_EQ(export_to("export_csv_requested", dir / "vault-link.csv").error,
            "Negalima eksportuoti į aktyvų seifą arba jo atkūrimo failą");
  EXPECT_EQ(read_file(vault), before);
  ASSERT_EQ(export_to("export_csv_requested", dir / "fresh.csv").value, "null");
  EXPECT_EQ(read_file(dir / "fresh.csv").rfind("title,username,password", 0), 0u);
}

// Opened through a link, the files that need protecting are those beside the real vault.
TEST_F(ImportExportTest, AVaultOpenedThroughALinkProtectsTheFilesBesideItsTarget) {
  ASSERT_TRUE(harness.call("lock_vault").ok);
  std::filesystem::create_directory(dir / "elsewhere");
  const auto link = dir / "elsewhere" / "link.kvl";
  std::filesystem::create_symlink(vault, link);
  harness.queue_dialogs("[{\"path\":" + json_quote(link.string()) + "}]");
  ASSERT_TRUE(harness.call("unlock_vault", "{\"password\":" + json_quote(kPassword) + "}").ok);
  for (const char* suffix : {".tmp", ".bak.tmp"}) {
    SCOPED_TRACE(suffix);
    const std::filesystem::path sibling = vault.string() + suffix;
    EXPECT_EQ(export_to("export_json_requested", sibling).error,
              "Negalima eksportuoti į aktyvų seifą arba jo atkūrimo failą");
    EXPECT_FALSE(std::filesystem::exists(sibling));
  }
}

// An export over an existing file replaces it with a new file of the user's own, mode 0600: the
// old file's inode (another user's world-writable file in a shared folder, or the user's own
// readable one) receives nothing. A link as destination is refused and its target left alone.
TEST_F(ImportExportTest, ExportReplacesAnExistingFileAndNeverWritesThroughIt) {
  struct Case {
    const char* name;
    mode_t mode;
    bool another_user;
  };
  for (const Case& c : {Case{"theirs.csv", 0666, true}, Case{"mine.csv", 0644, false}}) {
    SCOPED_TRACE(c.name);
    const auto destination = dir / c.name;
    write_file(destination, "not yours");
    ASSERT_EQ(::chmod(destination.c_str(), c.mode), 0);
    if (c.another_user && ::geteuid() == 0) {
      ASSERT_EQ(::chown(destination.c_str(), 65534, 65534), 0);
    }
    // A second name of the old file, to see what it holds afterwards.
    const auto old_inode = dir / (std::string(c.name) + ".old");
    ASSERT_EQ(::link(destination.c_str(), old_inode.c_str()), 0);
    ASSERT_EQ(export_to("export_csv_requested", destination).value, "null");
    EXPECT_EQ(read_file(old_inode), "not yours");
    EXPECT_EQ(read_file(destination).rfind("title,username,password", 0), 0u);
    struct stat st {};
    ASSERT_EQ(::stat(destination.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_uid, ::geteuid());
  }

  std::filesystem::create_directory(dir / "elsewhere");
  const auto victim = dir / "elsewhere" / "own-file.txt";
  write_file(victim, "kept");
  const auto planted = dir / "planted.csv";
  std::filesystem::create_symlink(victim, planted);
  EXPECT_EQ(export_to("export_json_requested", planted).error,
            "Eksporto paskirtis yra nuoroda į kitą failą; pasirinkite patį failą");
  EXPECT_EQ(read_file(victim), "kept");
  EXPECT_TRUE(std::filesystem::is_symlink(planted));

  // No new file is left beside the destinations.
  std::vector<std::string> names;
  for (const auto& item : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(item.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names,
            (std::vector<std::string>{"elsewhere", "mine.csv", "mine.csv.old", "planted.csv",
                                      "theirs.csv", "theirs.csv.old", "v.kvl", "v.kvl.lock"}));
}

TEST_F(ImportExportTest, ExportNeedsTheMasterPasswordFirst) {
  harness.asked();
  EXPECT_EQ(harness.call("export_csv_requested", R"({"password":"wrong"})").error,
            "Neteisingas pagrindinis slaptažodis arba raktinis failas");
  EXPECT_TRUE(harness.asked().empty());  // no save dialog after a wrong password
  EXPECT_EQ(harness
                .call("export_json_requested",
                      "{\"password\":" + json_quote(std::string(4097, 'p')) + "}")
                .error,
            "Pagrindinis slaptažodis negali viršyti 4096 baitų");
  harness.queue_dialogs(R"([{"cancel":true}])");
  EXPECT_EQ(
      harness.call("export_json_requested", "{\"password\":" + json_quote(kPassword) + "}").error,
      "Eksporto failo pasirinkimas atšauktas");
  // Locked while the save dialog stands: fails after it, nothing written.
  harness.queue_dialogs("[{\"path\":" + json_quote((dir / "late.csv").string()) +
                        ",\"hold\":true}]");
  const auto id =
      harness.send_command("export_csv_requested", "{\"password\":" + json_quote(kPassword) + "}");
  harness.wait_for_asked(2);
  ASSERT_TRUE(harness.call("lock_vault").ok);
  harness.release_dialogs();
  EXPECT_EQ(harness.wait_for(id).error, "Seifas užrakintas");
  EXPECT_FALSE(std::filesystem::exists(dir / "late.csv"));
  EXPECT_EQ(harness.call("import_file_requested").error, "Seifas užrakintas");
}

}  // namespace
}  // namespace kelvora::testing
