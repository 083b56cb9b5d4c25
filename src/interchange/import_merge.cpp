#include "interchange/import_merge.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/buffered_random_source.h"
#include "core/unicode_text.h"
#include "vault/category_name_index.h"
#include "vault/entry_editing.h"

namespace kelvora::interchange {

Result<void> merge_import(vault::VaultData& data, std::vector<ImportedEntry> items,
                          const Clock& clock, RandomSource& source) {
  if (data.entries.size() + items.size() > MAX_VAULT_ENTRIES) {
    return AppError::message(
        fmt::format("Seife gali būti ne daugiau kaip {} įrašų", MAX_VAULT_ENTRIES));
  }
  // Each name is lower-cased once; created categories join the index as they are made.
  vault::CategoryNameIndex names(data.categories);
  // Every name the merge can end with: the vault's, and as many created as the cap allows.
  const std::size_t most_categories =
      std::max(data.categories.size(),
               std::min(data.categories.size() + items.size(), MAX_VAULT_CATEGORIES));
  names.reserve(most_categories);
  // The same room for the categories themselves: creating thousands moves none of them.
  data.categories.reserve(most_categories);
  // One identifier per entry and per created category: drawn in blocks, not one call each.
  BufferedRandomSource random(source);

  // Grown by at least half, never to the exact count: a vault filled by many imports would
  // otherwise move all its entries at every one of them.
  const std::size_t needed = data.entries.size() + items.size();
  if (needed > data.entries.capacity()) {
    data.entries.reserve(std::max(needed, data.entries.capacity() + data.entries.capacity() / 2));
  }
  for (ImportedEntry& item : items) {
    Uuid category_id;
    if (!item.category.empty()) {
      if (const auto found = names.look_up(item.category.view())) {
        category_id = data.categories[*found].id;
      } else {
        if (data.categories.size() >= MAX_VAULT_CATEGORIES) {
          return AppError::message(
              fmt::format("Seife gali būti ne daugiau kaip {} kategorijų", MAX_VAULT_CATEGORIES));
        }
        // The parsers trim every name, so the looked-up text is usually the new name's already,
        // and a name not found is a name not taken: the item's name becomes the category's.
        if (trim_white_space(item.category.view()).size() == item.category.size()) {
          KELVORA_TRY(vault::CategoryNameIndex::check_trimmed_name(item.category.view()));
          KELVORA_TRY_ASSIGN(category_id, new_uuid_v4(random));
          data.categories.push_back(vault::Category{category_id, std::move(item.category)});
          names.add_looked_up(data.categories.size() - 1);
        } else {
          KELVORA_TRY_ASSIGN(SecretText name,
                             names.validate(item.category.view(), data.categories, std::nullopt));
          KELVORA_TRY_ASSIGN(category_id, new_uuid_v4(random));
          data.categories.push_back(vault::Category{category_id, std::move(name)});
          names.add(data.categories.size() - 1, data.categories.back().name.view());
        }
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
