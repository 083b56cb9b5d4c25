// After lock_vault, nothing secret is left anywhere in the harness's memory: heap, the stacks of
// the main thread and of every pool worker, the libraries' data. Each flow of the program runs
// in a fresh harness with distinctive markers as its secrets; the harness's memory is read
// through /proc before and after the lock.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/sanitizer_build.h"
#include "harness_client.h"
#include "process_memory.h"
#include "reply_values.h"
#include "test_paths.h"

#if defined(KELVORA_ASAN) || defined(KELVORA_TSAN)
#define KELVORA_SANITIZED 1
#endif

namespace kelvora::testing {
namespace {

namespace fs = std::filesystem;

struct Marker {
  const char* kind;
  std::string text;  // what is searched for: part of the secret, never a whole JSON line
};

const std::vector<Marker> kMarkers = {
    {"master", "ZQXMASTER"},  {"password", "ZQXENTRYPW"}, {"notes", "ZQXNOTES"},
    {"totp", "ZQXTOTPJBSWY"}, {"title", "ZQXTITLE"},      {"username", "ZQXUSER"},
    {"url", "zqxurl"},
};
const std::string kMaster = "ZQXMASTER horse battery staple";
const std::string kUnlock = "{\"password\":" + json_quote(kMaster) + "}";

const std::vector<std::string> kDumpableHarness = {"--new-vault-costs", "256,1,1", "--dumpable"};

std::string path_answer(const fs::path& path) {
  return "[{\"path\":" + json_quote(path.string()) + "}]";
}

// One flow, driven in its own harness.
class Flow {
 public:
  Flow(const fs::path& dir) : dir_(dir) {}

  void create() {
    harness.queue_dialogs(path_answer(vault()));
    const auto created = harness.call(
        "create_vault", "{\"password\":" + json_quote(kMaster) + ",\"requireKeyfile\":false}");
    ASSERT_TRUE(created.ok) << created.line;
    category_ = text_of(parse_reply(created.value).find("categories")->as_array()[0], "id");
  }
  void lock() { ASSERT_TRUE(harness.call("lock_vault").ok); }
  void unlock(const std::string& args = kUnlock) {
    harness.queue_dialogs(path_answer(vault()));
    harness.call("unlock_vault", args);
  }
  std::string entry_input(const std::string& id, const char* notes) const {
    return "{\"input\":{\"id\":" + id +
           ",\"title\":\"ZQXTITLE Bank\",\"username\":\"ZQXUSER alice\","
           "\"password\":\"ZQXENTRYPW-7781-secret\",\"url\":\"https://zqxurl.example/login\","
           "\"notes\":" +
           json_quote(notes) + ",\"categoryId\":\"" + category_ +
           "\",\"totpSecret\":\"ZQXTOTPJBSWY3DPEHPK3PXP\"}}";
  }
  void add_entry() {
    const auto added = harness.call("add_or_update_entry", entry_input("null", "ZQXNOTES first"));
    ASSERT_TRUE(added.ok) << added.line;
    entry_ = text_of(parse_reply(added.value).find("entries")->as_array().back(), "id");
  }
  void import(const fs::path& file) {
    harness.queue_dialogs(path_answer(file));
    const auto imported = harness.call("import_file_requested");
    EXPECT_TRUE(imported.ok) << imported.line;
  }
  const std::string& entry() const { return entry_; }
  fs::path vault() const { return dir_ / "memory.kvl"; }
  fs::path dir() const { return dir_; }

  // Dumpable, so that its memory can be read without root.
  HarnessClient harness{kDumpableHarness};

