#include "interchange/export_formats.h"

#include <string_view>
#include <unordered_map>

#include "vault/vault_records_json.h"

namespace kelvora::interchange {
namespace {

struct UuidHash {
  std::size_t operator()(const Uuid& id) const noexcept {
    std::size_t h = 0;
    for (auto b : id.bytes) h = h * 131 + b;
    return h;
  }
};

void append_csv_field(SecretText& out, std::string_view field) {
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
    out.append(field);
    return;
  }
  out.push_back('"');
  for (char c : field) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

}  // namespace

SecretText encode_csv_export(const vault::VaultData& data) {
  // The first category with an id names it, as a scan in vault order would find it.
  std::unordered_map<Uuid, std::string_view, UuidHash> names;
  for (const auto& category : data.categories) names.emplace(category.id, category.name.view());

  std::size_t size = 64;
  for (const auto& e : data.entries) {
    size += 2 * (e.title.size() + e.username.size() + e.password.size() + e.url.size() +
                 e.notes.size() + e.totp_secret.size()) +
            32;
  }
  SecretText out;
  out.reserve(size);  // growth would free unwiped copies of the plain text
  out.append(std::string_view("title,username,password,url,notes,category,totp_secret\n"));
  for (const auto& e : data.entries) {
    const auto found = names.find(e.category_id);
    const std::string_view fields[] = {
        e.title.view(),      e.username.view(),
        e.password.view(),   e.url.view(),
        e.notes.view(),      found != names.end() ? found->second : std::string_view(),
        e.totp_secret.view()};
    for (std::size_t i = 0; i < std::size(fields); ++i) {
      if (i != 0) out.push_back(',');
      append_csv_field(out, fields[i]);
    }
    out.push_back('\n');
  }
  return out;
}

SecretText encode_json_export(const vault::VaultData& data) {
  return vault::write_vault_data_json(data, json::Layout::Indented);
}

}  // namespace kelvora::interchange
