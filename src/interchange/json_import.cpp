#include <fmt/format.h>

#include <string>
#include <unordered_map>

#include "core/json/tree.h"
#include "core/unicode_text.h"
#include "interchange/import_formats.h"

namespace kelvora::interchange {
namespace {

// The trimmed value of the first listed key whose value is a string; empty when none is.
SecretText read_json_text_field(const json::Value& object,
                                std::initializer_list<std::string_view> keys) {
  for (std::string_view key : keys) {
    const json::Value* value = object.find(key);
    if (value != nullptr && value->is_string()) return trimmed_copy(value->as_string().view());
  }
  return SecretText();
}

using CategoryMap = std::unordered_map<std::string, SecretText>;

Result<ImportedEntry> parse_json_import_entry(const json::Value& value, const CategoryMap& map) {
  if (!value.is_object()) return AppError::message("Kiekvienas JSON įrašas turi būti objektas");
  ImportedEntry entry;
  SecretText id = read_json_text_field(value, {"categoryId", "category_id"});
  if (!id.empty()) {
    const auto found = map.find(std::string(id.view()));
    entry.category = found != map.end() ? found->second.clone() : std::move(id);
  } else {
    entry.category = read_json_text_field(value, {"category", "group", "folder"});
  }
  entry.title = read_json_text_field(value, {"title", "name"});
  entry.username = read_json_text_field(value, {"username", "user", "login"});
  entry.password = read_json_text_field(value, {"password", "pass"});
  entry.url = read_json_text_field(value, {"url", "website", "uri"});
  entry.notes = read_json_text_field(value, {"notes", "note", "comment"});
  entry.totp_secret = read_json_text_field(value, {"totpSecret", "totp_secret", "otp"});
  return validate_import_entry(std::move(entry));
}

}  // namespace

Result<std::vector<ImportedEntry>> parse_json_import(std::string_view text) {
  if (text.size() > MAX_IMPORT_FILE_BYTES) {
    return AppError::message("JSON importas per didelis (maks. 25 MB)");
  }
  KELVORA_TRY_ASSIGN(json::Value root, json::parse_value(text));
  CategoryMap map;
  if (const json::Value* categories = root.find("categories");
      categories != nullptr && categories->is_array()) {
    if (categories->as_array().size() > MAX_IMPORT_CATEGORIES) {
      return AppError::message(
          fmt::format("Importe gali būti ne daugiau kaip {} kategorijų", MAX_IMPORT_CATEGORIES));
    }
    for (const json::Value& element : categories->as_array()) {
      const json::Value* id = element.find("id");
      const json::Value* name = element.find("name");
      if (id == nullptr || name == nullptr || !id->is_string() || !name->is_string()) continue;
      map.insert_or_assign(std::string(id->as_string().view()),
                           trimmed_copy(name->as_string().view()));
    }
  }
  const json::Array* list = nullptr;
  if (root.is_array()) {
    list = &root.as_array();
  } else if (const json::Value* entries = root.find("entries");
             entries != nullptr && entries->is_array()) {
    list = &entries->as_array();
  } else {
    return AppError::message("JSON turi būti įrašų masyvas arba objektas su entries masyvu");
  }
  if (list->size() > MAX_IMPORT_ENTRIES) return too_many_import_entries_error();
  std::vector<ImportedEntry> entries;
  entries.reserve(list->size());
  for (const json::Value& element : *list) {
    KELVORA_TRY_ASSIGN(ImportedEntry entry, parse_json_import_entry(element, map));
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace kelvora::interchange
