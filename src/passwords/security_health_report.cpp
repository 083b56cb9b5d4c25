#include "passwords/security_health_report.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "core/secure_memory.h"
#include "vault/category_names_by_id.h"

namespace kelvora::passwords {

namespace {

constexpr std::uint64_t kPenaltyVeryWeak = 60;
constexpr std::uint64_t kPenaltyWeak = 35;
constexpr std::uint64_t kPenaltyReasonable = 10;
constexpr std::uint64_t kPenaltyReused = 25;
constexpr std::int64_t kSecondsPerDay = 86400;

// Ordinary heap memory that is zeroed before it goes back, for working data that tells about the
// passwords without holding them, so it need not be locked away as the passwords are.
template <class T>
struct HeapWipingAllocator {
  using value_type = T;
  HeapWipingAllocator() noexcept = default;
  template <class U>
  HeapWipingAllocator(const HeapWipingAllocator<U>&) noexcept {}  // NOLINT
  T* allocate(std::size_t n) { return std::allocator<T>{}.allocate(n); }
  void deallocate(T* p, std::size_t n) noexcept {
    secure_zero(p, n * sizeof(T));
    std::allocator<T>{}.deallocate(p, n);
  }
  template <class U>
  bool operator==(const HeapWipingAllocator<U>&) const noexcept {
    return true;
  }
};

// Entries grouped by password bytes, without a node per password: open addressing over 8-byte
// slots (high half: the upper 32 bits of the password's hash, low half: group number + 1), linear
// probing, at most half full, sized once for every password so it never grows. The slots hold
// hash bits of the passwords (enough to test a guess against), so they lie in the secret arena;
// each group's first password (borrowed: where it lies and its length, as the entries hold) and
// its size lie on the heap, zeroed when they go. It also counts the bytes of the texts that the
// reused findings will write (each entry's, given with its password, once its group has two), so
// no later pass over the entries is needed for them.
class PasswordGroups {
 public:
  explicit PasswordGroups(std::size_t passwords) {
    if (passwords >= std::numeric_limits<std::uint32_t>::max())
      throw std::length_error("passwords");
    std::size_t capacity = 16;
    while (capacity < 2 * passwords) capacity *= 2;
    slots_.assign(capacity, 0);
    mask_ = capacity - 1;
    first_.reserve(passwords);
    sizes_.reserve(passwords);
  }

  // The group of `password`, counting this entry, whose finding texts hold `text_bytes`, in it.
  std::uint32_t add(std::string_view password, std::size_t text_bytes) {
    constexpr std::uint64_t kHighHalf = 0xFFFFFFFF00000000ULL;
    const std::uint64_t hash = std::hash<std::string_view>{}(password);
    const std::uint64_t tag = hash & kHighHalf;
    for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
      std::uint64_t& slot = slots_[i];
      if (slot == 0) {
        const auto group = static_cast<std::uint32_t>(sizes_.size());
        slot = tag | (std::uint64_t{group} + 1);
        first_.push_back({password, text_bytes});
        sizes_.push_back(1);
        return group;
      }
      if ((slot & kHighHalf) == tag) {
        const auto group = static_cast<std::uint32_t>(slot - 1);
        First& first = first_[group];
        if (first.password == password) {
          if (++sizes_[group] == 2) reused_text_bytes_ += first.text_bytes;
          reused_text_bytes_ += text_bytes;
          return group;
        }
      }
    }
  }

  std::uint32_t size_of(std::uint32_t group) const { return sizes_[group]; }
  std::span<const std::uint32_t> sizes() const { return sizes_; }
  // The finding text bytes of every entry in a group of two or more.
  std::size_t reused_text_bytes() const { return reused_text_bytes_; }

