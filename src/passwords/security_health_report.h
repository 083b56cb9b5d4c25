#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/timestamp.h"
#include "core/uuid.h"
#include "passwords/password_rating.h"
#include "vault/vault_records.h"

namespace kelvora::passwords {

enum class FindingType : std::uint8_t { Weak, Reused, Old };
enum class Severity : std::uint8_t { Info, Warning, Critical };

// One finding. The texts are borrowed from the vault data the report was built from: the report
// is written out while that data is still held (under the session mutex), so no entry text is
// copied. Never carries a password.
struct SecurityFinding {
  Uuid entry_id;
  std::string_view title;
  std::string_view username;
  Uuid category_id;
  std::string_view category_name;  // the first category with that id; empty when none
  FindingType finding_type = FindingType::Weak;
  Severity severity = Severity::Info;
  std::optional<PasswordStrength> strength;        // weak findings only
  std::optional<std::int64_t> age_days;            // old findings only
  std::optional<std::uint64_t> reused_group_size;  // reused findings only
  ReasonList reasons;                              // weak findings only
};

struct SecurityHealthReport {
  std::uint64_t total_entries = 0;
  std::uint64_t entries_with_password = 0;
  std::uint64_t strong_count = 0;
  std::uint64_t reasonable_count = 0;
  std::uint64_t weak_count = 0;
  std::uint64_t reused_group_count = 0;
  std::uint64_t reused_entry_count = 0;
  std::uint64_t old_count = 0;
  std::uint64_t unknown_age_count = 0;
  std::uint8_t score = 100;
  // Per entry in vault order: weak, then reused, then old.
  std::vector<SecurityFinding> findings;
};

// An age in whole seconds above this (366 days or more) makes a password old.
inline constexpr std::int64_t kOldPasswordAgeSeconds = 31622399;

// now - then in whole seconds, rounded toward zero (negative when `then` is later).
std::int64_t whole_seconds_between(Timestamp then, Timestamp now);

// Receives a report as it is made: first the counters (with how many findings follow, how many
// bytes their texts hold and how many reasons they list, for a writer to reserve), then every
// finding in report order.
class SecurityFindingSink {
 public:
  virtual ~SecurityFindingSink() = default;
  virtual void counters(const SecurityHealthReport& counters, std::size_t finding_count,
                        std::size_t finding_text_bytes, std::size_t reason_count) = 0;
  virtual void finding(const SecurityFinding& finding) = 0;
};

// Rates every non-empty password of `data`, finds shared passwords through one hash map over
// the borrowed password texts, and measures every age against `now`: one pass over the
// entries for the counters, one more for the findings, which go to `sink` one by one instead
// of being kept. Linear in the entries.
void make_security_health_report(const vault::VaultData& data, Timestamp now,
                                 SecurityFindingSink& sink);

// The same report with its findings kept in `findings`.
SecurityHealthReport build_security_health_report(const vault::VaultData& data, Timestamp now);

// "info" / "warning" / "critical"; "weak" / "reused" / "old".
std::string_view severity_text(Severity severity);
std::string_view finding_type_text(FindingType type);

}  // namespace kelvora::passwords
