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
  return found->second.first;
}

Result<SecretText> CategoryNameIndex::validate(std::string_view name,
                                               const std::vector<Category>& categories,
                                               const std::optional<Uuid>& left_out) const {
  const std::string_view trimmed = trim_white_space(name);
  return validate_trimmed(trimmed, to_lower_full(trimmed).view(), categories, left_out);
}

Result<void> CategoryNameIndex::check_trimmed_name(std::string_view trimmed) {
  if (trimmed.empty()) return AppError::message("Kategorijos pavadinimas negali būti tuščias");
  if (trimmed.size() > MAX_CATEGORY_NAME_BYTES) {
    return field_too_long_error("kategorijos pavadinimas", MAX_CATEGORY_NAME_BYTES);
  }
  return success();
}

Result<SecretText> CategoryNameIndex::validate_trimmed(std::string_view trimmed,
                                                       std::string_view lowered,
                                                       const std::vector<Category>& categories,
                                                       const std::optional<Uuid>& left_out) const {
  KELVORA_TRY(check_trimmed_name(trimmed));
  const auto found = positions_.find(lowered);
  bool taken = false;
  if (found != positions_.end()) {
    const Positions& positions = found->second;
    if (!left_out || positions.count == 1) {
      taken = !left_out || categories[positions.first].id != *left_out;
    } else {
      // The name is repeated: look for one that is not left out (rare; each is lowered).
      for (std::size_t i = positions.first; i < categories.size() && !taken; ++i) {
        taken =
            categories[i].id != *left_out && to_lower_full(categories[i].name.view()) == lowered;
      }
    }
  }
  if (taken) return AppError::message("Kategorija tokiu pavadinimu jau egzistuoja");
  return SecretText(trimmed);
}

void CategoryNameIndex::add(std::size_t index, std::string_view name) {
  add_lowered(index, to_lower_full(name));
}

void CategoryNameIndex::add_lowered(std::size_t index, SecretText lowered) {
  // Kept first, so the map's key can view the kept text: one lookup, for new and known names.
  lowered_.push_back(std::move(lowered));
  const auto [found, added] = positions_.try_emplace(lowered_.back().view(), Positions{index, 1});
  if (!added) {
    ++found->second.count;
    lowered_.pop_back();
  }
}

void CategoryNameIndex::reserve(std::size_t names) {
  positions_.reserve(names);
}

}  // namespace kelvora::vault
