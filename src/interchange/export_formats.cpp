#include "interchange/export_formats.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "vault/category_names_by_id.h"
#include "vault/entry_text_prefetch.h"
#include "vault/vault_records_json.h"

namespace kelvora::interchange {
namespace {

constexpr std::string_view kCsvHeader = "title,username,password,url,notes,category,totp_secret\n";

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;

// Nonzero iff one of the eight bytes of `word` is `byte` (the borrow trick is exact for "any").
constexpr std::uint64_t holds_byte(std::uint64_t word, unsigned char byte) {
  const std::uint64_t x = word ^ (kOnes * byte);
  return (x - kOnes) & ~x & (kOnes << 7);
}

// Up to eight bytes as one word, the missing ones zero (a zero byte is none of those looked for).
std::uint64_t load_short(const char* p, std::size_t size) {
  std::uint64_t word = 0;
  std::size_t at = 0;
  if (size & 4) {
    std::uint32_t four;
    std::memcpy(&four, p, 4);
    word = four;
    at = 4;
  }
  if (size & 2) {
    std::uint16_t two;
    std::memcpy(&two, p + at, 2);
    word |= static_cast<std::uint64_t>(two) << (8 * at);
    at += 2;
  }
  if (size & 1) word |= static_cast<std::uint64_t>(static_cast<unsigned char>(p[at])) << (8 * at);
  return word;
}

struct FieldBytes {
  bool needs_quotes = false;  // a comma, double quote, CR or LF
  bool has_double_quote = false;
};

// Eight bytes at a time and without early exit: fields are short, and a byte-wise search per
// special byte costs more than the whole scan.
FieldBytes scan_field(std::string_view field) {
  std::uint64_t special = 0;
  std::uint64_t quote = 0;
  auto scan = [&](std::uint64_t word) {
    const std::uint64_t q = holds_byte(word, '"');
    quote |= q;
    special |= q | holds_byte(word, ',') | holds_byte(word, '\r') | holds_byte(word, '\n');
  };
  const char* p = field.data();
  std::size_t left = field.size();
  for (; left >= 8; p += 8, left -= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    scan(word);
  }
  if (left != 0) scan(load_short(p, left));
  return {special != 0, quote != 0};
}

void append_csv_field(SecretText& out, std::string_view field) {
  const FieldBytes bytes = scan_field(field);
  if (!bytes.needs_quotes) {
    out.append(field);
    return;
  }
  out.push_back('"');
  if (bytes.has_double_quote) {
    // Each run up to and including a double quote, then that quote once more.
    for (std::size_t quote = field.find('"'); quote != std::string_view::npos;
         quote = field.find('"')) {
      out.append(field.substr(0, quote + 1));
      out.push_back('"');
      field.remove_prefix(quote + 1);
    }
  }
  out.append(field);
  out.push_back('"');
}

void append_csv_record(SecretText& out, const vault::Entry& e, std::string_view category) {
  append_csv_field(out, e.title.view());
  out.push_back(',');
  append_csv_field(out, e.username.view());
  out.push_back(',');
  append_csv_field(out, e.password.view());
  out.push_back(',');
  append_csv_field(out, e.url.view());
  out.push_back(',');
  append_csv_field(out, e.notes.view());
  out.push_back(',');
  append_csv_field(out, category);
  out.push_back(',');
  append_csv_field(out, e.totp_secret.view());
  out.push_back('\n');
}

// The output's size if no field held a double quote (each one adds a byte beyond it): every
// field quoted, six commas and a LF per record.
std::size_t csv_size_without_doubled_quotes(const vault::VaultData& data,
                                            const vault::CategoryNamesById& names) {
  std::size_t size = kCsvHeader.size();
  for (const auto& e : data.entries) {
    size += e.title.size() + e.username.size() + e.password.size() + e.url.size() + e.notes.size() +
            e.totp_secret.size() + names.name_of(e.category_id).size() + 7 * 3;
  }
  return size;
}

}  // namespace

SecretText encode_csv_export(const vault::VaultData& data) {
  const vault::CategoryNamesById names(data.categories);
  SecretText out;
  // Enough unless fields hold double quotes; then the buffer grows, and growth wipes the
  // buffer it leaves.
  out.reserve(csv_size_without_doubled_quotes(data, names));
  out.append(kCsvHeader);
  for (std::size_t i = 0; i < data.entries.size(); ++i) {
    vault::prefetch_texts_ahead(data.entries, i);
    const vault::Entry& e = data.entries[i];
    append_csv_record(out, e, names.name_of(e.category_id));
  }
  return out;
}

SecretText encode_json_export(const vault::VaultData& data) {
  return vault::write_vault_data_json(data, json::Layout::Indented);
}

}  // namespace kelvora::interchange
