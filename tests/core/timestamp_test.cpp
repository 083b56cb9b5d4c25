#include "core/timestamp.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvora {
namespace {

// 2025-03-01T09:30:00Z
constexpr std::int64_t kMarchFirst = 1740821400;

TEST(TimestampTest, WritesTheFewestFractionDigitsThatHoldIt) {
  const std::pair<Timestamp, std::string_view> cases[] = {
      {{kMarchFirst, 0}, "2025-03-01T09:30:00Z"},
      {{kMarchFirst, 250'000'000}, "2025-03-01T09:30:00.250Z"},
      {{kMarchFirst, 123'456'700}, "2025-03-01T09:30:00.123456700Z"},
      {{kMarchFirst, 123'456'000}, "2025-03-01T09:30:00.123456Z"},
      {{kMarchFirst, 1}, "2025-03-01T09:30:00.000000001Z"},
      {{kMarchFirst, 1'000}, "2025-03-01T09:30:00.000001Z"},
      {{0, 0}, "1970-01-01T00:00:00Z"},
      {{-1, 0}, "1969-12-31T23:59:59Z"},
      {{-62167219200, 0}, "0000-01-01T00:00:00Z"},
      {{253402300799, 999'999'999}, "9999-12-31T23:59:59.999999999Z"},
      {{951782400, 0}, "2000-02-29T00:00:00Z"},
  };
  for (const auto& [time, text] : cases) {
    EXPECT_EQ(format_rfc3339(time), text);
    auto back = parse_rfc3339(text);
    ASSERT_TRUE(back.ok()) << text;
    EXPECT_EQ(*back, time) << text;
  }
}

// Outside the readable years the year is written with as many digits (and the sign) as it has;
// nanoseconds past a whole second carry into the seconds.
TEST(TimestampTest, WritesYearsBeyondTheReadableSpanAndCarriesWholeSeconds) {
  const std::pair<Timestamp, std::string_view> cases[] = {
      {{-62167219201, 0}, "-001-12-31T23:59:59Z"},
      {{253402300800, 0}, "10000-01-01T00:00:00Z"},
      {{-65329459200, 7}, "-101-10-17T00:00:00.000000007Z"},
      {{4'000'000'000'000'000'000, 120'000'000}, "126754955997-03-31T07:06:40.120Z"},
      {{-4'000'000'000'000'000'000, 0}, "-126754952058-10-03T16:53:20Z"},
      {{0, 1'500'000'000}, "1970-01-01T00:00:01.500Z"},
      {{0, 4'294'967'295}, "1970-01-01T00:00:04.294967295Z"},
  };
  for (const auto& [time, text] : cases) {
    EXPECT_EQ(format_rfc3339(time), text);
    EXPECT_EQ(rfc3339_text(time).view(), text);
  }
}

TEST(TimestampTest, ReadsAnyOffsetAsTheSameInstantInUtc) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"2025-03-01T11:30:00+02:00", "2025-03-01T09:30:00Z"},
      {"2025-03-01T04:00:00-05:30", "2025-03-01T09:30:00Z"},
      {"2025-03-01t09:30:00z", "2025-03-01T09:30:00Z"},
      {"2025-03-01T09:30:00+00:00", "2025-03-01T09:30:00Z"},
      {"2025-03-01T09:30:00-00:00", "2025-03-01T09:30:00Z"},
      // Offsets that cross a day, a month, a year and a leap day.
      {"2025-03-01T01:00:00+02:00", "2025-02-28T23:00:00Z"},
      {"2024-03-01T01:00:00+02:00", "2024-02-29T23:00:00Z"},
      {"2024-12-31T23:30:00-01:00", "2025-01-01T00:30:00Z"},
      {"2024-02-28T23:59:59-23:59", "2024-02-29T23:58:59Z"},
      {"2025-03-01T09:30:00.5+01:00", "2025-03-01T08:30:00.500Z"},
      // Fractions: zero is not written, digits past the ninth are dropped, not rounded.
      {"2025-03-01T09:30:00.000Z", "2025-03-01T09:30:00Z"},
      {"2025-03-01T09:30:00.1234567899Z", "2025-03-01T09:30:00.123456789Z"},
      {"2025-03-01T09:30:00.999999999999Z", "2025-03-01T09:30:00.999999999Z"},
      {"2025-03-01T09:30:00.12Z", "2025-03-01T09:30:00.120Z"},
      // The edges of the writable years.
      {"0000-01-01T00:00:00Z", "0000-01-01T00:00:00Z"},
      {"0000-01-01T01:00:00+01:00", "0000-01-01T00:00:00Z"},
      {"9999-12-31T23:59:59Z", "9999-12-31T23:59:59Z"},
      {"9999-12-31T22:59:59-01:00", "9999-12-31T23:59:59Z"},
      {"0000-02-29T00:00:00Z", "0000-02-29T00:00:00Z"},
  };
  for (const auto& [text, utc] : cases) {
    auto time = parse_rfc3339(text);
    ASSERT_TRUE(time.ok()) << text << ": " << time.error().payload();
    EXPECT_EQ(format_rfc3339(*time), utc) << text;
  }
}

TEST(TimestampTest, RefusalsNameTheirReason) {
  constexpr std::string_view kRange = "input is out of range";
  constexpr std::string_view kInvalid = "input contains invalid characters";
  constexpr std::string_view kShort = "premature end of input";
  constexpr std::string_view kTrailing = "trailing input";
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", kShort},
      {"2025", kShort},
      {"2025-03-01", kShort},
      {"2025-03-01T09:30", kShort},
      {"2025-03-01T09:30:00", kShort},
      {"2025-03-01T09:30:00.", kShort},
      {"2025-03-01T09:30:00+02", kShort},
      {"2025-03-01T09:30:00+02:0", kShort},
      {"2025-03-01 09:30:00Z", kInvalid},
      {"2025/03/01T09:30:00Z", kInvalid},
      {"25-03-01T09:30:00Z", kInvalid},
      {"2025-3-01T09:30:00Z", kInvalid},
      {"2025-03-01T09:30:00.Z", kInvalid},
      {"2025-03-01T09:30:00+0200", kInvalid},
      {"2025-03-01T09:30:00UTC", kInvalid},
      {"2025-03-01T09:30:00 Z", kInvalid},
      {"+2025-03-01T09:30:00Z", kInvalid},
      {"2025-03-01T09:30:00Zx", kTrailing},
      {"2025-03-01T09:30:00Z ", kTrailing},
      {"2025-03-01T09:30:00+02:00:00", kTrailing},
      {"2025-13-01T09:30:00Z", kRange},
      {"2025-00-01T09:30:00Z", kRange},
      {"2025-03-00T09:30:00Z", kRange},
      {"2025-03-32T09:30:00Z", kRange},
      {"2025-02-29T09:30:00Z", kRange},
      {"1900-02-29T09:30:00Z", kRange},
      {"2025-04-31T09:30:00Z", kRange},
      {"2025-03-01T24:00:00Z", kRange},
      {"2025-03-01T09:60:00Z", kRange},
      {"2025-03-01T09:30:60Z", kRange},
      {"2025-03-01T09:30:00+24:00", kRange},
      {"2025-03-01T09:30:00+02:60", kRange},
      {"0000-01-01T00:00:00+00:01", kRange},
      {"9999-12-31T23:59:59-00:01", kRange},
      {"9999-12-31T23:30:00.5-01:00", kRange},
  };
  for (const auto& [text, reason] : cases) {
    auto time = parse_rfc3339(text);
    ASSERT_FALSE(time.ok()) << text;
    EXPECT_EQ(time.error().kind(), AppError::Kind::Message);
    EXPECT_EQ(time.error().payload(), reason) << text;
  }
}

TEST(TimestampTest, LeapYearsFollowTheGregorianRules) {
  EXPECT_TRUE(parse_rfc3339("2000-02-29T00:00:00Z").ok());
  EXPECT_TRUE(parse_rfc3339("2024-02-29T00:00:00Z").ok());
  EXPECT_TRUE(parse_rfc3339("1600-02-29T00:00:00Z").ok());
  EXPECT_FALSE(parse_rfc3339("2100-02-29T00:00:00Z").ok());
  EXPECT_FALSE(parse_rfc3339("2023-02-29T00:00:00Z").ok());
  // Days across the whole readable span survive a round trip, so the day arithmetic has no gaps.
  for (std::int64_t day = -719528; day < 2932896; day += 997) {
    const Timestamp time{day * 86400 + 45296, 0};
    auto back = parse_rfc3339(format_rfc3339(time));
    ASSERT_TRUE(back.ok()) << format_rfc3339(time);
    EXPECT_EQ(*back, time);
  }
}

}  // namespace
}  // namespace kelvora
