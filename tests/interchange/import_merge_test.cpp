#include "interchange/import_merge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/unicode_text.h"

namespace kelvora::interchange {
namespace {

ImportedEntry item(std::string_view category) {
  ImportedEntry entry;
  entry.title = SecretText(std::string_view("t"));
  entry.category = SecretText(category);
  return entry;
}

vault::Category category(std::uint8_t tag, std::string_view name) {
  Uuid id;
  id.bytes[0] = tag;
  return vault::Category{id, SecretText(name)};
}

// The merge as the plain rule states it: every imported category name is compared with every
// category (the ones created so far included) in vault order; the first equal one is taken.
// Returns, per item, the position of its category, and the names of all categories afterwards.
struct Expected {
  std::vector<std::size_t> positions;
  std::vector<std::string> names;
};
Expected merge_by_scanning(std::vector<std::string> names, const std::vector<std::string>& items) {
  Expected expected;
  for (const std::string& wanted : items) {
    std::size_t position = names.size();
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (category_names_equal(names[i], wanted)) {
        position = i;
        break;
      }
    }
    if (position == names.size()) names.push_back(wanted);
    expected.positions.push_back(position);
  }
  expected.names = std::move(names);
  return expected;
}

std::size_t position_of(const vault::VaultData& data, const Uuid& id) {
  for (std::size_t i = 0; i < data.categories.size(); ++i) {
    if (data.categories[i].id == id) return i;
  }
  return data.categories.size();
}

void expect_same_merge(const std::vector<std::string>& existing,
                       const std::vector<std::string>& categories) {
  vault::VaultData data;
  for (std::size_t i = 0; i < existing.size(); ++i) {
    data.categories.push_back(category(static_cast<std::uint8_t>(i + 1), existing[i]));
  }
  std::vector<ImportedEntry> items;
  for (const std::string& name : categories) items.push_back(item(name));
  OsRandomSource random;
  SystemClock clock;
  ASSERT_TRUE(merge_import(data, std::move(items), clock, random).ok());

  const Expected expected = merge_by_scanning(existing, categories);
  ASSERT_EQ(data.categories.size(), expected.names.size());
  for (std::size_t i = 0; i < expected.names.size(); ++i) {
    EXPECT_EQ(data.categories[i].name.view(), expected.names[i]) << i;
  }
  ASSERT_EQ(data.entries.size(), categories.size());
  for (std::size_t i = 0; i < categories.size(); ++i) {
    EXPECT_EQ(position_of(data, data.entries[i].category_id), expected.positions[i])
        << categories[i];
  }
}

TEST(ImportMergeTest, CategoriesDifferingOnlyInCaseMeetTheFirstInVaultOrder) {
  // Two existing categories with one lower-case form (a file written elsewhere may hold
  // both); U+212A KELVIN SIGN lowers to "k", U+0130 to "i" + U+0307, U+1E9E to U+00DF.
  expect_same_merge({"Bankas", "BANKAS", "\xE2\x84\xAAino", "Darbas"},
                    {"bankas", "BaNkAs", "kINO", "Kino", "darbas", "Šeima", "šEIMA", "ŠEIMA",
                     "\xC4\xB0staiga", "i\xCC\x87STAIGA", "\xE1\xBA\x9E", "\xC3\x9F", "ss"});
}

TEST(ImportMergeTest, ManyCreatedCategoriesMatchAsWhenEachIsScanned) {
  std::vector<std::string> categories;
  for (int i = 0; i < 3000; ++i) {
    std::string name = "Grupė " + std::to_string(i % 1000);
    if (i % 3 == 1) name = "GRUPĖ " + std::to_string(i % 1000);
    if (i % 3 == 2) name = "grupė " + std::to_string(i % 1000);
    categories.push_back(std::move(name));
  }
  expect_same_merge({"grupė 7", "Kita"}, categories);
}

TEST(ImportMergeTest, ACreatedCategoryIsNamedAsFirstMet) {
  vault::VaultData data;
  data.categories.push_back(category(1, "Bendra"));
  std::vector<ImportedEntry> items;
  items.push_back(item("Nauja"));
  items.push_back(item("NAUJA"));
  OsRandomSource random;
  SystemClock clock;
  ASSERT_TRUE(merge_import(data, std::move(items), clock, random).ok());
  ASSERT_EQ(data.categories.size(), 2U);
  EXPECT_EQ(data.categories[1].name.view(), "Nauja");
  EXPECT_EQ(data.entries[0].category_id, data.categories[1].id);
  EXPECT_EQ(data.entries[1].category_id, data.categories[1].id);
}

TEST(ImportMergeTest, RepeatedImportsGrowTheEntriesGeometrically) {
  // Each import reserving exactly its own count moved every entry at every import: quadratic for
  // a vault filled by many imports. The storage is now renewed a logarithmic number of times.
  vault::VaultData data;
  data.categories.push_back(category(1, "Bendra"));
  OsRandomSource random;
  SystemClock clock;
  std::size_t renewals = 0;
  for (int i = 0; i < 200; ++i) {
    const std::size_t capacity = data.entries.capacity();
    std::vector<ImportedEntry> items;
    items.push_back(item("Bendra"));
    ASSERT_TRUE(merge_import(data, std::move(items), clock, random).ok());
    if (data.entries.capacity() != capacity) ++renewals;
  }
  EXPECT_EQ(data.entries.size(), 200U);
  EXPECT_LE(renewals, 16U);
}

}  // namespace
}  // namespace kelvora::interchange