 private:
  fs::path dir_;
  std::string category_;
  std::string entry_;
};

struct FlowCase {
  const char* name;
  std::function<void(Flow&)> run;
};

// Rows enough for an entries list of several MiB, whose texts fill many arena chunks.
void write_marked_rows(const fs::path& path) {
  std::ofstream out(path, std::ios::binary);
  out << "title,username,password,url,notes,totp_secret\n";
  // The most rows one import takes, with notes long enough for a list of several MiB.
  const std::string filler(250, '.');
  for (int i = 0; i < 10000; ++i) {
    const std::string n = std::to_string(i);
    out << "ZQXTITLE " << n << ",ZQXUSER " << n << ",ZQXENTRYPW-" << n
        << "-secret,https://zqxurl.example/" << n << ",ZQXNOTES " << n << " kept in the vault"
        << filler << ",ZQXTOTPJBSWY3DPEHPK3PX" << i % 10 << "\n";
  }
}

std::vector<FlowCase> flows(const fs::path& import_file, const fs::path& many_rows) {
  return {
      {"create", [](Flow& f) { f.create(); }},
      {"unlock",
       [](Flow& f) {
         f.create();
         f.add_entry();
         f.lock();
         f.unlock();
       }},
      {"wrong password then unlock",
       [](Flow& f) {
         f.create();
         f.add_entry();
         f.lock();
         f.unlock("{\"password\":\"ZQXMASTER wrong guess here\"}");
         f.unlock();
       }},
      {"add and update",
       [](Flow& f) {
         f.create();
         f.add_entry();
         f.harness.call("add_or_update_entry",
                        f.entry_input("\"" + f.entry() + "\"", "ZQXNOTES second"));
       }},
      {"reveal",
       [](Flow& f) {
         f.create();
         f.add_entry();
         f.harness.call("get_entry_detail", "{\"id\":\"" + f.entry() + "\"}");
         f.harness.call("reveal_entry_password", "{\"id\":\"" + f.entry() + "\"}");
       }},
      {"copy",
       [](Flow& f) {
         f.create();
         f.add_entry();
         f.harness.call("copy_entry_password", "{\"id\":\"" + f.entry() + "\"}");
         f.harness.call("copy_secret", "{\"value\":\"ZQXENTRYPW copied text\"}");
       }},
      {"export",
       [](Flow& f) {
         f.create();
         f.add_entry();
         for (const char* command : {"export_json_requested", "export_csv_requested"}) {
           f.harness.queue_dialogs(path_answer(f.dir() / (std::string(command) + ".out")));
           f.harness.call(command, kUnlock);
         }
       }},
      {"import",
       [import_file](Flow& f) {
         f.create();
         f.import(import_file);
       }},
      {"unlock of a large vault",
       [many_rows](Flow& f) {
         f.create();
         f.import(many_rows);
         f.lock();
         f.unlock();
       }},
      {"delete with re-authentication",
       [](Flow& f) {
         f.create();
         f.add_entry();
         f.harness.call("delete_entry", "{\"id\":\"" + f.entry() +
                                            "\",\"masterPassword\":" + json_quote(kMaster) + "}");
       }},
      {"generators",
       [](Flow& f) {
         f.create();
         f.add_entry();
         f.harness.call("generate_password",
                        R"({"options":{"length":24,"uppercase":true,"lowercase":true,)"
                        R"("numbers":true,"symbols":true}})");
         f.harness.call("generate_passphrase", "{}");
         f.harness.call("generate_advanced_password", "{}");
       }},
      {"health report",
       [](Flow& f) {
         f.create();
         f.add_entry();
         f.harness.call("security_health_report");
       }},
  };
}

std::vector<std::string> marker_texts() {
  std::vector<std::string> texts;
  for (const Marker& m : kMarkers) texts.push_back(m.text);
  return texts;
}

std::string row(const char* flow, const std::vector<std::size_t>& before,
                const std::vector<std::size_t>& after) {
  std::string line = std::string("| ") + flow + " |";
  for (std::size_t i = 0; i < before.size(); ++i) {
    line += " " + std::to_string(before[i]) + " / " + std::to_string(after[i]) + " |";
  }
  return line;
}

TEST(MemoryAfterLockTest, NoMarkerOfAnyFlowSurvivesTheLock) {
#ifdef KELVORA_SANITIZED
  // A sanitizer's runtime keeps freed blocks in quarantine and maps terabytes of shadow memory:
  // the scan is of the harness as it ships, so the release tree runs it.
  GTEST_SKIP() << "the memory scan runs against the unsanitized harness of the release tree";
#endif
  TempDir dir;
  // The file the import flow reads: an export of a vault holding the marked entry.
  const fs::path import_file = dir / "import.json";
  {
    Flow setup(dir.path());
    setup.create();
    setup.add_entry();
    setup.harness.queue_dialogs(path_answer(import_file));
    ASSERT_TRUE(setup.harness.call("export_json_requested", kUnlock).ok);
  }
  const fs::path many_rows = dir / "many.csv";
  write_marked_rows(many_rows);
  fs::remove(dir / "memory.kvl");
  fs::remove(dir / "memory.kvl.bak");
  fs::remove(dir / "memory.kvl.lock");

  std::string header = "| flow |";
  for (const Marker& m : kMarkers) header += std::string(" ") + m.kind + " |";
  std::printf("before lock / after lock\n%s\n", header.c_str());
  std::size_t seen_before_lock = 0;
  int index = 0;
  for (const FlowCase& flow : flows(import_file, many_rows)) {
    SCOPED_TRACE(flow.name);
    const fs::path flow_dir = dir / ("flow" + std::to_string(++index));
    fs::create_directory(flow_dir);
    Flow f(flow_dir);
    flow.run(f);
    f.harness.settle();
    const auto before = count_in_process_memory(f.harness.pid(), marker_texts());
    if (!before) GTEST_SKIP() << "the harness's memory cannot be read here";
    f.lock();
    f.harness.settle();
    f.harness.call("get_build_info");  // one more line, so the lock's own line is scrubbed
    const auto after = count_in_process_memory(f.harness.pid(), marker_texts());
    ASSERT_TRUE(after.has_value());
    std::printf("%s\n", row(flow.name, *before, *after).c_str());
    for (std::size_t i = 0; i < kMarkers.size(); ++i) {
      seen_before_lock += (*before)[i];
      EXPECT_EQ((*after)[i], 0u) << kMarkers[i].kind;
    }
  }
  // The scan does find what an open vault holds.
  EXPECT_GT(seen_before_lock, 0u);
}

}  // namespace
}  // namespace kelvora::testing
