#include "vault/category_name_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vault/entry_editing.h"

namespace kelvora::vault {
namespace {

Category category(std::uint8_t tag, std::string_view name) {
  Uuid id;
  id.bytes[0] = tag;
  return Category{id, SecretText(name)};
}

Uuid id_of(std::uint8_t tag) {
  Uuid id;
  id.bytes[0] = tag;
  return id;
}

TEST(CategoryNameIndexTest, ValidateComparesLowerCasedNamesExceptTheOneLeftOut) {
  std::vector<Category> categories;
  categories.push_back(category(1, "Bankas"));
  categories.push_back(category(2, "bankas"));  // the same name twice, as a file may hold it
  categories.push_back(category(3, "Darbas"));
  const CategoryNameIndex index(categories);

  struct Case {
    std::string_view name;
    std::optional<Uuid> left_out;
    std::string_view expected;  // the trimmed name, or the error text
  };
  const Case cases[] = {
      {"  Naujas \t", std::nullopt, "Naujas"},
      {"DARBAS", std::nullopt, "Kategorija tokiu pavadinimu jau egzistuoja"},
      {" darbas ", id_of(3), "darbas"},                                    // its own name
      {"BANKAS", id_of(1), "Kategorija tokiu pavadinimu jau egzistuoja"},  // the other one
      {"BANKAS", id_of(2), "Kategorija tokiu pavadinimu jau egzistuoja"},
      {"Darbas", id_of(1), "Kategorija tokiu pavadinimu jau egzistuoja"},
      {" \xC2\xA0 ", std::nullopt, "Kategorijos pavadinimas negali būti tuščias"},
  };
  for (const Case& c : cases) {
    auto result = index.validate(c.name, categories, c.left_out);
    const std::string got =
        result.ok() ? std::string(result.value().view()) : std::string(result.error().payload());
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

TEST(CategoryNameIndexTest, FindsTheFirstInVaultOrderAndLearnsAddedNames) {
  std::vector<Category> categories;
  categories.push_back(category(1, "A"));
  categories.push_back(category(2, "\xE2\x84\xAA"));  // KELVIN SIGN lowers to "k"
  categories.push_back(category(3, "K"));
  CategoryNameIndex index(categories);
  EXPECT_EQ(index.find_lowered("k"), 1U);
  EXPECT_EQ(index.find_lowered("a"), 0U);
  EXPECT_EQ(index.find_lowered("A"), std::nullopt);  // the argument is already lower-cased
  EXPECT_EQ(index.find_lowered("b"), std::nullopt);
  categories.push_back(category(4, "B"));
  index.add(3, "B");
  EXPECT_EQ(index.find_lowered("b"), 3U);
  EXPECT_FALSE(index.validate("b", categories, std::nullopt).ok());
}

TEST(CategoryNameIndexTest, TooLongNamesAreRefusedAfterTrimming) {
  const std::vector<Category> categories;
  const CategoryNameIndex index(categories);
  const std::string longest(MAX_CATEGORY_NAME_BYTES, 'x');
  EXPECT_TRUE(index.validate(" " + longest + " ", categories, std::nullopt).ok());
  EXPECT_FALSE(index.validate(longest + "x", categories, std::nullopt).ok());
}

}  // namespace
}  // namespace kelvora::vault
