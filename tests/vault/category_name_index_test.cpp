#include "vault/category_name_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/unicode_text.h"
#include "freed_memory_probe.h"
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

TEST(CategoryNameIndexTest, LookUpLowersOnceAndRecordsOnlyWhenAsked) {
  std::vector<Category> categories;
  categories.push_back(category(1,
                                "\xC5\xA0"
                                "eima"));  // Šeima
  CategoryNameIndex index(categories);
  EXPECT_EQ(index.look_up("\xC5\xA0"
                          "EIMA"),
            0U);
  EXPECT_EQ(index.look_up("Darbas"), std::nullopt);
  EXPECT_EQ(index.look_up("DARBAS"), std::nullopt);  // a name looked up is not yet recorded
  categories.push_back(category(2, "DARBAS"));
  index.add_looked_up(1);
  EXPECT_EQ(index.look_up("darbas"), 1U);
  EXPECT_EQ(index.find_lowered("darbas"), 1U);
  EXPECT_EQ(index.find_lowered("\xC5\xA1"
                               "eima"),
            0U);
}

TEST(CategoryNameIndexTest, ThousandsOfNamesOfEverySizeStayFoundWhileTheIndexGrows) {
  // No room reserved: the table grows many times and the texts fill several pieces, one of
  // them a name longer than a piece; every name must still be found at its first position.
  std::vector<Category> categories;
  CategoryNameIndex index(categories);
  std::vector<std::string> lowered;
  for (int i = 0; i < 6000; ++i) {
    std::string name = (i % 2 == 0 ? "GRUP\xC4\x96 " : "Sąrašas ") + std::to_string(i);
    if (i == 2500) name = std::string(40'000, 'Z');
    categories.push_back(category(static_cast<std::uint8_t>(i), name));
    index.add(categories.size() - 1, name);
    lowered.emplace_back(to_lower_full(name).view());
  }
  categories.push_back(category(0, "grupė 10"));  // a repeat: the first keeps its place
  index.add(categories.size() - 1, "grupė 10");
  for (std::size_t i = 0; i < lowered.size(); ++i) {
    ASSERT_EQ(index.find_lowered(lowered[i]), i) << lowered[i];
  }
  EXPECT_EQ(index.look_up("GRUPĖ 5998"), 5998U);
  EXPECT_EQ(index.look_up(std::string(40'000, 'z')), 2500U);
  EXPECT_EQ(index.find_lowered("grupė 5999"), std::nullopt);
  EXPECT_EQ(index.find_lowered(std::string(39'999, 'z')), std::nullopt);
}

TEST(CategoryNameIndexTest, LoweredNamesLeaveNoCopyInFreedMemory) {
  constexpr std::string_view kLowered = "slapta-grupe-5c81d0";
  testing::FreedMemoryProbe probe(kLowered);
  {
    std::vector<Category> categories;
    categories.push_back(category(1, "SLAPTA-GRUPE-5C81D0"));
    CategoryNameIndex index(categories);
    // Looked up, then replaced by the next look-up; and recorded through a grown table.
    EXPECT_EQ(index.look_up("Slapta-Grupe-5c81d0 \xC4\x84"), std::nullopt);
    EXPECT_EQ(index.look_up("SLAPTA-GRUPE-5C81D0"), 0U);
    for (int i = 0; i < 200; ++i) index.add(1, "SLAPTA-GRUPE-5C81D0 " + std::to_string(i));
  }
  EXPECT_EQ(probe.hits(), 0U);
}

}  // namespace
}  // namespace kelvora::vault
