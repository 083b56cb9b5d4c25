#include "passwords/security_health_json.h"

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kelvora::passwords {

namespace {

// The fixed part of one finding: keys, two UUIDs, enumeration texts, nulls and brackets.
constexpr std::size_t kFindingFixedBytes = 256;
constexpr std::size_t kReasonBytes = 24;
constexpr std::size_t kReportFixedBytes = 512;

std::size_t expected_size(const SecurityHealthReport& report) {
  std::size_t bytes = kReportFixedBytes;
  for (const SecurityFinding& finding : report.findings) {
    bytes += kFindingFixedBytes + finding.reasons.size() * kReasonBytes + finding.title.size() +
             finding.username.size() + finding.category_name.size();
  }
  return bytes;
}

// The hyphenated lower-case form, written without a temporary string (two per finding).
void write_uuid(json::Writer& writer, const Uuid& id) {
  static constexpr char kHex[] = "0123456789abcdef";
  char text[36];
  std::size_t n = 0;
  for (std::size_t i = 0; i < id.bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text[n++] = '-';
    text[n++] = kHex[id.bytes[i] >> 4];
    text[n++] = kHex[id.bytes[i] & 0x0F];
  }
  writer.string(std::string_view(text, n));
}

void write_counter(json::Writer& writer, std::string_view key, std::uint64_t value) {
  writer.key(key);
  writer.u64(value);
}

}  // namespace

void write_password_strength(json::Writer& writer, PasswordStrength strength) {
  writer.string(password_strength_text(strength));
}

void write_finding_type(json::Writer& writer, FindingType type) {
  writer.string(finding_type_text(type));
}

void write_severity(json::Writer& writer, Severity severity) {
  writer.string(severity_text(severity));
}

void write_security_finding(json::Writer& writer, const SecurityFinding& finding) {
  writer.begin_object();
  writer.key("entryId");
  write_uuid(writer, finding.entry_id);
  writer.key("title");
  writer.string(finding.title);
  writer.key("username");
  writer.string(finding.username);
  writer.key("categoryId");
  write_uuid(writer, finding.category_id);
  writer.key("categoryName");
  writer.string(finding.category_name);
  writer.key("findingType");
  write_finding_type(writer, finding.finding_type);
  writer.key("severity");
  write_severity(writer, finding.severity);
  writer.key("strength");
  if (finding.strength) {
    write_password_strength(writer, *finding.strength);
  } else {
    writer.null();
  }
  writer.key("ageDays");
  if (finding.age_days) {
    writer.i64(*finding.age_days);
  } else {
    writer.null();
  }
  writer.key("reusedGroupSize");
  if (finding.reused_group_size) {
    writer.u64(*finding.reused_group_size);
  } else {
    writer.null();
  }
  writer.key("reasons");
  writer.begin_array();
  for (const WeaknessReason reason : finding.reasons) writer.string(weakness_reason_text(reason));
  writer.end_array();
  writer.end_object();
}

namespace {

// Everything before the first finding, the findings array opened.
void write_report_head(json::Writer& writer, const SecurityHealthReport& report) {
  writer.begin_object();
  write_counter(writer, "totalEntries", report.total_entries);
  write_counter(writer, "entriesWithPassword", report.entries_with_password);
  write_counter(writer, "strongCount", report.strong_count);
  write_counter(writer, "reasonableCount", report.reasonable_count);
  write_counter(writer, "weakCount", report.weak_count);
  write_counter(writer, "reusedGroupCount", report.reused_group_count);
  write_counter(writer, "reusedEntryCount", report.reused_entry_count);
  write_counter(writer, "oldCount", report.old_count);
  write_counter(writer, "unknownAgeCount", report.unknown_age_count);
  write_counter(writer, "score", report.score);
  writer.key("findings");
  writer.begin_array();
}

void write_report_tail(json::Writer& writer) {
  writer.end_array();
  writer.end_object();
}

}  // namespace

SecretText write_security_health_report(const SecurityHealthReport& report) {
  json::Writer writer;
  writer.reserve(expected_size(report));
  write_report_head(writer, report);
  for (const SecurityFinding& finding : report.findings) write_security_finding(writer, finding);
  write_report_tail(writer);
  return writer.take();
}

namespace {

// Writes the findings of a reply straight into it, in the bytes json::Writer writes for
// write_security_finding (compact): field names and punctuation go in as whole pieces, the
// identifiers as their fixed texts, and the texts through the writer's escaping; nothing is
// searched for bytes to escape but the entries' own texts.
class FindingWriter {
 public:
  explicit FindingWriter(SecretText& out) : out_(out) {}

  void write(const SecurityFinding& finding) {
    put(first_ ? std::string_view(R"({"entryId":")") : std::string_view(R"(,{"entryId":")"));
    first_ = false;
    put_id(finding.entry_id);
    put(R"(","title":)");
    put_text(finding.title);
    put(R"(,"username":)");
    put_text(finding.username);
    put(R"(,"categoryId":")");
    put_id(finding.category_id);
    put(R"(","categoryName":)");
    put_text(finding.category_name);
    put(R"(,"findingType":")");
    put(finding_type_text(finding.finding_type));
    put(R"(","severity":")");
    put(severity_text(finding.severity));
    put(R"(","strength":)");
    if (finding.strength) {
      put_name(password_strength_text(*finding.strength));
    } else {
      put("null");
    }
    put(R"(,"ageDays":)");
    if (finding.age_days) {
      put_integer(*finding.age_days);
    } else {
      put("null");
    }
    put(R"(,"reusedGroupSize":)");
    if (finding.reused_group_size) {
      put_integer(*finding.reused_group_size);
    } else {
      put("null");
    }
    put(R"(,"reasons":[)");
    bool first_reason = true;
    for (const WeaknessReason reason : finding.reasons) {
      if (!first_reason) out_.push_back(',');
      first_reason = false;
      put_name(weakness_reason_text(reason));
    }
    put("]}");
  }

 private:
  void put(std::string_view piece) { out_.append(piece); }
  // A fixed name of this system (a strength or reason text): nothing in it to escape.
  void put_name(std::string_view name) {
    out_.push_back('"');
    out_.append(name);
    out_.push_back('"');
  }
  void put_id(const Uuid& id) {
    const std::array<char, 36> text = id.text();
    out_.append(text.data(), text.size());
  }
  // The writer's escaping copies a text with nothing to escape in one piece.
  void put_text(std::string_view text) { json::append_escaped_string(text, out_); }
  template <class Int>
  void put_integer(Int value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out_.append(digits, static_cast<std::size_t>(end - digits));
  }

  SecretText& out_;
  bool first_ = true;
};

}  // namespace

SecretText write_security_health_reply(const vault::VaultData& data, Timestamp now) {
  // The head goes through the JSON writer into the reply's buffer, reserved once; the findings
  // follow in that buffer, then the closing brackets, as write_report_tail writes them.
  class Write final : public SecurityFindingSink {
   public:
    void counters(const SecurityHealthReport& counters, std::size_t finding_count,
                  std::size_t finding_text_bytes, std::size_t reason_count) override {
      json::Writer head;
      head.reserve(kReportFixedBytes + finding_count * kFindingFixedBytes +
                   reason_count * kReasonBytes + finding_text_bytes);
      write_report_head(head, counters);
      reply = head.take();
    }
    void finding(const SecurityFinding& finding) override { findings.write(finding); }
    SecretText reply;
    FindingWriter findings{reply};
  };
  Write write;
  make_security_health_report(data, now, write);
  write.reply.append(std::string_view("]}"));
  return std::move(write.reply);
}

}  // namespace kelvora::passwords
