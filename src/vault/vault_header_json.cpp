#include "vault/vault_header_json.h"

#include <string>

#include "core/json/record_reader.h"
#include "core/json/writer.h"
#include "core/timestamp.h"

namespace kelvora::vault {
namespace {

constexpr json::Field kHeaderFields[] = {{"version"},         {"salt"},       {"nonce"},
                                         {"memoryKib"},       {"iterations"}, {"lanes"},
                                         {"requiresKeyfile"}, {"createdAt"}};
constexpr json::RecordShape kHeaderShape{"VaultHeader", kHeaderFields};

Result<void> read_plain_text(json::Reader& reader, std::string& out) {
  KELVORA_TRY_ASSIGN(SecretText text, json::read_text(reader));
  out.assign(text.view());
  return success();
}

Result<void> read_u32_into(json::Reader& reader, std::uint32_t& out) {
  KELVORA_TRY_ASSIGN(out, json::read_u32(reader));
  return success();
}

}  // namespace

std::vector<std::uint8_t> write_vault_header_json(const VaultHeader& header) {
  json::Writer writer(json::Layout::Compact);
  writer.begin_object();
  writer.key("version");
  writer.u64(header.version);
  writer.key("salt");
  writer.string(header.salt);
  writer.key("nonce");
  writer.string(header.nonce);
  writer.key("memoryKib");
  writer.u64(header.memory_kib);
  writer.key("iterations");
  writer.u64(header.iterations);
  writer.key("lanes");
  writer.u64(header.lanes);
  writer.key("requiresKeyfile");
  writer.boolean(header.requires_keyfile);
  writer.key("createdAt");
  writer.string(format_rfc3339(header.created_at));
  writer.end_object();
  const std::string_view text = writer.text().view();
  return {text.begin(), text.end()};
}

Result<VaultHeader> read_vault_header_json(std::string_view text) {
  VaultHeader header;
  KELVORA_TRY(json::read_whole_text(text, [&](json::Reader& reader) -> Result<void> {
    return json::read_record(reader, kHeaderShape, [&](std::size_t field) -> Result<void> {
      switch (field) {
        case 0: {
          KELVORA_TRY_ASSIGN(header.version, json::read_u8(reader));
          return success();
        }
        case 1:
          return read_plain_text(reader, header.salt);
        case 2:
          return read_plain_text(reader, header.nonce);
        case 3:
          return read_u32_into(reader, header.memory_kib);
        case 4:
          return read_u32_into(reader, header.iterations);
        case 5:
          return read_u32_into(reader, header.lanes);
        case 6: {
          KELVORA_TRY_ASSIGN(header.requires_keyfile, json::read_boolean(reader));
          return success();
        }
        default: {
          KELVORA_TRY_ASSIGN(header.created_at, json::read_time_with(reader, parse_rfc3339));
          return success();
        }
      }
    });
  }));
  return header;
}

Result<VaultHeader> read_vault_header_json(std::span<const std::uint8_t> bytes) {
  return read_vault_header_json(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace kelvora::vault
