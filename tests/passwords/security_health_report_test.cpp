#include "passwords/security_health_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>

#include "freed_memory_probe.h"
#include "passwords/security_health_json.h"

namespace kelvora::passwords {
namespace {

constexpr Timestamp kNow{1798761600, 500};  // 2027-01-01T00:00:00.0000005Z
constexpr std::int64_t kDay = 86400;

Uuid id_of(std::uint8_t n) {
  Uuid id;
  id.bytes[15] = n;
  return id;
}

class HealthFixture : public ::testing::Test {
 protected:
  vault::Entry& add(std::string_view password, std::optional<Timestamp> changed = std::nullopt,
                    std::string_view title = "Mail", std::uint8_t category = 1) {
    vault::Entry entry;
    entry.id = id_of(static_cast<std::uint8_t>(100 + data_.entries.size()));
    entry.title = SecretText(title);
    entry.username = SecretText("me");
    entry.password = SecretText(password);
    entry.category_id = id_of(category);
    entry.password_changed_at = changed;
    data_.entries.push_back(std::move(entry));
    return data_.entries.back();
  }
  void add_category(std::uint8_t id, std::string_view name) {
    data_.categories.push_back({id_of(id), SecretText(name)});
  }
  SecurityHealthReport report() const { return build_security_health_report(data_, kNow); }

