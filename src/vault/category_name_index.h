#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "core/secret_buffer.h"
#include "core/uuid.h"
#include "vault/vault_records.h"

namespace kelvora::vault {

// Category names by their default full lower-case form, each name lower-cased once: the one
// place where two category names are compared. Built over a vault's categories (positions in
// vault order) and kept in step by add() while categories are appended.
//
// The lowered texts are kept one after another in a few secret pieces of a fixed size (small
// blocks, which the secret arena reuses), and found through an open-addressing table of small
// slots: recording a name allocates nothing of its own, and a lookup touches one slot and one
// text. The texts are wiped with the index, and so are the slots (they hold hash bits).
class CategoryNameIndex {
 public:
  explicit CategoryNameIndex(const std::vector<Category>& categories);
  ~CategoryNameIndex();
  CategoryNameIndex(const CategoryNameIndex&) = delete;
  CategoryNameIndex& operator=(const CategoryNameIndex&) = delete;

  // The first category in vault order whose lower-cased name is `lowered`.
  std::optional<std::size_t> find_lowered(std::string_view lowered) const;

  // Lower-cases `name` into the index's own buffer and finds it there: the first category in
  // vault order with that name. The lowered text stays until the next look_up or add, so
  // add_looked_up can record it without lower-casing it again.
  std::optional<std::size_t> look_up(std::string_view name);

  // Records the name of the last look_up, which found nothing, as the category just appended
  // at `index`.
  void add_looked_up(std::size_t index);

  // The trimmed name, once it is not empty, within its size, and unlike the name of every
  // category of `categories` (the ones indexed) except those with the id `left_out`.
  Result<SecretText> validate(std::string_view name, const std::vector<Category>& categories,
                              const std::optional<Uuid>& left_out) const;

  // The same for a name that is already trimmed, given its lower-case form.
  Result<SecretText> validate_trimmed(std::string_view trimmed, std::string_view lowered,
                                      const std::vector<Category>& categories,
                                      const std::optional<Uuid>& left_out) const;

  // The refusals of a trimmed name that hold whatever names are taken: empty, or over its size.
  static Result<void> check_trimmed_name(std::string_view trimmed);

  // Room for `names` names in all, taken once: a merge that knows how many it may create gets
  // the same table whether it creates few or many, and never grows it.
  void reserve(std::size_t names);

  // Records the category just appended at `index` under `name`.
  void add(std::size_t index, std::string_view name);

 private:
  struct Name {
    std::string_view lowered;  // inside pieces_
    std::size_t first;         // the first category in vault order with the name
    std::size_t count;         // how many have it (a file written elsewhere may repeat a name)
  };
  // The slot where `lowered` is recorded, or the empty slot where it would go.
  std::size_t slot_for(std::string_view lowered, std::uint64_t hash) const;
  void grow_slots(std::size_t names);
  // A lasting copy of `lowered` at the end of the last piece, or in a new one.
  std::string_view keep(std::string_view lowered);

  std::vector<SecretText> pieces_;  // filled up to their capacity, never grown: texts stay put
  SecretText looked_up_;            // the last looked-up name, lowered; reused
  std::uint64_t looked_up_hash_ = 0;
  std::size_t looked_up_slot_ = 0;
  std::vector<Name> names_;
  // Empty (0), or one more than a position in names_ in the low half and the high half of the
  // name's hash code in the high one (a vault cannot hold 2^32 categories).
  std::vector<std::uint64_t> slots_;
};

}  // namespace kelvora::vault
