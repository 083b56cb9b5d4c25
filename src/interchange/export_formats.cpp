#include "interchange/export_formats.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "vault/category_names_by_id.h"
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

// A record's size if no field held a double quote (each one adds a byte beyond it): every
// field quoted, six commas and a LF.
std::size_t csv_record_bound(const vault::Entry& e, const vault::CategoryNamesById& names) {
  return e.title.size() + e.username.size() + e.password.size() + e.url.size() + e.notes.size() +
         e.totp_secret.size() + names.name_of(e.category_id).size() + 7 * 3;
}

// How many entries, spread evenly, the first reservation measures; a vault that has no more is
// measured whole, and its reservation is exact.
constexpr std::size_t kSizedSample = 64;
// How often the reservation is checked against the bytes written so far.
constexpr std::size_t kSizeCheckEvery = 1024;

// The output's size, measured on a sample instead of on every entry: going over the entries
// once more only to size the output costs a tenth of the export of a large vault, whose entries
// lie far beyond the caches.
std::size_t csv_size_from_sample(const vault::VaultData& data,
                                 const vault::CategoryNamesById& names) {
  const std::size_t count = data.entries.size();
  const std::size_t sampled = std::min(count, kSizedSample);
  std::size_t bytes = 0;
  for (std::size_t k = 0; k < sampled; ++k) {
    bytes += csv_record_bound(data.entries[k * count / sampled], names);
  }
  return kCsvHeader.size() + (sampled == 0 ? 0 : bytes * count / sampled);
}

// Before the rest of the entries are written: room for them at the bytes per entry written so
// far, with an eighth more, so an estimate that fell short costs one growth, not a doubling at
// every power of two.
void keep_room_for_the_rest(SecretText& out, std::size_t written, std::size_t left) {
  const std::size_t per_entry = (out.size() - kCsvHeader.size()) / written + 1;
  const std::size_t rest = per_entry * left;
  if (out.capacity() - out.size() < rest) out.reserve(out.size() + rest + rest / 8);
}

}  // namespace

SecretText encode_csv_export(const vault::VaultData& data) {
  const vault::CategoryNamesById names(data.categories);
  const std::size_t count = data.entries.size();
  SecretText out;
  out.reserve(csv_size_from_sample(data, names));
  out.append(kCsvHeader);
  for (std::size_t i = 0; i < count; ++i) {
    if (i != 0 && i % kSizeCheckEvery == 0) keep_room_for_the_rest(out, i, count - i);
    const vault::Entry& e = data.entries[i];
    append_csv_record(out, e, names.name_of(e.category_id));
  }
  return out;
}

SecretText encode_json_export(const vault::VaultData& data) {
  return vault::write_vault_data_json(data, json::Layout::Indented);
}

}  // namespace kelvora::interchange
