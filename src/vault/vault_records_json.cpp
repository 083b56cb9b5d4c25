#include "vault/vault_records_json.h"

#include <algorithm>
#include <array>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "core/json/record_reader.h"
#include "core/timestamp.h"
#include "core/uuid.h"
#include "platform/large_pages.h"

namespace kelvora::vault {
namespace {

constexpr json::Field kVaultDataFields[] = {
    {"schemaVersion", false}, {"categories"}, {"entries"}, {"extensions", false}};
constexpr json::RecordShape kVaultDataShape{"VaultData", kVaultDataFields};

constexpr json::Field kCategoryFields[] = {{"id"}, {"name"}};
constexpr json::RecordShape kCategoryShape{"Category", kCategoryFields};

constexpr json::Field kEntryFields[] = {{"id"},
                                        {"title"},
                                        {"username"},
                                        {"password"},
                                        {"url"},
                                        {"notes"},
                                        {"categoryId"},
                                        {"totpSecret"},
                                        {"updatedAt"},
                                        {"passwordChangedAt", false},
                                        {"extensions", false}};
constexpr json::RecordShape kEntryShape{"Entry", kEntryFields};

constexpr json::Field kEnvelopeFields[] = {{"schemaVersion", false}, {"namespaces", false}};
constexpr json::RecordShape kEnvelopeShape{"ExtensionEnvelope", kEnvelopeFields};

constexpr json::Field kVersionedFields[] = {{"schemaVersion", false}, {"data"}};
constexpr json::RecordShape kVersionedShape{"VersionedExtension", kVersionedFields};

constexpr std::string_view kExpectSequence = "a sequence";
constexpr std::string_view kExpectMap = "a map";

// A decoded string that is only looked at (UUIDs, times, and every text the check reads) goes
// through one wiped buffer, so reading it allocates nothing once the buffer has grown.
// A buffer that held a very long text is released, so that clearing it stays cheap.
constexpr std::size_t kKeptScratchBytes = 4096;

void trim_scratch(SecretText& scratch) {
  if (scratch.capacity() > kKeptScratchBytes) scratch.wipe();
}

// Whether a record reader keeps the texts it reads or only checks them (same rules, same errors).
enum class Texts : std::uint8_t { Check, Keep };

// The same checks and messages as json::read_text, into an existing buffer (or nowhere).
Result<void> read_text_into(json::Reader& reader, Texts texts, SecretText& out) {
  if (texts == Texts::Check) return reader.check_string();
  if (reader.peek() != json::Token::String) return reader.unexpected("a string");
  return reader.read_string(out);
}

// The same checks and messages as json::read_string_with.
template <class T, class Parse>
Result<void> read_parsed_into(json::Reader& reader, std::string_view expected, Parse parse,
                              SecretText& scratch, T& out) {
  if (reader.peek() != json::Token::String) return reader.unexpected(expected);
  KELVORA_TRY(reader.read_string(scratch));
  auto parsed = parse(scratch.view());
  trim_scratch(scratch);
  if (!parsed.ok()) return reader.error_here(std::string(parsed.error().payload()));
  out = *parsed;
  return success();
}

Result<void> read_uuid_into(json::Reader& reader, SecretText& scratch, Uuid& out) {
  return read_parsed_into(reader, json::kExpectUuid, parse_uuid, scratch, out);
}

Result<void> read_time_into(json::Reader& reader, SecretText& scratch, Timestamp& out) {
  return read_parsed_into(reader, json::kExpectTime, parse_rfc3339, scratch, out);
}

Result<void> read_u32_into(json::Reader& reader, std::uint32_t& out) {
  KELVORA_TRY_ASSIGN(out, json::read_u32(reader));
  return success();
}

// Keeps the namespaces sorted by name bytes; a repeated name replaces the earlier value.
void put_namespace(ExtensionEnvelope& envelope, std::string&& name, VersionedExtension&& value) {
  auto& spaces = envelope.namespaces;
  const auto at = std::lower_bound(
      spaces.begin(), spaces.end(), name,
      [](const auto& member, const std::string& key) { return member.first < key; });
  if (at != spaces.end() && at->first == name) {
    at->second = std::move(value);
  } else {
    spaces.emplace(at, std::move(name), std::move(value));
  }
}

Result<void> read_category_into(json::Reader& reader, Texts texts, SecretText& scratch,
                                Category& out) {
  return json::read_record(reader, kCategoryShape, [&](std::size_t field) -> Result<void> {
    if (field == 0) return read_uuid_into(reader, scratch, out.id);
    return read_text_into(reader, texts, out.name);
  });
}

// Reads into `out` whatever it held before: every required field is overwritten and the two
// optional ones are reset first, so a record reused for the next entry keeps nothing of the last.
// Texts::Check leaves the texts as they were.
Result<void> read_entry_into(json::Reader& reader, Texts texts, SecretText& scratch, Entry& out) {
  out.password_changed_at.reset();
  out.extensions = ExtensionEnvelope{};
  return json::read_record(reader, kEntryShape, [&](std::size_t field) -> Result<void> {
    switch (field) {
      case 0:
        return read_uuid_into(reader, scratch, out.id);
      case 1:
        return read_text_into(reader, texts, out.title);
      case 2:
        return read_text_into(reader, texts, out.username);
      case 3:
        return read_text_into(reader, texts, out.password);
      case 4:
        return read_text_into(reader, texts, out.url);
      case 5:
        return read_text_into(reader, texts, out.notes);
      case 6:
        return read_uuid_into(reader, scratch, out.category_id);
      case 7:
        return read_text_into(reader, texts, out.totp_secret);
      case 8:
        return read_time_into(reader, scratch, out.updated_at);
      case 9: {
        KELVORA_TRY_ASSIGN(const bool none, json::read_null_if_present(reader));
        if (none) {
          out.password_changed_at.reset();
          return success();
        }
        Timestamp changed;
        KELVORA_TRY(read_time_into(reader, scratch, changed));
        out.password_changed_at = changed;
        return success();
      }
      default:
        return read_extension_envelope_json(reader, out.extensions);
    }
  });
}

// A lower bound on the bytes one entry takes in the payload (its array form with empty texts and
// the shortest UUID and time forms is longer); only a capacity hint, never a limit.
constexpr std::size_t kEntryBytesHint = 128;

// The entries list's room for a payload of `text_size` bytes (never shrinks what `entries` has).
void reserve_entries(std::vector<Entry>& entries, std::size_t text_size) {
  if (entries.capacity() >= text_size / kEntryBytesHint) return;
  try {
    entries.reserve(text_size / kEntryBytesHint);
  } catch (const std::bad_alloc&) {
    // Only a hint: the list then grows as it is read.
  }
  // Tens of MiB at the largest vaults, all touched once as the entries are read.
  platform::advise_huge_pages(entries.data(), entries.capacity() * sizeof(Entry));
}

// Where the payload reader puts the records. Keeping them builds the vault data; checking
// reads every entry and category into one reused record, so that the check runs every rule of
// the reader and builds nothing.
class KeptRecords {
 public:
  KeptRecords(VaultData& data, std::size_t text_size) : data_(data) {
    reserve_entries(data_.entries, text_size);
  }
  static constexpr Texts kTexts = Texts::Keep;
  VaultData& data() { return data_; }
  Category& next_category() { return data_.categories.emplace_back(); }
  Entry& next_entry() { return data_.entries.emplace_back(); }
  void entry_read(const Entry&) {}

