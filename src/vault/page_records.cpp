#include "vault/page_records.h"

#include <utility>

#include "core/json/convert.h"
#include "core/unicode_text.h"
#include "vault/vault_records_json.h"

namespace kelvora::vault {
namespace {

// In an object `id` may be left out; in an array every one of the eight values must be there,
// so a short array names its own length.
constexpr json::Field kObjectFields[] = {{"id", false}, {"title"}, {"username"},   {"password"},
                                         {"url"},       {"notes"}, {"categoryId"}, {"totpSecret"}};
constexpr json::RecordShape kObjectShape{"EntryInput", kObjectFields};
constexpr json::Field kArrayFields[] = {{"id"},  {"title"}, {"username"},   {"password"},
                                        {"url"}, {"notes"}, {"categoryId"}, {"totpSecret"}};
constexpr json::RecordShape kArrayShape{"EntryInput", kArrayFields};

Result<void> take_text_into(json::Value& value, SecretText& out) {
  KELVORA_TRY_ASSIGN(out, json::take_text(value));
  return success();
}

Result<void> convert_field(EntryInput& input, std::size_t field, json::Value& value) {
  switch (field) {
    case 0: {
      if (value.is_null()) {
        input.id.reset();
        return success();
      }
      KELVORA_TRY_ASSIGN(const Uuid id, json::convert_uuid_with(value, parse_uuid));
      input.id = id;
      return success();
    }
    case 1:
      return take_text_into(value, input.title);
    case 2:
      return take_text_into(value, input.username);
    case 3:
      return take_text_into(value, input.password);
    case 4:
      return take_text_into(value, input.url);
    case 5:
      return take_text_into(value, input.notes);
    case 6: {
      KELVORA_TRY_ASSIGN(input.category_id, json::convert_uuid_with(value, parse_uuid));
      return success();
    }
    default:
      return take_text_into(value, input.totp_secret);
  }
}

}  // namespace

Result<EntryInput> read_entry_input_object(json::Object& object) {
  EntryInput input;
  KELVORA_TRY(json::convert_object_record(
      object, kObjectShape,
      [&](std::size_t field, json::Value& value) { return convert_field(input, field, value); }));
  return input;
}

Result<EntryInput> read_entry_input_array(json::Array& array) {
  EntryInput input;
  KELVORA_TRY(json::convert_array_record(
      array, kArrayShape,
      [&](std::size_t field, json::Value& value) { return convert_field(input, field, value); }));
  return input;
}

Result<EntryInput> read_entry_input(json::Value& value) {
  if (value.is_object()) return read_entry_input_object(value.as_object());
  if (value.is_array()) return read_entry_input_array(value.as_array());
  return json::convert_invalid_type(value, json::record_expecting(kObjectShape));
}

EntrySummary to_entry_summary(const Entry& entry) {
  EntrySummary summary;
  summary.id = entry.id;
  summary.title = entry.title.clone();
  summary.username = entry.username.clone();
  summary.url = entry.url.clone();
  summary.category_id = entry.category_id;
  summary.updated_at = entry.updated_at;
  summary.has_password = !entry.password.empty();
  summary.has_totp = !trim_white_space(entry.totp_secret.view()).empty();
  return summary;
}

EntryDetail to_entry_detail(const Entry& entry) {
  EntryDetail detail;
  detail.id = entry.id;
  detail.title = entry.title.clone();
  detail.username = entry.username.clone();
  detail.password = entry.password.clone();
  detail.url = entry.url.clone();
  detail.notes = entry.notes.clone();
  detail.category_id = entry.category_id;
  detail.totp_secret = entry.totp_secret.clone();
  detail.updated_at = entry.updated_at;
  return detail;
}

VaultView build_vault_view(const VaultData& data, bool requires_keyfile) {
  VaultView view;
  view.categories.reserve(data.categories.size());
  for (const auto& category : data.categories) view.categories.push_back(category.clone());
  view.entries.reserve(data.entries.size());
  for (const auto& entry : data.entries) view.entries.push_back(to_entry_summary(entry));
  view.requires_keyfile = requires_keyfile;
  return view;
}

void write_entry_summary_json(json::Writer& writer, const EntrySummary& summary) {
  writer.begin_object();
  writer.key("id");
  writer.string(summary.id.to_string());
  writer.key("title");
  writer.string(summary.title);
  writer.key("username");
  writer.string(summary.username);
  writer.key("url");
  writer.string(summary.url);
  writer.key("categoryId");
  writer.string(summary.category_id.to_string());
  writer.key("updatedAt");
  writer.string(format_rfc3339(summary.updated_at));
  writer.key("hasPassword");
  writer.boolean(summary.has_password);
  writer.key("hasTotp");
  writer.boolean(summary.has_totp);
  writer.end_object();
}

void write_entry_detail_json(json::Writer& writer, const EntryDetail& detail) {
  writer.begin_object();
  writer.key("id");
  writer.string(detail.id.to_string());
  writer.key("title");
  writer.string(detail.title);
  writer.key("username");
  writer.string(detail.username);
  writer.key("password");
  writer.string(detail.password);
  writer.key("url");
  writer.string(detail.url);
  writer.key("notes");
  writer.string(detail.notes);
  writer.key("categoryId");
  writer.string(detail.category_id.to_string());
  writer.key("totpSecret");
  writer.string(detail.totp_secret);
  writer.key("updatedAt");
  writer.string(format_rfc3339(detail.updated_at));
  writer.end_object();
}

void write_vault_view_json(json::Writer& writer, const VaultView& view) {
  writer.begin_object();
  writer.key("categories");
  writer.begin_array();
  for (const auto& category : view.categories) write_category_json(writer, category);
  writer.end_array();
  writer.key("entries");
  writer.begin_array();
  for (const auto& summary : view.entries) write_entry_summary_json(writer, summary);
  writer.end_array();
  writer.key("requiresKeyfile");
  writer.boolean(view.requires_keyfile);
  writer.end_object();
}

SecretText serialize_vault_view(const VaultView& view) {
  std::size_t estimate = 64;
  for (const auto& category : view.categories) estimate += category.name.size() + 64;
  for (const auto& summary : view.entries) {
    estimate += summary.title.size() + summary.username.size() + summary.url.size() + 200;
  }
  json::Writer writer(json::Layout::Compact);
  writer.reserve(estimate + estimate / 8);
  write_vault_view_json(writer, view);
  return writer.take();
}

SecretText serialize_entry_detail(EntryDetail&& detail) {
  const EntryDetail owned = std::move(detail);  // released, wiped, when this returns
  json::Writer writer(json::Layout::Compact);
  writer.reserve(owned.title.size() + owned.username.size() + owned.password.size() +
                 owned.url.size() + owned.notes.size() + owned.totp_secret.size() + 320);
  write_entry_detail_json(writer, owned);
  return writer.take();
}

}  // namespace kelvora::vault
