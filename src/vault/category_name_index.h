#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/result.h"
#include "core/secret_buffer.h"
#include "core/uuid.h"
#include "vault/vault_records.h"

namespace kelvora::vault {

// Category names by their default full lower-case form, each name lower-cased once: the one
// place where two category names are compared. Built over a vault's categories (positions in
// vault order) and kept in step by add() while categories are appended. The lowered texts are
// secret copies, wiped with the index.
class CategoryNameIndex {
 public:
  explicit CategoryNameIndex(const std::vector<Category>& categories);

  // The first category in vault order whose lower-cased name is `lowered`.
  std::optional<std::size_t> find_lowered(std::string_view lowered) const;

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

  // Room for `names` names in all, so a merge creating many categories does not rehash.
  void reserve(std::size_t names);

  // Records the category just appended at `index` under `name`; add_lowered takes the name's
  // lower-case form when the caller has it already.
  void add(std::size_t index, std::string_view name);
  void add_lowered(std::size_t index, SecretText lowered);

 private:
  struct Positions {
    std::size_t first;  // the first category in vault order with the name
    std::size_t count;  // how many have it (a file written elsewhere may repeat a name)
  };
  std::deque<SecretText> lowered_;
  std::unordered_map<std::string_view, Positions> positions_;
};

}  // namespace kelvora::vault
