#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "core/uuid.h"
#include "vault/vault_records.h"

namespace kelvora::vault {

// Category id -> the name of the first category with that id in vault order, as a scan of the
// categories would find it (a vault file may repeat an id). Open addressing over a power-of-two
// table at most half full; each slot holds the id and where the name lies, so a look-up reads
// one slot and none of the categories. Ids are mixed, not trusted to be random (a file may hold
// any 16 bytes). The names are borrowed: the categories must stay as they are while it is used.
class CategoryNamesById {
 public:
  explicit CategoryNamesById(const std::vector<Category>& categories);

  // The name of the first category with `id`; empty when no category has it.
  std::string_view name_of(const Uuid& id) const {
    const Slot& slot = slots_[slot_of(id)];
    return slot.name != nullptr ? std::string_view(slot.name, slot.size) : std::string_view();
  }

 private:
  struct Slot {
    Uuid id;
    const char* name = nullptr;  // null: an empty slot (an empty name points at "")
    std::size_t size = 0;
  };

  static std::uint64_t half_of(const Uuid& id, std::size_t at) {
    std::uint64_t half;
    std::memcpy(&half, id.bytes.data() + at, sizeof half);
    return half;
  }

  // The slot holding `id`, or the empty slot where it would go. The table is never more than
  // half full, so a probe ends.
  std::size_t slot_of(const Uuid& id) const {
    const std::uint64_t high = half_of(id, 0);
    const std::uint64_t low = half_of(id, 8);
    const std::uint64_t mixed = (high ^ (low * 0x9e3779b97f4a7c15ULL)) * 0xff51afd7ed558ccdULL;
    std::size_t at = static_cast<std::size_t>(mixed >> 32) & mask_;
    while (slots_[at].name != nullptr &&
           (half_of(slots_[at].id, 0) != high || half_of(slots_[at].id, 8) != low)) {
      at = (at + 1) & mask_;
    }
    return at;
  }

  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
};

}  // namespace kelvora::vault
