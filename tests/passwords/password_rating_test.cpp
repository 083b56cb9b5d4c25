#include "passwords/password_rating.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace kelvora::passwords {
namespace {

std::vector<std::string_view> reason_texts(const ReasonList& reasons) {
  std::vector<std::string_view> texts;
  for (const WeaknessReason r : reasons) texts.push_back(weakness_reason_text(r));
  return texts;
}

TEST(PasswordRatingTest, ExamplesTable) {
  using V = std::vector<std::string_view>;
  struct Case {
    std::string_view password;
    std::string_view title;
    std::string_view username;
    std::string_view strength;
    V reasons;
  };
  const Case cases[] = {
      {"password", "Mail", "me", "veryWeak", V{"short", "lowDiversity", "obviousSequence"}},
      {"PassWord", "Mail", "me", "veryWeak", V{"short", "obviousSequence"}},
      {"pass word", "Mail", "me", "weak", V{"short"}},
      {"qwzxcvbnmtyhjk", "Mail", "me", "weak", V{"lowDiversity"}},
      {"qwzxcvbnmtyhj4", "Mail", "me", "weak", V{}},
      {"Qwzxcvbnmtyh4!", "Mail", "me", "reasonable", V{}},
      {"Qwzxcvbnmtyhjkvu4!", "Mail", "me", "strong", V{}},
      {"Qwzxcvbnmtyhjkvu4", "Mail", "me", "reasonable", V{}},
      {"abababab", "Mail", "me", "veryWeak", V{"short", "lowDiversity", "repeatedSubstring"}},
      {"aaaa", "Mail", "me", "veryWeak",
       V{"veryShort", "lowDiversity", "repeatedCharacters", "repeatedSubstring"}},
      {"aa", "Mail", "me", "veryWeak", V{"veryShort", "lowDiversity", "repeatedSubstring"}},
      // A one-letter P lies inside every field of three or more letters.
      {"a", "Mail", "me", "veryWeak", V{"veryShort", "lowDiversity", "relatedToEntry"}},
      {"73920481736204817362", "Mail", "me", "veryWeak", V{"lowDiversity", "numericOnly"}},
      {"Zx!BANKACCOUNT9q", "Bank account", "me", "veryWeak", V{"relatedToEntry"}},
      {"Zx!9qWvT7#rLmYp", "Mail", "Ann.Example", "reasonable", V{}},
      {"Zx!9qWvT7#annexa", "Mail", "Ann.Ex-a", "veryWeak", V{"relatedToEntry"}},
      {"!#$%^&*()_+=-~<>", "bank", "me", "veryWeak", V{"lowDiversity", "relatedToEntry"}},
      {"!#$%^&*()_+=-~<>", "ba", "m.e", "weak", V{"lowDiversity"}},
      {"Xy7!Xy7!Xy7!Xy7!", "Mail", "me", "weak", V{"repeatedSubstring"}},
      {"Xy7!Xy7!Xy7!Xy7", "Mail", "me", "reasonable", V{}},
      {"Ab1!0123456789xyZ", "Mail", "me", "veryWeak", V{"obviousSequence"}},
      {"Zz9-SLAPTAZODIS-zz", "Mail", "me", "veryWeak", V{"obviousSequence"}},
      // Non-ASCII bytes count as bytes of the class "other".
      {"ąčęėįšųūžąčęėį", "ab", "", "weak", V{"lowDiversity"}},
      // 16 bytes, so not short: two reasons give weak.
      {"ąčąčąčąč", "ab", "", "weak", V{"lowDiversity", "repeatedSubstring"}},
  };
  const auto expect = [](const Case& c, const PasswordRating& rating, std::string_view how) {
    EXPECT_EQ(password_strength_text(rating.strength), c.strength) << c.password << how;
    EXPECT_EQ(reason_texts(rating.reasons), c.reasons) << c.password << how;
  };
  for (const Case& c : cases) expect(c, rate_password(c.password, c.title, c.username), "");
  // One rater through all of them, then back: its kept buffers go from short texts to long and
  // long to short, and each rating is still that of the texts alone.
  PasswordRater rater;
  for (const Case& c : cases) expect(c, rater.rate(c.password, c.title, c.username), " (rater)");
  for (auto c = std::rbegin(cases); c != std::rend(cases); ++c) {
    expect(*c, rater.rate(c->password, c->title, c->username), " (rater, back)");
  }
}

TEST(PasswordRatingTest, EntryMatchNormalisation) {
  EXPECT_EQ(normalize_for_entry_match("Bank Account!").view(), "bankaccount");
  EXPECT_EQ(normalize_for_entry_match("Žmonės-42 ÄB").view(), "mons42b");
  EXPECT_EQ(normalize_for_entry_match("---").view(), "");
  // The title normalises to two characters: never related, whatever the password.
  EXPECT_FALSE(rate_password("Zx!9qWvT7#rLmYpAb", "A-b", "")
                   .reasons.contains(WeaknessReason::RelatedToEntry));
  // The title is tried first; the username is not needed once it matched.
  EXPECT_TRUE(rate_password("Zx!9qW-mail-T7#rLm", "MAIL", "ab")
                  .reasons.contains(WeaknessReason::RelatedToEntry));
  // The field inside the password, or the password inside the field.
  EXPECT_TRUE(rate_password("Qq!7", "x", "aqq7b").reasons.contains(WeaknessReason::RelatedToEntry));
}

}  // namespace
}  // namespace kelvora::passwords
