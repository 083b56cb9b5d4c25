#include "vault/entry_editing.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/unicode_text.h"
#include "vault/category_name_index.h"

namespace kelvora::vault {

AppError field_too_long_error(std::string_view label, std::size_t limit) {
  return AppError::message(fmt::format("Laukas „{}“ viršija leistiną {} baitų dydį", label, limit));
}

AppError entry_not_found_error() {
  return AppError::message("Įrašas nerastas");
}

Result<SecretText> validate_category_name(const std::vector<Category>& categories,
                                          const std::optional<Uuid>& left_out,
                                          std::string_view name) {
  return CategoryNameIndex(categories).validate(name, categories, left_out);
}

const Entry* find_entry(const VaultData& data, const Uuid& id) {
  for (const auto& entry : data.entries) {
    if (entry.id == id) return &entry;
  }
  return nullptr;
}

Result<void> apply_entry_input(VaultData& data, EntryInput input, const Clock& clock,
                               RandomSource& random) {
  SecretText title = trimmed_copy(input.title.view());
  if (title.empty()) return AppError::message("Įrašo pavadinimas negali būti tuščias");
  const std::pair<const SecretText*, std::pair<std::string_view, std::size_t>> limits[] = {
      {&title, {"pavadinimas", MAX_TITLE_BYTES}},
      {&input.username, {"vartotojo vardas", MAX_USERNAME_BYTES}},
      {&input.password, {"slaptažodis", MAX_PASSWORD_BYTES}},
      {&input.url, {"URL", MAX_URL_BYTES}},
      {&input.notes, {"pastabos", MAX_NOTES_BYTES}},
      {&input.totp_secret, {"TOTP raktas", MAX_TOTP_SECRET_BYTES}},
  };
  for (const auto& [text, limit] : limits) {
    if (text->size() > limit.second) return field_too_long_error(limit.first, limit.second);
  }
  const bool category_exists =
      std::any_of(data.categories.begin(), data.categories.end(),
                  [&](const Category& c) { return c.id == input.category_id; });
  if (!category_exists) return AppError::message("Pasirinkta kategorija neegzistuoja");

  const Timestamp now = clock.now();
  Entry* existing = nullptr;
  if (input.id) {
    auto it = std::find_if(data.entries.begin(), data.entries.end(),
                           [&](const Entry& e) { return e.id == *input.id; });
    if (it == data.entries.end()) return entry_not_found_error();
    existing = &*it;
  }

  Entry entry;
  if (existing != nullptr) {
    entry.id = existing->id;
    entry.extensions = std::move(existing->extensions);
    if (input.password == existing->password) {
      entry.password_changed_at = existing->password_changed_at;
    } else if (!input.password.empty()) {
      entry.password_changed_at = now;
    }
  } else {
    KELVORA_TRY_ASSIGN(entry.id, new_uuid_v4(random));
    if (!input.password.empty()) entry.password_changed_at = now;
  }
  entry.title = std::move(title);
  entry.username = std::move(input.username);
  entry.password = std::move(input.password);
  entry.url = std::move(input.url);
  entry.notes = std::move(input.notes);
  entry.category_id = input.category_id;
  entry.totp_secret = std::move(input.totp_secret);
  entry.updated_at = now;
  if (existing != nullptr) {
    *existing = std::move(entry);
  } else {
    data.entries.push_back(std::move(entry));
  }
  return success();
}

Result<void> apply_new_category(VaultData& data, std::string_view name, RandomSource& random) {
  KELVORA_TRY_ASSIGN(SecretText trimmed,
                     validate_category_name(data.categories, std::nullopt, name));
  KELVORA_TRY_ASSIGN(Uuid id, new_uuid_v4(random));
  data.categories.push_back(Category{id, std::move(trimmed)});
  return success();
}

Result<void> apply_category_rename(VaultData& data, const Uuid& id, std::string_view name) {
  auto it = std::find_if(data.categories.begin(), data.categories.end(),
                         [&](const Category& c) { return c.id == id; });
  if (it == data.categories.end()) return AppError::message("Kategorija nerasta");
  KELVORA_TRY_ASSIGN(SecretText trimmed, validate_category_name(data.categories, id, name));
  it->name = std::move(trimmed);
  return success();
}

}  // namespace kelvora::vault
