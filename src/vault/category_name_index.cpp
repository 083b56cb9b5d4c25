#include "vault/category_name_index.h"

#include <algorithm>
#include <bit>
#include <functional>

#include "core/secure_memory.h"
#include "core/unicode_text.h"
#include "vault/entry_editing.h"

namespace kelvora::vault {

namespace {

constexpr std::uint64_t kPositionMask = 0xFFFF'FFFFULL;
constexpr std::uint64_t kHashMask = ~kPositionMask;
// A piece of lowered texts: a small block of the secret arena, so pieces are reused across
// indexes instead of being mapped afresh.
constexpr std::size_t kPieceBytes = 16 * 1024;

std::uint64_t hash_of(std::string_view lowered) {
  return std::hash<std::string_view>{}(lowered);
}

void zero_slots(std::vector<std::uint64_t>& slots) {
  secure_zero(slots.data(), slots.size() * sizeof(slots[0]));
}

}  // namespace

CategoryNameIndex::CategoryNameIndex(const std::vector<Category>& categories) {
  names_.reserve(categories.size());
  grow_slots(categories.size());  // never empty, so a probe always has a slot to end on
  for (std::size_t i = 0; i < categories.size(); ++i) add(i, categories[i].name.view());
}

CategoryNameIndex::~CategoryNameIndex() {
  zero_slots(slots_);
}

std::size_t CategoryNameIndex::slot_for(std::string_view lowered, std::uint64_t hash) const {
  // The table is a power of two in size and never more than half full, so a probe ends.
  const std::size_t mask = slots_.size() - 1;
  const std::uint64_t tag = hash & kHashMask;
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const std::uint64_t content = slots_[slot];
    if (content == 0) return slot;
    if ((content & kHashMask) == tag && names_[(content & kPositionMask) - 1].lowered == lowered) {
      return slot;
    }
  }
}

std::optional<std::size_t> CategoryNameIndex::find_lowered(std::string_view lowered) const {
  const std::uint64_t content = slots_[slot_for(lowered, hash_of(lowered))];
  if (content == 0) return std::nullopt;
  return names_[(content & kPositionMask) - 1].first;
}

std::optional<std::size_t> CategoryNameIndex::look_up(std::string_view name) {
  looked_up_.resize(0);  // zeroes the last one, keeps the room
  append_lower_full(name, looked_up_);
  looked_up_hash_ = hash_of(looked_up_.view());
  if ((names_.size() + 1) * 2 > slots_.size()) grow_slots(names_.size() + 1);
  looked_up_slot_ = slot_for(looked_up_.view(), looked_up_hash_);
  const std::uint64_t content = slots_[looked_up_slot_];
  if (content == 0) return std::nullopt;
  return names_[(content & kPositionMask) - 1].first;
}

void CategoryNameIndex::add_looked_up(std::size_t index) {
  names_.push_back(Name{keep(looked_up_.view()), index, 1});
  slots_[looked_up_slot_] = (looked_up_hash_ & kHashMask) | names_.size();
}

void CategoryNameIndex::add(std::size_t index, std::string_view name) {
  if (look_up(name)) {
    ++names_[(slots_[looked_up_slot_] & kPositionMask) - 1].count;
  } else {
    add_looked_up(index);
  }
}

void CategoryNameIndex::reserve(std::size_t names) {
  names_.reserve(names);
  if (names * 2 > slots_.size()) grow_slots(names);
}

std::string_view CategoryNameIndex::keep(std::string_view lowered) {
  if (pieces_.empty() || pieces_.back().capacity() - pieces_.back().size() < lowered.size()) {
    pieces_.emplace_back();
    pieces_.back().reserve(std::max(kPieceBytes, lowered.size()));
  }
  SecretText& piece = pieces_.back();
  const std::size_t start = piece.size();
  piece.append(lowered);  // within its capacity: the piece does not move
  return piece.view().substr(start);
}

void CategoryNameIndex::grow_slots(std::size_t names) {
  std::vector<std::uint64_t> slots(std::max<std::size_t>(16, std::bit_ceil(names * 2)), 0);
  const std::size_t mask = slots.size() - 1;
  for (std::size_t i = 0; i < names_.size(); ++i) {
    const std::uint64_t hash = hash_of(names_[i].lowered);
    std::size_t slot = hash & mask;
    while (slots[slot] != 0) slot = (slot + 1) & mask;
    slots[slot] = (hash & kHashMask) | (i + 1);
  }
  zero_slots(slots_);
  slots_.swap(slots);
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
  bool taken = false;
  const std::uint64_t content = slots_[slot_for(lowered, hash_of(lowered))];
  if (content != 0) {
    const Name& found = names_[(content & kPositionMask) - 1];
    if (!left_out || found.count == 1) {
      taken = !left_out || categories[found.first].id != *left_out;
    } else {
      // The name is repeated: look for one that is not left out (rare; each is lowered).
      for (std::size_t i = found.first; i < categories.size() && !taken; ++i) {
        taken =
            categories[i].id != *left_out && to_lower_full(categories[i].name.view()) == lowered;
      }
    }
  }
  if (taken) return AppError::message("Kategorija tokiu pavadinimu jau egzistuoja");
  return SecretText(trimmed);
}

}  // namespace kelvora::vault