  vault::VaultData data_;
};

constexpr std::string_view kStrong = "Qwzxcvbnmtyhjkvu4!";
constexpr std::string_view kStrong2 = "Vbnmtyhjkvu4!Qwzxc";

TEST_F(HealthFixture, EmptyVaultAndEmptyPasswords) {
  EXPECT_EQ(report().score, 100);
  add("");
  add("");
  const SecurityHealthReport r = report();
  EXPECT_EQ(r.total_entries, 2u);
  EXPECT_EQ(r.entries_with_password, 0u);
  EXPECT_EQ(r.reused_group_count, 0u) << "empty passwords are never shared";
  EXPECT_EQ(r.unknown_age_count, 0u);
  EXPECT_EQ(r.score, 100);
  EXPECT_TRUE(r.findings.empty());
}

TEST_F(HealthFixture, TheWordPasswordAloneScoresForty) {
  add("password", kNow);
  const SecurityHealthReport r = report();
  EXPECT_EQ(r.weak_count, 1u);
  EXPECT_EQ(r.score, 40);
  ASSERT_EQ(r.findings.size(), 1u);
  EXPECT_EQ(r.findings[0].finding_type, FindingType::Weak);
  EXPECT_EQ(r.findings[0].severity, Severity::Critical);
  EXPECT_EQ(r.findings[0].strength, PasswordStrength::VeryWeak);
  EXPECT_EQ(r.findings[0].reasons.size(), 3u);
}

TEST_F(HealthFixture, ScoresFromPenalties) {
  struct Case {
    std::vector<std::string_view> passwords;
    int score;
  };
  const Case cases[] = {
      {{kStrong, "password"}, 70},  // 60 / 2
      {{kStrong}, 100},
      {{"Qwzxcvbnmtyh4!"}, 90},            // reasonable
      {{"qwzxcvbnmtyhjk"}, 65},            // weak
      {{"password", "password"}, 15},      // (60 + 25) * 2 / 2
      {{kStrong, kStrong, kStrong2}, 84},  // 50 / 3 = 16
  };
  for (const Case& c : cases) {
    data_ = {};
    for (const std::string_view p : c.passwords) add(p);
    EXPECT_EQ(report().score, c.score) << c.passwords.size() << " " << c.passwords[0];
  }
}

TEST_F(HealthFixture, ReuseGroupsAreExactByteMatches) {
  add(kStrong);
  add(kStrong2);
  add(kStrong);
  add("QWZXCVBNMTYHJKVU4!");
  add(kStrong);
  add("");
  add("");
  add(kStrong2);
  const SecurityHealthReport r = report();
  EXPECT_EQ(r.total_entries, 8u);
  EXPECT_EQ(r.entries_with_password, 6u);
  EXPECT_EQ(r.reused_group_count, 2u);
  EXPECT_EQ(r.reused_entry_count, 5u);
  std::vector<std::pair<Uuid, std::uint64_t>> reused;
  for (const SecurityFinding& f : r.findings) {
    ASSERT_EQ(f.finding_type, FindingType::Reused);
    EXPECT_EQ(f.severity, Severity::Critical);
    EXPECT_FALSE(f.strength);
    EXPECT_FALSE(f.age_days);
    EXPECT_TRUE(f.reasons.empty());
    reused.emplace_back(f.entry_id, *f.reused_group_size);
  }
  const std::vector<std::pair<Uuid, std::uint64_t>> expected = {
      {id_of(100), 3}, {id_of(101), 2}, {id_of(102), 3}, {id_of(104), 3}, {id_of(107), 2}};
  EXPECT_EQ(reused, expected);
  // The upper-case variant scored reasonable (10) alone; the five shared ones 25 each.
  EXPECT_EQ(r.score, 100 - (5 * 25 + 10) / 6);
}

TEST_F(HealthFixture, AgeEdges) {
  struct Case {
    std::int64_t seconds_ago;
    std::int64_t nanos_adjust;  // added to the change time's nanoseconds part
    std::optional<std::int64_t> age_days;
  };
  const Case cases[] = {
      {366 * kDay, 0, 366},
      {366 * kDay - 3600, 0, std::nullopt},  // 365 days and 23 hours
      {366 * kDay - 1, 0, std::nullopt},
      {366 * kDay, 1, std::nullopt},  // one nanosecond short of 366 days
      {366 * kDay + 1, 1, 366},
      {3 * 366 * kDay, 0, 1098},
      {-5 * 366 * kDay, 0, std::nullopt},  // in the future
  };
  for (const Case& c : cases) {
    data_ = {};
    const Timestamp changed{kNow.seconds - c.seconds_ago,
                            static_cast<std::uint32_t>(kNow.nanos + c.nanos_adjust)};
    add(kStrong, changed);
    const SecurityHealthReport r = report();
    EXPECT_EQ(r.old_count, c.age_days ? 1u : 0u) << c.seconds_ago;
    EXPECT_EQ(r.unknown_age_count, 0u);
    if (c.age_days) {
      ASSERT_EQ(r.findings.size(), 1u);
      EXPECT_EQ(r.findings[0].finding_type, FindingType::Old);
      EXPECT_EQ(r.findings[0].severity, Severity::Info);
      EXPECT_EQ(r.findings[0].age_days, c.age_days);
      EXPECT_EQ(r.score, 100) << "age adds no penalty";
    } else {
      EXPECT_TRUE(r.findings.empty()) << c.seconds_ago;
    }
  }
  EXPECT_EQ(whole_seconds_between({10, 900}, {5, 100}), -5);
  EXPECT_EQ(whole_seconds_between({10, 100}, {5, 900}), -4);
  EXPECT_EQ(whole_seconds_between({5, 100}, {10, 900}), 5);
  EXPECT_EQ(whole_seconds_between({5, 900}, {10, 100}), 4);
  EXPECT_EQ(whole_seconds_between({5, 900}, {5, 100}), 0);
}

TEST_F(HealthFixture, FindingsPerEntryInOrderWithCategoryNames) {
  add_category(1, "Work");
  add_category(1, "Later duplicate");
  add_category(2, "Home");
  const Timestamp old{kNow.seconds - 400 * kDay, 0};
  add("password", old, "Mail", 2);
  add(kStrong, std::nullopt, "Bank", 9);
  add("password", old, "Mail", 1);
  const SecurityHealthReport r = report();
  EXPECT_EQ(r.unknown_age_count, 1u);
  EXPECT_EQ(r.old_count, 2u);
  ASSERT_EQ(r.findings.size(), 6u);
  const FindingType expected[] = {FindingType::Weak, FindingType::Reused, FindingType::Old,
                                  FindingType::Weak, FindingType::Reused, FindingType::Old};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(r.findings[i].finding_type, expected[i]) << i;
  EXPECT_EQ(r.findings[0].category_name, "Home");
  EXPECT_EQ(r.findings[3].category_name, "Work") << "the first category with the id";
  EXPECT_EQ(r.findings[0].entry_id, id_of(100));
  EXPECT_EQ(r.findings[5].entry_id, id_of(102));
  EXPECT_EQ(r.findings[2].age_days, 400);

  data_ = {};
  add("password", std::nullopt, "Mail", 9);
  EXPECT_EQ(report().findings[0].category_name, "");
}

TEST_F(HealthFixture, ReplyIsWrittenInKeyOrder) {
  add_category(1, "Darbas \"A\"");
  vault::Entry& entry = add("password", Timestamp{kNow.seconds - 367 * kDay, 0}, "Paštas", 1);
  entry.username = SecretText("ona");
  add(kStrong);
  const std::string id = id_of(100).to_string();
  const std::string category = id_of(1).to_string();
  const std::string common = R"({"entryId":")" + id + R"(","title":"Paštas","username":"ona",)" +
                             R"("categoryId":")" + category + R"(","categoryName":"Darbas \"A\"",)";
  const std::string expected =
      R"({"totalEntries":2,"entriesWithPassword":2,"strongCount":1,"reasonableCount":0,)"
      R"("weakCount":1,"reusedGroupCount":0,"reusedEntryCount":0,"oldCount":1,)"
      R"("unknownAgeCount":1,"score":70,"findings":[)" +
      common +
      R"("findingType":"weak","severity":"critical","strength":"veryWeak","ageDays":null,)"
      R"("reusedGroupSize":null,"reasons":["short","lowDiversity","obviousSequence"]},)" +
      common +
      R"("findingType":"old","severity":"info","strength":null,"ageDays":367,)"
      R"("reusedGroupSize":null,"reasons":[]}]})";
  EXPECT_EQ(write_security_health_report(report()).view(), expected);
  EXPECT_EQ(write_security_health_reply(data_, kNow).view(), expected);
}

TEST_F(HealthFixture, TheStreamedReplyIsTheReportWrittenWhole) {
  // Every kind of finding, shared groups of several sizes, unknown and future ages, missing
  // and repeated category ids, texts that need escaping: the reply written as the findings
  // are made equals the kept report written out.
  add_category(1, "Darbas");
  add_category(2, "Bankai \"B\"\n");
  add_category(1, "Antras vardas");  // a repeated id: the first one names it
  const std::string_view passwords[] = {"password",
                                        kStrong,
                                        "Qwe",
                                        "abcdefghijklmn",
                                        "",
                                        "Zq7!Bendras-Slaptazodis",
                                        "11111111111111111111"};
  for (int i = 0; i < 400; ++i) {
    const std::int64_t days = i % 4 == 0 ? 400 : i % 4 == 1 ? 10 : -30;
    const auto changed = i % 5 == 0
                             ? std::nullopt
                             : std::optional<Timestamp>(Timestamp{kNow.seconds - days * kDay, 0});
    add(std::string(passwords[i % 7]) + (i % 3 == 0 ? "" : std::to_string(i % 11)), changed,
        i % 2 == 0 ? "Pa\xC5\xA1tas \"" + std::to_string(i) + "\"" : "Mail",
        static_cast<std::uint8_t>(i % 4));
  }
  const SecretText whole = write_security_health_report(report());
  const SecretText streamed = write_security_health_reply(data_, kNow);
  EXPECT_EQ(streamed.view(), whole.view());
}

// Empty when the texts are equal, else the first difference with some text around it (the
// replies are a megabyte long).
std::string where_they_differ(std::string_view got, std::string_view expected) {
  if (got == expected) return "";
  const auto at = static_cast<std::size_t>(
      std::mismatch(got.begin(), got.end(), expected.begin(), expected.end()).first - got.begin());
  const std::size_t from = at < 80 ? 0 : at - 80;
  return "at byte " + std::to_string(at) + ": got ..." + std::string(got.substr(from, 160)) +
         "... expected ..." + std::string(expected.substr(from, 160)) + "...";
}

TEST_F(HealthFixture, TextsAreEscapedInTheStreamedReplyAsTheWriterEscapesThem) {
  // Every text length up to 20 with a byte that needs an escape, or one that does not, at every
  // place (the streamed reply checks eight bytes at a time and then a last word), in titles,
  // usernames and category names: the reply equals the kept report written by the JSON writer.
  const char bytes[] = {'\0', '\x01', '\b', '\t',   '\n',   '\f',   '\r',   '\x1f',
                        '"',  '\\',   ' ',  '\x7f', '\x80', '\xc5', '\xff', 'a'};
  std::uint8_t category = 0;
  for (std::size_t size = 1; size <= 20; ++size) {
    for (std::size_t at = 0; at < size; ++at) {
      for (const char byte : bytes) {
        std::string text(size, 'm');
        text[at] = byte;
        std::string other(size, 'k');
        other[size - 1 - at] = byte;
        add_category(category, other);
        vault::Entry& entry = add("password", std::nullopt, text, category);
        entry.username = SecretText(other + text);
        category = static_cast<std::uint8_t>(category + 1);
      }
    }
  }
  add("password", std::nullopt, "", 0).username = SecretText("");
  const SecretText whole = write_security_health_report(report());
  EXPECT_EQ(where_they_differ(write_security_health_reply(data_, kNow).view(), whole.view()), "");
}

// The report worked out the plain way: every entry rated and aged on its own, shared passwords
// counted in an ordered map, each finding built whole.
SecurityHealthReport plain_report(const vault::VaultData& data, Timestamp now) {
  SecurityHealthReport report;
  report.total_entries = data.entries.size();
  std::map<std::string_view, std::uint64_t> uses;
  for (const vault::Entry& entry : data.entries) {
    if (!entry.password.empty()) ++uses[entry.password.view()];
  }
  std::uint64_t penalty = 0;
  for (const vault::Entry& entry : data.entries) {
    if (entry.password.empty()) continue;
    ++report.entries_with_password;
    SecurityFinding base;
    base.entry_id = entry.id;
    base.title = entry.title.view();
    base.username = entry.username.view();
    base.category_id = entry.category_id;
    for (const vault::Category& category : data.categories) {
      if (category.id == entry.category_id) {
        base.category_name = category.name.view();
        break;
      }
    }
    const PasswordRating rating =
        rate_password(entry.password.view(), entry.title.view(), entry.username.view());
    if (rating.strength == PasswordStrength::VeryWeak ||
        rating.strength == PasswordStrength::Weak) {
      ++report.weak_count;
      penalty += rating.strength == PasswordStrength::VeryWeak ? 60 : 35;
      SecurityFinding weak = base;
      weak.finding_type = FindingType::Weak;
      weak.severity =
          rating.strength == PasswordStrength::VeryWeak ? Severity::Critical : Severity::Warning;
      weak.strength = rating.strength;
      weak.reasons = rating.reasons;
      report.findings.push_back(weak);
    } else if (rating.strength == PasswordStrength::Reasonable) {
      ++report.reasonable_count;
      penalty += 10;
    } else {
      ++report.strong_count;
    }
    const std::uint64_t group = uses.at(entry.password.view());
    if (group >= 2) {
      ++report.reused_entry_count;
      penalty += 25;
      SecurityFinding reused = base;
      reused.finding_type = FindingType::Reused;
      reused.severity = Severity::Critical;
      reused.reused_group_size = group;
      report.findings.push_back(reused);
    }
    if (!entry.password_changed_at) {
      ++report.unknown_age_count;
      continue;
    }
    const std::int64_t age = whole_seconds_between(*entry.password_changed_at, now);
    if (age > kOldPasswordAgeSeconds) {
      ++report.old_count;
      SecurityFinding old = base;
      old.finding_type = FindingType::Old;
      old.severity = Severity::Info;
      old.age_days = age / kDay;
      report.findings.push_back(old);
    }
  }
  for (const auto& [password, count] : uses) report.reused_group_count += count >= 2 ? 1 : 0;
  if (report.entries_with_password != 0) {
    report.score = static_cast<std::uint8_t>(
        100 - std::min<std::uint64_t>(100, penalty / report.entries_with_password));
  }
  return report;
}

TEST_F(HealthFixture, AGeneratedVaultGivesThePlainReport) {
  // Thousands of entries drawn at random: passwords shared by groups of every size (some
  // differing in one byte or in case), weak, strong and empty ones, ages old, recent, unknown,
  // in the future and at the edge, categories present, repeated and missing.
  add_category(1, "Darbas");
  add_category(2, "Bankai \"B\"\n");
  add_category(1, "Antras vardas");
  add_category(3, "Pa\xC5\xA1tas");
  const std::string_view stems[] = {"password", "Qwe",  "Zq7!Bendras-Slaptazodis-",
                                    "1111111",  "",     "Xk7#pQ2!vL9zMw$4Rt",
                                    "ruduo",    "aaaa", "Vbnmtyhjkvu4!Qwzxc"};
  std::mt19937 random(20261216);
  const auto pick = [&](std::uint32_t n) { return static_cast<std::uint32_t>(random() % n); };
  for (int i = 0; i < 6000; ++i) {
    std::string password(stems[pick(9)]);
    const std::uint32_t kind = pick(10);
    if (kind < 4) {
      password += std::to_string(pick(kind == 0 ? 3 : kind == 1 ? 40 : 400));  // shared
    } else if (kind < 8) {
      password += std::to_string(1000 + i);  // its own
    } else if (kind == 8 && !password.empty()) {
      password[0] = static_cast<char>(password[0] ^ 0x20);  // differs in case only
    }
    const std::uint32_t age = pick(6);
    std::optional<Timestamp> changed;
    if (age == 1) changed = Timestamp{kNow.seconds - 366 * kDay, kNow.nanos};      // just old
    if (age == 2) changed = Timestamp{kNow.seconds - 366 * kDay, kNow.nanos + 1};  // just not
    if (age == 3) changed = Timestamp{kNow.seconds - pick(3000) * kDay, 0};
    if (age == 4) changed = Timestamp{kNow.seconds + pick(100) * kDay, 0};  // in the future
    if (age == 5) changed = Timestamp{kNow.seconds - 30 * kDay, 0};
    vault::Entry& entry = add(
        password, changed,
        pick(3) == 0 ? "Pa\xC5\xA1tas \"" + std::to_string(i) + "\"" : "Mail" + std::to_string(i),
        static_cast<std::uint8_t>(pick(5)));
    if (pick(4) == 0) entry.username = SecretText(password);  // related to the entry
  }
  const SecurityHealthReport plain = plain_report(data_, kNow);
  ASSERT_GT(plain.reused_group_count, 100u);
  ASSERT_GT(plain.old_count, 1000u);
  ASSERT_GT(plain.weak_count, 1000u);
  ASSERT_GT(plain.unknown_age_count, 500u);
  const SecretText expected = write_security_health_report(plain);
  EXPECT_EQ(where_they_differ(write_security_health_reply(data_, kNow).view(), expected.view()),
            "");
  EXPECT_EQ(where_they_differ(write_security_health_report(report()).view(), expected.view()), "");
}

// The lowered and normalised copies of a password are zeroed before their memory goes back.
TEST_F(HealthFixture, WorkingCopiesAreWiped) {
  add("Zq7!MarkerSecretPhrase", kNow, "markersecretphraseX");
  add("Zq7!MarkerSecretPhrase", kNow);
  testing::FreedMemoryProbe lowered("markersecretphrase");
  const SecurityHealthReport r = report();
  EXPECT_EQ(r.reused_group_count, 1u);
  EXPECT_EQ(lowered.hits(), 0u);
}

// The per-entry records the report keeps between its passes (each entry's age in days, among
// others) are zeroed before their memory goes back: after a whole report, and after one whose
// sink stopped it part way through its findings. Each entry's age here is one 6-byte pattern.
TEST_F(HealthFixture, PerEntryRecordsAreZeroedBeforeTheyGo) {
  static constexpr std::int64_t kMarkedDays = 0x5A5B5C5D5E5F;
  for (int i = 0; i < 3000; ++i) {
    add("Marker-Age-" + std::to_string(i) + "-Zq7!vL9zMw$4",
        Timestamp{kNow.seconds - kMarkedDays * kDay, 0});
  }
  const std::string_view marker("\x5F\x5E\x5D\x5C\x5B\x5A", 6);  // little-endian bytes
  class StopAfter final : public SecurityFindingSink {
   public:
    explicit StopAfter(std::size_t findings) : left_(findings) {}
    void counters(const SecurityHealthReport&, std::size_t, std::size_t, std::size_t) override {}
    void finding(const SecurityFinding& finding) override {
      if (finding.finding_type == FindingType::Old) {
        EXPECT_EQ(finding.age_days, kMarkedDays);
      }
      if (left_-- == 0) throw std::runtime_error("stopped");
    }

   private:
    std::size_t left_;
  };
  constexpr std::size_t kNever = std::numeric_limits<std::size_t>::max();
  for (const std::size_t stop_after : {kNever, std::size_t{1000}, std::size_t{0}}) {
    SCOPED_TRACE(stop_after);
    testing::FreedMemoryProbe probe(marker);
    StopAfter sink(stop_after);
    if (stop_after == kNever) {
      make_security_health_report(data_, kNow, sink);
    } else {
      EXPECT_THROW(make_security_health_report(data_, kNow, sink), std::runtime_error);
    }
    EXPECT_EQ(probe.hits(), 0u);
  }
}

}  // namespace
}  // namespace kelvora::passwords
