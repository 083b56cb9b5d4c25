#include "passwords/security_health_report.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/secure_memory.h"

namespace kelvora::passwords {

namespace {

constexpr std::uint64_t kPenaltyVeryWeak = 60;
constexpr std::uint64_t kPenaltyWeak = 35;
constexpr std::uint64_t kPenaltyReasonable = 10;
constexpr std::uint64_t kPenaltyReused = 25;
constexpr std::int64_t kSecondsPerDay = 86400;

struct UuidHash {
  std::size_t operator()(const Uuid& id) const noexcept {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    std::memcpy(&high, id.bytes.data(), 8);
    std::memcpy(&low, id.bytes.data() + 8, 8);
    // Mix both halves (identifiers read from files need not be random).
    std::uint64_t h = high ^ (low * 0x9e3779b97f4a7c15ULL);
    h ^= h >> 31;
    h *= 0xbf58476d1ce4e5b9ULL;
    h ^= h >> 29;
    return static_cast<std::size_t>(h);
  }
};

// Password text -> number of entries using it. Keys borrow the session's password texts; the
// nodes and buckets hold the texts' hash codes, so their memory is zeroed when released.
using ReuseMap =
    std::unordered_map<std::string_view, std::uint64_t, std::hash<std::string_view>,
                       std::equal_to<>,
                       WipingAllocator<std::pair<const std::string_view, std::uint64_t>>>;

using CategoryNames = std::unordered_map<Uuid, std::string_view, UuidHash>;

CategoryNames first_category_names(const vault::VaultData& data) {
  CategoryNames names;
  names.reserve(data.categories.size());
  for (const vault::Category& category : data.categories) {
    names.emplace(category.id, category.name.view());  // keeps the first of a repeated id
  }
  return names;
}

SecurityFinding finding_for(const vault::Entry& entry, const CategoryNames& names, FindingType type,
                            Severity severity) {
  SecurityFinding finding;
  finding.entry_id = entry.id;
  finding.title = entry.title.view();
  finding.username = entry.username.view();
  finding.category_id = entry.category_id;
  const auto found = names.find(entry.category_id);
  if (found != names.end()) finding.category_name = found->second;
  finding.finding_type = type;
  finding.severity = severity;
  return finding;
}

}  // namespace

std::int64_t whole_seconds_between(Timestamp then, Timestamp now) {
  std::int64_t seconds = now.seconds - then.seconds;
  const std::int64_t nanos = std::int64_t{now.nanos} - std::int64_t{then.nanos};
  if (seconds > 0 && nanos < 0) --seconds;
  if (seconds < 0 && nanos > 0) ++seconds;
  return seconds;
}

std::string_view severity_text(Severity severity) {
  switch (severity) {
    case Severity::Info:
      return "info";
    case Severity::Warning:
      return "warning";
    case Severity::Critical:
      return "critical";
  }
  return "info";
}

std::string_view finding_type_text(FindingType type) {
  switch (type) {
    case FindingType::Weak:
      return "weak";
    case FindingType::Reused:
      return "reused";
    case FindingType::Old:
      return "old";
  }
  return "weak";
}

void make_security_health_report(const vault::VaultData& data, Timestamp now,
                                 SecurityFindingSink& sink) {
  SecurityHealthReport report;
  report.total_entries = data.entries.size();
  const CategoryNames names = first_category_names(data);

  // Per rated entry: its rating, its group's size (a map node, which stays put) and the bytes
  // of the texts a finding of it copies.
  struct Rated {
    const std::uint64_t* group_size;
    std::size_t text_bytes;
    PasswordRating rating;
  };
  std::vector<Rated> rated;
  rated.reserve(data.entries.size());
  ReuseMap reuse;
  reuse.reserve(data.entries.size());
  std::uint64_t penalty = 0;
  std::size_t finding_count = 0;
  std::size_t text_bytes = 0;
  std::size_t reason_count = 0;
  for (const vault::Entry& entry : data.entries) {
    if (entry.password.empty()) continue;
    std::uint64_t& group_size = ++reuse[entry.password.view()];
    const auto category = names.find(entry.category_id);
    const std::size_t bytes = entry.title.size() + entry.username.size() +
                              (category != names.end() ? category->second.size() : 0);
    rated.push_back(
        Rated{&group_size, bytes,
              rate_password(entry.password.view(), entry.title.view(), entry.username.view())});
    const PasswordRating& rating = rated.back().rating;
    switch (rating.strength) {
      case PasswordStrength::VeryWeak:
      case PasswordStrength::Weak:
        ++report.weak_count;
        penalty += rating.strength == PasswordStrength::VeryWeak ? kPenaltyVeryWeak : kPenaltyWeak;
        ++finding_count;
        text_bytes += bytes;
        reason_count += rating.reasons.size();
        break;
      case PasswordStrength::Reasonable:
        ++report.reasonable_count;
        penalty += kPenaltyReasonable;
        break;
      case PasswordStrength::Strong:
        ++report.strong_count;
        break;
    }
    if (!entry.password_changed_at) {
      ++report.unknown_age_count;
    } else if (whole_seconds_between(*entry.password_changed_at, now) > kOldPasswordAgeSeconds) {
      ++report.old_count;
      ++finding_count;
      text_bytes += bytes;
    }
  }
  for (const auto& [password, count] : reuse) {
    report.entries_with_password += count;
    if (count >= 2) {
      ++report.reused_group_count;
      report.reused_entry_count += count;
    }
  }
  for (const Rated& r : rated) {
    if (*r.group_size >= 2) text_bytes += r.text_bytes;
  }
  finding_count += report.reused_entry_count;
  penalty += kPenaltyReused * report.reused_entry_count;
  if (report.entries_with_password != 0) {
    const std::uint64_t average = penalty / report.entries_with_password;
    report.score = static_cast<std::uint8_t>(100 - std::min<std::uint64_t>(100, average));
  }
  sink.counters(report, finding_count, text_bytes, reason_count);

  // Each entry's findings in their order: weak, reused, old.
  const Rated* next = rated.data();
  for (const vault::Entry& entry : data.entries) {
    if (entry.password.empty()) continue;
    const Rated& current = *next++;
    const PasswordStrength strength = current.rating.strength;
    if (strength == PasswordStrength::VeryWeak || strength == PasswordStrength::Weak) {
      SecurityFinding finding = finding_for(
          entry, names, FindingType::Weak,
          strength == PasswordStrength::VeryWeak ? Severity::Critical : Severity::Warning);
      finding.strength = strength;
      finding.reasons = current.rating.reasons;
      sink.finding(finding);
    }
    if (*current.group_size >= 2) {
      SecurityFinding finding = finding_for(entry, names, FindingType::Reused, Severity::Critical);
      finding.reused_group_size = *current.group_size;
      sink.finding(finding);
    }
    if (entry.password_changed_at) {
      const std::int64_t age = whole_seconds_between(*entry.password_changed_at, now);
      if (age > kOldPasswordAgeSeconds) {
        SecurityFinding finding = finding_for(entry, names, FindingType::Old, Severity::Info);
        finding.age_days = age / kSecondsPerDay;
        sink.finding(finding);
      }
    }
  }
}

SecurityHealthReport build_security_health_report(const vault::VaultData& data, Timestamp now) {
  class Keep final : public SecurityFindingSink {
   public:
    void counters(const SecurityHealthReport& counters, std::size_t finding_count,
                  std::size_t /*finding_text_bytes*/, std::size_t /*reason_count*/) override {
      report = counters;
      report.findings.reserve(finding_count);
    }
    void finding(const SecurityFinding& finding) override { report.findings.push_back(finding); }
    SecurityHealthReport report;
  };
  Keep keep;
  make_security_health_report(data, now, keep);
  return std::move(keep.report);
}

}  // namespace kelvora::passwords
