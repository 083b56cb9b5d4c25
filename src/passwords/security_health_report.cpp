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

SecurityHealthReport build_security_health_report(const vault::VaultData& data, Timestamp now) {
  SecurityHealthReport report;
  report.total_entries = data.entries.size();

  ReuseMap reuse;
  reuse.reserve(data.entries.size());
  for (const vault::Entry& entry : data.entries) {
    if (!entry.password.empty()) ++reuse[entry.password.view()];
  }
  for (const auto& [password, count] : reuse) {
    report.entries_with_password += count;
    if (count >= 2) {
      ++report.reused_group_count;
      report.reused_entry_count += count;
    }
  }

  // Rate every password first, so that the findings vector is reserved at its exact size (at
  // 100,000 entries its growth copies cost as much as the rating).
  std::vector<PasswordRating> ratings;
  ratings.reserve(data.entries.size());
  std::size_t finding_count = report.reused_entry_count;
  for (const vault::Entry& entry : data.entries) {
    if (entry.password.empty()) continue;
    ratings.push_back(
        rate_password(entry.password.view(), entry.title.view(), entry.username.view()));
    const PasswordStrength strength = ratings.back().strength;
    if (strength == PasswordStrength::VeryWeak || strength == PasswordStrength::Weak) {
      ++finding_count;
    }
    if (entry.password_changed_at &&
        whole_seconds_between(*entry.password_changed_at, now) > kOldPasswordAgeSeconds) {
      ++finding_count;
    }
  }
  report.findings.reserve(finding_count);

  const CategoryNames names = first_category_names(data);
  std::uint64_t penalty = 0;
  const PasswordRating* next_rating = ratings.data();
  for (const vault::Entry& entry : data.entries) {
    if (entry.password.empty()) continue;

    const PasswordRating& rating = *next_rating++;
    switch (rating.strength) {
      case PasswordStrength::VeryWeak:
      case PasswordStrength::Weak: {
        const bool very_weak = rating.strength == PasswordStrength::VeryWeak;
        ++report.weak_count;
        penalty += very_weak ? kPenaltyVeryWeak : kPenaltyWeak;
        SecurityFinding finding = finding_for(entry, names, FindingType::Weak,
                                              very_weak ? Severity::Critical : Severity::Warning);
        finding.strength = rating.strength;
        finding.reasons = rating.reasons;
        report.findings.push_back(std::move(finding));
        break;
      }
      case PasswordStrength::Reasonable:
        ++report.reasonable_count;
        penalty += kPenaltyReasonable;
        break;
      case PasswordStrength::Strong:
        ++report.strong_count;
        break;
    }

    const auto shared = reuse.find(entry.password.view());
    const std::uint64_t group_size = shared != reuse.end() ? shared->second : 1;
    if (group_size >= 2) {
      penalty += kPenaltyReused;
      SecurityFinding finding = finding_for(entry, names, FindingType::Reused, Severity::Critical);
      finding.reused_group_size = group_size;
      report.findings.push_back(std::move(finding));
    }

    if (!entry.password_changed_at) {
      ++report.unknown_age_count;
    } else {
      const std::int64_t age = whole_seconds_between(*entry.password_changed_at, now);
      if (age > kOldPasswordAgeSeconds) {
        ++report.old_count;
        SecurityFinding finding = finding_for(entry, names, FindingType::Old, Severity::Info);
        finding.age_days = age / kSecondsPerDay;
        report.findings.push_back(std::move(finding));
      }
    }
  }

  if (report.entries_with_password != 0) {
    const std::uint64_t average = penalty / report.entries_with_password;
    report.score = static_cast<std::uint8_t>(100 - std::min<std::uint64_t>(100, average));
  }
  return report;
}

}  // namespace kelvora::passwords
