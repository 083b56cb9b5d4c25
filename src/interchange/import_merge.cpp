#include "interchange/import_merge.h"

#include <fmt/format.h>

#include <deque>
#include <string_view>
#include <unordered_map>

#include "core/unicode_text.h"
#include "vault/entry_editing.h"

namespace kelvora::interchange {

Result<void> merge_import(vault::VaultData& data, std::vector<ImportedEntry> items,
                          const Clock& clock, RandomSource& random) {
  if (data.entries.size() + items.size() > MAX_VAULT_ENTRIES) {
    return AppError::message(
        fmt::format("Seife gali būti ne daugiau kaip {} įrašų", MAX_VAULT_ENTRIES));
  }
  // Each name is lower-cased once: the map holds lower-cased name -> the first category in
  // vault order with it. The lowered texts are secret copies, wiped with the deque.
  std::deque<SecretText> lowered;
  std::unordered_map<std::string_view, std::size_t> by_name;
  auto remember = [&](std::size_t index) {
    lowered.push_back(to_lower_full(data.categories[index].name.view()));
    by_name.emplace(lowered.back().view(), index);
  };
  for (std::size_t i = 0; i < data.categories.size(); ++i) remember(i);

  data.entries.reserve(data.entries.size() + items.size());
  for (ImportedEntry& item : items) {
    Uuid category_id;
    if (!item.category.empty()) {
      const SecretText key = to_lower_full(item.category.view());
      if (auto found = by_name.find(key.view()); found != by_name.end()) {
        category_id = data.categories[found->second].id;
      } else {
        if (data.categories.size() >= MAX_VAULT_CATEGORIES) {
          return AppError::message(
              fmt::format("Seife gali būti ne daugiau kaip {} kategorijų", MAX_VAULT_CATEGORIES));
        }
        KELVORA_TRY_ASSIGN(
            SecretText name,
            vault::validate_category_name(data.categories, std::nullopt, item.category.view()));
        KELVORA_TRY_ASSIGN(category_id, new_uuid_v4(random));
        data.categories.push_back(vault::Category{category_id, std::move(name)});
        remember(data.categories.size() - 1);
      }
    } else {
      if (data.categories.empty()) return AppError::message("Seife nėra kategorijų");
      category_id = data.categories.front().id;
    }
    vault::Entry entry;
    KELVORA_TRY_ASSIGN(entry.id, new_uuid_v4(random));
    entry.title = std::move(item.title);
    entry.username = std::move(item.username);
    entry.password = std::move(item.password);
    entry.url = std::move(item.url);
    entry.notes = std::move(item.notes);
    entry.category_id = category_id;
    entry.totp_secret = std::move(item.totp_secret);
    entry.updated_at = clock.now();
    data.entries.push_back(std::move(entry));
  }
  return success();
}

}  // namespace kelvora::interchange
