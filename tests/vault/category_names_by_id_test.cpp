#include "vault/category_names_by_id.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvora::vault {
namespace {

Uuid id_with(std::size_t at, std::uint8_t value) {
  Uuid id;
  id.bytes[at] = value;
  return id;
}

// What a scan of the categories in vault order finds: the first with the id.
const Category* first_with(const std::vector<Category>& categories, const Uuid& id) {
  for (const Category& category : categories) {
    if (category.id == id) return &category;
  }
  return nullptr;
}

TEST(CategoryNamesByIdTest, TheFirstCategoryWithAnIdGivesTheNameAndAMissingIdNone) {
  std::vector<Category> categories;
  categories.push_back({id_with(0, 1), SecretText("Bankas")});
  categories.push_back({id_with(0, 2), SecretText("Darbas")});
  categories.push_back({id_with(0, 1), SecretText("Kitas")});   // a repeated id
  categories.push_back({id_with(0, 2), SecretText("Darbas")});  // repeated id and name
  categories.push_back({id_with(0, 3), SecretText("Darbas")});  // a repeated name
  categories.push_back({Uuid{}, SecretText("Nulinis")});        // the all-zero id
  categories.push_back({id_with(15, 4), SecretText("")});       // an empty name
  const CategoryNamesById names(categories);

  struct Case {
    Uuid id;
    const Category* expected;  // null: no category has the id
  };
  const Case cases[] = {
      {id_with(0, 1), &categories[0]},  {id_with(0, 2), &categories[1]},
      {id_with(0, 3), &categories[4]},  {Uuid{}, &categories[5]},
      {id_with(15, 4), &categories[6]}, {id_with(0, 4), nullptr},
      {id_with(15, 1), nullptr},        {id_with(8, 1), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "id " << c.id.to_string());
    const std::string_view name = names.name_of(c.id);
    if (c.expected == nullptr) {
      EXPECT_TRUE(name.empty());
    } else {
      EXPECT_EQ(name, c.expected->name.view());
      // Borrowed from that very category, not a copy and not a later one with the same text.
      if (!c.expected->name.empty()) {
        EXPECT_EQ(name.data(), c.expected->name.data());
      }
    }
  }
  EXPECT_TRUE(CategoryNamesById({}).name_of(id_with(0, 1)).empty());
}

TEST(CategoryNamesByIdTest, ThousandsOfLikeIdsGiveWhatAScanGives) {
  // Ids differing in one byte, at every place, and each id again later under another name: many
  // ids share their mixed halves' bits, so probes run over long stretches of the table.
  std::vector<Category> categories;
  std::vector<Uuid> asked;
  for (std::size_t at = 0; at < 16; ++at) {
    for (unsigned value = 1; value < 256; value += 2) {
      const Uuid id = id_with(at, static_cast<std::uint8_t>(value));
      categories.push_back({id, SecretText("Grupe " + std::to_string(categories.size()))});
      asked.push_back(id);
      asked.push_back(id_with(at, static_cast<std::uint8_t>(value + 1)));  // never present
    }
  }
  const std::size_t first_round = categories.size();
  for (std::size_t i = 0; i < first_round; i += 3) {
    categories.push_back({categories[i].id, SecretText("Vel " + std::to_string(i))});
  }
  const CategoryNamesById names(categories);
  for (const Uuid& id : asked) {
    const Category* expected = first_with(categories, id);
    const std::string_view name = names.name_of(id);
    if (expected == nullptr) {
      ASSERT_TRUE(name.empty()) << id.to_string();
    } else {
      ASSERT_EQ(name.data(), expected->name.data()) << id.to_string();
      ASSERT_EQ(name.size(), expected->name.size());
    }
  }
}

}  // namespace
}  // namespace kelvora::vault