 private:
  VaultData& data_;
};

class CheckedRecords {
 public:
  CheckedRecords(VaultData& data, EnvelopeCheck check_entry_extensions)
      : data_(data), check_entry_extensions_(check_entry_extensions) {}
  static constexpr Texts kTexts = Texts::Check;
  VaultData& data() { return data_; }
  Category& next_category() { return category_; }
  Entry& next_entry() { return entry_; }
  // The first failing entry envelope is kept for after the whole text has been read, where the
  // full reader's caller checks the entries' envelopes in order.
  void entry_read(const Entry& entry) {
    if (first_failure_) return;
    if (Result<void> valid = check_entry_extensions_(entry.extensions); !valid.ok()) {
      first_failure_ = std::move(valid).error();
    }
  }
  std::optional<AppError> take_first_failure() { return std::move(first_failure_); }

 private:
  VaultData& data_;
  EnvelopeCheck check_entry_extensions_;
  Category category_;
  Entry entry_;
  std::optional<AppError> first_failure_;
};

template <class Records>
Result<void> read_vault_records(std::string_view text, Records& records) {
  VaultData& data = records.data();
  SecretText scratch;
  return json::read_whole_text(text, [&](json::Reader& reader) -> Result<void> {
    return json::read_record(reader, kVaultDataShape, [&](std::size_t field) -> Result<void> {
      switch (field) {
        case 0:
          return read_u32_into(reader, data.schema_version);
        case 1:
          // A repeated key is refused before its value is read, so each list is read once.
          return json::read_sequence(reader, kExpectSequence, [&]() -> Result<void> {
            return read_category_into(reader, Records::kTexts, scratch, records.next_category());
          });
        case 2:
          return json::read_sequence(reader, kExpectSequence, [&]() -> Result<void> {
            Entry& entry = records.next_entry();
            KELVORA_TRY(read_entry_into(reader, Records::kTexts, scratch, entry));
            records.entry_read(entry);
            return success();
          });
        default:
          return read_extension_envelope_json(reader, data.extensions);
      }
    });
  });
}

std::string_view as_text(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

Result<void> read_versioned_extension_json(json::Reader& reader, VersionedExtension& out) {
  out.schema_version = 1;
  return json::read_record(reader, kVersionedShape, [&](std::size_t field) -> Result<void> {
    if (field == 0) return read_u32_into(reader, out.schema_version);
    KELVORA_TRY_ASSIGN(json::Value data, reader.read_value());
    out.data = std::move(data);
    return success();
  });
}

Result<void> read_extension_envelope_json(json::Reader& reader, ExtensionEnvelope& out) {
  out.schema_version = 1;
  return json::read_record(reader, kEnvelopeShape, [&](std::size_t field) -> Result<void> {
    if (field == 0) return read_u32_into(reader, out.schema_version);
    return json::read_map(reader, kExpectMap, [&](std::string&& name) -> Result<void> {
      VersionedExtension extension;
      KELVORA_TRY(read_versioned_extension_json(reader, extension));
      put_namespace(out, std::move(name), std::move(extension));
      return success();
    });
  });
}

Result<void> read_category_json(json::Reader& reader, Category& out) {
  SecretText scratch;
  return read_category_into(reader, Texts::Keep, scratch, out);
}

Result<void> read_entry_json(json::Reader& reader, Entry& out) {
  SecretText scratch;
  return read_entry_into(reader, Texts::Keep, scratch, out);
}

Result<void> read_entry_json(json::Reader& reader, SecretText& scratch, Entry& out) {
  return read_entry_into(reader, Texts::Keep, scratch, out);
}

Result<VaultData> read_vault_data_json(std::string_view text) {
  VaultData data;
  KeptRecords records(data, text.size());
  KELVORA_TRY(read_vault_records(text, records));
  return data;
}

Result<VaultData> read_vault_data_json(std::span<const std::uint8_t> bytes) {
  return read_vault_data_json(as_text(bytes));
}

Result<VaultDataCheck> check_vault_data_json(std::string_view text,
                                             EnvelopeCheck check_entry_extensions) {
  VaultData data;
  CheckedRecords records(data, check_entry_extensions);
  KELVORA_TRY(read_vault_records(text, records));
  VaultDataCheck checked;
  checked.schema_version = data.schema_version;
  checked.extensions = std::move(data.extensions);
  checked.first_entry_extension_failure = records.take_first_failure();
  return checked;
}

void write_versioned_extension_json(json::Writer& writer, const VersionedExtension& extension) {
  writer.begin_object();
  writer.plain_key("schemaVersion");
  writer.u64(extension.schema_version);
  writer.plain_key("data");
  writer.value(extension.data);
  writer.end_object();
}

void write_extension_envelope_json(json::Writer& writer, const ExtensionEnvelope& envelope) {
  writer.begin_object();
  writer.plain_key("schemaVersion");
  writer.u64(envelope.schema_version);
  writer.plain_key("namespaces");
  writer.begin_object();
  for (const auto& [name, extension] : envelope.namespaces) {
    writer.key(name);
    write_versioned_extension_json(writer, extension);
  }
  writer.end_object();
  writer.end_object();
}

void write_extensions_field(json::Writer& writer, const ExtensionEnvelope& envelope) {
  if (envelope.namespaces.empty()) return;
  writer.plain_key("extensions");
  write_extension_envelope_json(writer, envelope);
}

namespace {

// Identifiers and times go from fixed buffers straight into the writer: no string per field.
void write_uuid(json::Writer& writer, const Uuid& id) {
  const std::array<char, 36> text = id.text();
  writer.plain_string(std::string_view(text.data(), text.size()));
}

void write_time(json::Writer& writer, Timestamp time) {
  writer.plain_string(rfc3339_text(time).view());
}

}  // namespace

void write_category_json(json::Writer& writer, const Category& category) {
  writer.begin_object();
  writer.plain_key("id");
  write_uuid(writer, category.id);
  writer.plain_key("name");
  writer.string(category.name);
  writer.end_object();
}

void write_entry_json(json::Writer& writer, const Entry& entry) {
  writer.begin_object();
  writer.plain_key("id");
  write_uuid(writer, entry.id);
  writer.plain_key("title");
  writer.string(entry.title);
  writer.plain_key("username");
  writer.string(entry.username);
  writer.plain_key("password");
  writer.string(entry.password);
  writer.plain_key("url");
  writer.string(entry.url);
  writer.plain_key("notes");
  writer.string(entry.notes);
  writer.plain_key("categoryId");
  write_uuid(writer, entry.category_id);
  writer.plain_key("totpSecret");
  writer.string(entry.totp_secret);
  writer.plain_key("updatedAt");
  write_time(writer, entry.updated_at);
  if (entry.password_changed_at) {
    writer.plain_key("passwordChangedAt");
    write_time(writer, *entry.password_changed_at);
  }
  write_extensions_field(writer, entry.extensions);
  writer.end_object();
}

namespace {

// The bytes of a written time: exact for the readable years, which need no digit counting.
std::size_t time_text_bytes(Timestamp time) {
  constexpr std::int64_t kFirstReadable = -62167219200;  // 0000-01-01T00:00:00Z
  constexpr std::int64_t kLastReadable = 253402300799;   // 9999-12-31T23:59:59Z
  const std::int64_t seconds = time.seconds + time.nanos / 1'000'000'000;
  if (seconds < kFirstReadable || seconds > kLastReadable) return rfc3339_text(time).size;
  const std::uint32_t nanos = time.nanos % 1'000'000'000;
  std::size_t fraction = 0;
  if (nanos != 0) fraction = nanos % 1'000'000 == 0 ? 4 : nanos % 1'000 == 0 ? 7 : 10;
  return 20 + fraction;
}

// The compact form's bytes around a record's texts: punctuation, keys and the two UUIDs of an
// entry (`{"id":"…","title":…,"updatedAt":}` and the comma after it), the one UUID of a category.
constexpr std::size_t kEntryFrameBytes = 188;
constexpr std::size_t kChangedAtKeyBytes = 23;  // ,"passwordChangedAt":"" around the time
constexpr std::size_t kCategoryFrameBytes = 56;
// Per record, the indented layout's line ends and indents (a little more than they take).
constexpr std::size_t kIndentedEntryBytes = 128;
constexpr std::size_t kIndentedCategoryBytes = 48;
// Per extension namespace of an entry: a rough allowance, never a limit.
constexpr std::size_t kNamespaceBytes = 96;

}  // namespace

std::size_t vault_data_json_size_hint(const VaultData& data, json::Layout layout) {
  const bool indented = layout == json::Layout::Indented;
  std::size_t size = 128;
  for (const auto& category : data.categories) {
    size += kCategoryFrameBytes + category.name.size() + (indented ? kIndentedCategoryBytes : 0);
  }
  for (const auto& entry : data.entries) {
    size += kEntryFrameBytes + entry.title.size() + entry.username.size() + entry.password.size() +
            entry.url.size() + entry.notes.size() + entry.totp_secret.size() +
            time_text_bytes(entry.updated_at) + (indented ? kIndentedEntryBytes : 0);
    if (entry.password_changed_at) {
      size += kChangedAtKeyBytes + time_text_bytes(*entry.password_changed_at);
    }
    if (!entry.extensions.namespaces.empty()) {
      size += kNamespaceBytes * (entry.extensions.namespaces.size() + 1);
    }
  }
  return size;
}

void append_vault_data_json(const VaultData& data, json::Layout layout, SecretText& out) {
  append_vault_data_json(data, layout, out, [](std::span<char>) {});
}

void append_vault_data_json(const VaultData& data, json::Layout layout, SecretText& out,
                            WrittenSoFar written) {
  // Room up front keeps the secret text from being copied while it grows; a sixteenth to spare
  // for escapes and extensions.
  const std::size_t hint = vault_data_json_size_hint(data, layout);
  out.reserve(out.size() + hint + hint / 16);
  json::Writer writer(layout, std::move(out));
  writer.begin_object();
  writer.plain_key("schemaVersion");
  writer.u64(data.schema_version);
  writer.plain_key("categories");
  writer.begin_array();
  for (const auto& category : data.categories) {
    write_category_json(writer, category);
    written(writer.written());
  }
  writer.end_array();
  writer.plain_key("entries");
  writer.begin_array();
  for (std::size_t i = 0; i < data.entries.size(); ++i) {
    write_entry_json(writer, data.entries[i]);
    written(writer.written());
  }
  writer.end_array();
  write_extensions_field(writer, data.extensions);
  writer.end_object();
  written(writer.written());
  out = writer.take();
}

SecretText write_vault_data_json(const VaultData& data, json::Layout layout) {
  SecretText text;
  append_vault_data_json(data, layout, text);
  return text;
}

}  // namespace kelvora::vault
