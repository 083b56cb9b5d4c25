#include "vault/category_name_index.h"

#include "core/unicode_text.h"
#include "vault/entry_editing.h"

namespace kelvora::vault {

CategoryNameIndex::CategoryNameIndex(const std::vector<Category>& categories) {
  positions_.reserve(categories.size());
  for (std::size_t i = 0; i < categories.size(); ++i) add(i, categories[i].name.view());
}

std::optional<std::size_t> CategoryNameIndex::find_lowered(std::string_view lowered) const {
  const auto found = positions_.find(lowered);
  if (found == positions_.end()) return std::nullopt;
  return found->second.front();
}

Result<SecretText> CategoryNameIndex::validate(std::string_view name,
                                               const std::vector<Category>& categories,
                                               const std::optional<Uuid>& left_out) const {
  SecretText trimmed = trimmed_copy(name);
  if (trimmed.empty()) return AppError::message("Kategorijos pavadinimas negali būti tuščias");
  if (trimmed.size() > MAX_CATEGORY_NAME_BYTES) {
    return field_too_long_error("kategorijos pavadinimas", MAX_CATEGORY_NAME_BYTES);
  }
  const SecretText lowered = to_lower_full(trimmed.view());
  const auto found = positions_.find(lowered.view());
  if (found != positions_.end()) {
    for (const std::size_t position : found->second) {
      if (!left_out || categories[position].id != *left_out)
        return AppError::message("Kategorija tokiu pavadinimu jau egzistuoja");
    }
  }
  return trimmed;
}

void CategoryNameIndex::add(std::size_t index, std::string_view name) {
  SecretText lowered = to_lower_full(name);
  const auto found = positions_.find(lowered.view());
  if (found != positions_.end()) {
    found->second.push_back(index);
    return;
  }
  lowered_.push_back(std::move(lowered));
  positions_.emplace(lowered_.back().view(), std::vector<std::size_t>{index});
}

}  // namespace kelvora::vault