 private:
  struct First {
    std::string_view password;
    std::size_t text_bytes;  // of the entry that gave it
  };
  std::vector<std::uint64_t, WipingAllocator<std::uint64_t>> slots_;
  std::vector<First, HeapWipingAllocator<First>> first_;
  std::vector<std::uint32_t, HeapWipingAllocator<std::uint32_t>> sizes_;
  std::size_t mask_ = 0;
  std::size_t reused_text_bytes_ = 0;
};

// A rating's reasons as one bit each. Each reason is listed at most once and in the order the
// reasons are tested, which is their order in WeaknessReason, so the bits give the list back.
std::uint8_t reason_bits(const ReasonList& reasons) {
  unsigned bits = 0;
  for (const WeaknessReason reason : reasons) bits |= 1u << static_cast<unsigned>(reason);
  return static_cast<std::uint8_t>(bits);
}

ReasonList reasons_of(std::uint8_t bits) {
  ReasonList reasons;
  for (unsigned reason = 0; reason < 8; ++reason) {
    if ((bits >> reason & 1u) != 0) reasons.push_back(static_cast<WeaknessReason>(reason));
  }
  return reasons;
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
  const vault::CategoryNamesById names(data.categories);

  // Per entry, what its findings need beyond the entry's own fields: its rating, its group and
  // its age. Small, as it is written in the first pass and read in the second, which goes back to
  // an entry only for its findings.
  constexpr std::uint32_t kNoPassword = std::numeric_limits<std::uint32_t>::max();
  struct Rated {
    std::int64_t age_days;
    std::uint32_t group;  // kNoPassword for an entry without a password (not rated)
    PasswordStrength strength;
    std::uint8_t reasons;  // reason_bits of the rating's reasons
    bool old;
  };
  // Written once in entry order, reserved for every entry so it never grows (no copy is left
  // behind), and zeroed when it goes: the ratings' reasons tell about the passwords.
  std::vector<Rated, HeapWipingAllocator<Rated>> rated;
  rated.reserve(data.entries.size());
  PasswordGroups groups(data.entries.size());
  PasswordRater rater;

  const std::size_t entry_count = data.entries.size();
  std::uint64_t penalty = 0;
  std::size_t finding_count = 0;
  std::size_t text_bytes = 0;
  std::size_t reason_count = 0;
  for (std::size_t i = 0; i < entry_count; ++i) {
    const vault::Entry& entry = data.entries[i];
    Rated& r = rated.emplace_back();
    if (entry.password.empty()) {
      r.group = kNoPassword;
      continue;
    }
    const std::size_t entry_text_bytes =
        entry.title.size() + entry.username.size() + names.name_of(entry.category_id).size();
    r.group = groups.add(entry.password.view(), entry_text_bytes);
    const PasswordRating rating =
        rater.rate(entry.password.view(), entry.title.view(), entry.username.view());
    r.strength = rating.strength;
    r.reasons = reason_bits(rating.reasons);
    switch (rating.strength) {
      case PasswordStrength::VeryWeak:
      case PasswordStrength::Weak:
        ++report.weak_count;
        penalty += rating.strength == PasswordStrength::VeryWeak ? kPenaltyVeryWeak : kPenaltyWeak;
        ++finding_count;
        text_bytes += entry_text_bytes;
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
    r.old = false;
    r.age_days = 0;
    if (!entry.password_changed_at) {
      ++report.unknown_age_count;
    } else {
      const std::int64_t age = whole_seconds_between(*entry.password_changed_at, now);
      if (age > kOldPasswordAgeSeconds) {
        r.old = true;
        r.age_days = age / kSecondsPerDay;
        ++report.old_count;
        ++finding_count;
        text_bytes += entry_text_bytes;
      }
    }
  }
  for (const std::uint32_t size : groups.sizes()) {
    report.entries_with_password += size;
    if (size >= 2) {
      ++report.reused_group_count;
      report.reused_entry_count += size;
    }
  }
  text_bytes += groups.reused_text_bytes();
  finding_count += report.reused_entry_count;
  penalty += kPenaltyReused * report.reused_entry_count;
  if (report.entries_with_password != 0) {
    const std::uint64_t average = penalty / report.entries_with_password;
    report.score = static_cast<std::uint8_t>(100 - std::min<std::uint64_t>(100, average));
  }
  sink.counters(report, finding_count, text_bytes, reason_count);

  // Each entry's findings in their order: weak, reused, old. One finding object per entry
  // carries the entry's fields; each kind sets its own.
  for (std::size_t i = 0; i < entry_count; ++i) {
    const Rated& current = rated[i];
    if (current.group == kNoPassword) continue;
    const PasswordStrength strength = current.strength;
    const bool weak = strength == PasswordStrength::VeryWeak || strength == PasswordStrength::Weak;
    const std::uint32_t group_size = groups.size_of(current.group);
    if (!weak && group_size < 2 && !current.old) continue;
    const vault::Entry& entry = data.entries[i];
    SecurityFinding finding;
    finding.entry_id = entry.id;
    finding.title = entry.title.view();
    finding.username = entry.username.view();
    finding.category_id = entry.category_id;
    finding.category_name = names.name_of(entry.category_id);
    if (weak) {
      finding.finding_type = FindingType::Weak;
      finding.severity =
          strength == PasswordStrength::VeryWeak ? Severity::Critical : Severity::Warning;
      finding.strength = strength;
      finding.reasons = reasons_of(current.reasons);
      sink.finding(finding);
      finding.strength.reset();
      finding.reasons = {};
    }
    if (group_size >= 2) {
      finding.finding_type = FindingType::Reused;
      finding.severity = Severity::Critical;
      finding.reused_group_size = group_size;
      sink.finding(finding);
      finding.reused_group_size.reset();
    }
    if (current.old) {
      finding.finding_type = FindingType::Old;
      finding.severity = Severity::Info;
      finding.age_days = current.age_days;
      sink.finding(finding);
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
