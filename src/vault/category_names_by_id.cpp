#include "vault/category_names_by_id.h"

namespace kelvora::vault {

CategoryNamesById::CategoryNamesById(const std::vector<Category>& categories) {
  std::size_t size = 16;
  while (size < 2 * categories.size()) size *= 2;
  slots_.resize(size);
  mask_ = size - 1;
  for (const Category& category : categories) {
    Slot& slot = slots_[slot_of(category.id)];
    if (slot.name != nullptr) continue;  // a repeated id: the first one stays
    const std::string_view name = category.name.view();
    slot.id = category.id;
    slot.name = name.data() != nullptr ? name.data() : "";
    slot.size = name.size();
  }
}

}  // namespace kelvora::vault
