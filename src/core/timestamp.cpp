#include "core/timestamp.h"

#include <fmt/format.h>

namespace kelvora {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

// Writes the last `count` decimal digits of `value`, zero-padded, and returns the end.
char* put_digits(char* out, std::uint32_t value, int count) {
  for (int i = count - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return out + count;
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm), in int64 so
// that no platform time type or locale takes part.
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day) {
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto year_of_era = static_cast<unsigned>(year - era * 400);
  const unsigned day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + static_cast<std::int64_t>(day_of_era) - 719468;
}

struct CivilDate {
  std::int64_t year;
  unsigned month;
  unsigned day;
};

CivilDate civil_from_days(std::int64_t days) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto day_of_era = static_cast<unsigned>(days - era * 146097);
  const unsigned year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const unsigned day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const unsigned mp = (5 * day_of_year + 2) / 153;
  const unsigned day = day_of_year - (153 * mp + 2) / 5 + 1;
  const unsigned month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year =
      static_cast<std::int64_t>(year_of_era) + era * 400 + (month <= 2 ? 1 : 0);
  return {year, month, day};
}

bool is_leap_year(std::int64_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

unsigned days_in_month(std::int64_t year, unsigned month) {
  static constexpr unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap_year(year) ? 29 : kDays[month - 1];
}

// The first and last instants whose UTC year can be written with four digits.
const std::int64_t kMinSeconds = days_from_civil(0, 1, 1) * kSecondsPerDay;
const std::int64_t kMaxSeconds = days_from_civil(10000, 1, 1) * kSecondsPerDay - 1;

enum class Fault { None, OutOfRange, Invalid, TooShort, TooLong };

AppError fault_error(Fault fault) {
  switch (fault) {
    case Fault::OutOfRange:
      return AppError::message("input is out of range");
    case Fault::Invalid:
      return AppError::message("input contains invalid characters");
    case Fault::TooShort:
      return AppError::message("premature end of input");
    case Fault::TooLong:
    case Fault::None:
      break;
  }
  return AppError::message("trailing input");
}

// A forward reader over the text that remembers the first fault.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  bool at_end() const { return pos_ == text_.size(); }
  char peek() const { return text_[pos_]; }
  std::size_t remaining() const { return text_.size() - pos_; }
  void advance() { ++pos_; }

  // Exactly `count` decimal digits.
  Fault digits(std::size_t count, unsigned& value) {
    value = 0;
    for (std::size_t i = 0; i < count; ++i) {
      if (at_end()) return Fault::TooShort;
      const char c = peek();
      if (c < '0' || c > '9') return Fault::Invalid;
      value = value * 10 + static_cast<unsigned>(c - '0');
      advance();
    }
    return Fault::None;
  }

  // One of two accepted characters (the same letter in both cases, or a single character).
  Fault expect(char a, char b) {
    if (at_end()) return Fault::TooShort;
    if (peek() != a && peek() != b) return Fault::Invalid;
    advance();
    return Fault::None;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

#define KELVORA_SCAN(expr)                                    \
  do {                                                        \
    const Fault kelvora_fault_ = (expr);                      \
    if (kelvora_fault_ != Fault::None) return kelvora_fault_; \
  } while (false)

Fault parse_fields(std::string_view text, Timestamp& out) {
  Scanner in(text);
  unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  KELVORA_SCAN(in.digits(4, year));
  KELVORA_SCAN(in.expect('-', '-'));
  KELVORA_SCAN(in.digits(2, month));
  if (month < 1 || month > 12) return Fault::OutOfRange;
  KELVORA_SCAN(in.expect('-', '-'));
  KELVORA_SCAN(in.digits(2, day));
  if (day < 1 || day > 31) return Fault::OutOfRange;
  KELVORA_SCAN(in.expect('T', 't'));
  KELVORA_SCAN(in.digits(2, hour));
  if (hour > 23) return Fault::OutOfRange;
  KELVORA_SCAN(in.expect(':', ':'));
  KELVORA_SCAN(in.digits(2, minute));
  if (minute > 59) return Fault::OutOfRange;
  KELVORA_SCAN(in.expect(':', ':'));
  KELVORA_SCAN(in.digits(2, second));
  if (second > 59) return Fault::OutOfRange;

  std::uint32_t nanos = 0;
  if (!in.at_end() && in.peek() == '.') {
    in.advance();
    std::size_t count = 0;
    while (!in.at_end() && in.peek() >= '0' && in.peek() <= '9') {
      // Digits beyond the ninth are read and dropped.
      if (count < 9) nanos = nanos * 10 + static_cast<std::uint32_t>(in.peek() - '0');
      ++count;
      in.advance();
    }
    if (count == 0) return in.at_end() ? Fault::TooShort : Fault::Invalid;
    for (std::size_t i = count; i < 9; ++i) nanos *= 10;
  }

  std::int64_t offset_seconds = 0;
  if (in.at_end()) return Fault::TooShort;
  const char zone = in.peek();
  if (zone == 'Z' || zone == 'z') {
    in.advance();
  } else if (zone == '+' || zone == '-') {
    in.advance();
    unsigned offset_hours = 0, offset_minutes = 0;
    KELVORA_SCAN(in.digits(2, offset_hours));
    KELVORA_SCAN(in.expect(':', ':'));
    KELVORA_SCAN(in.digits(2, offset_minutes));
    if (offset_hours > 23 || offset_minutes > 59) return Fault::OutOfRange;
    offset_seconds = static_cast<std::int64_t>(offset_hours) * 3600 + offset_minutes * 60;
    if (zone == '-') offset_seconds = -offset_seconds;
  } else {
    return Fault::Invalid;
  }
  if (!in.at_end()) return Fault::TooLong;

  if (day > days_in_month(year, month)) return Fault::OutOfRange;
  const std::int64_t local = days_from_civil(year, month, day) * kSecondsPerDay +
                             static_cast<std::int64_t>(hour) * 3600 + minute * 60 + second;
  const std::int64_t utc = local - offset_seconds;
  if (utc < kMinSeconds || utc > kMaxSeconds) return Fault::OutOfRange;
  out = Timestamp{utc, nanos};
  return Fault::None;
}

#undef KELVORA_SCAN

}  // namespace

Result<Timestamp> parse_rfc3339(std::string_view text) {
  Timestamp time;
  const Fault fault = parse_fields(text, time);
  if (fault != Fault::None) return fault_error(fault);
  return time;
}

Rfc3339Text rfc3339_text(Timestamp time) {
  std::int64_t seconds = time.seconds + time.nanos / 1'000'000'000;
  const std::uint32_t nanos = time.nanos % 1'000'000'000;
  std::int64_t days = seconds / kSecondsPerDay;
  std::int64_t second_of_day = seconds % kSecondsPerDay;
  if (second_of_day < 0) {
    second_of_day += kSecondsPerDay;
    --days;
  }
  const CivilDate date = civil_from_days(days);
  Rfc3339Text text;
  char* out = text.chars.data();
  if (date.year >= 0 && date.year <= 9999) {
    out = put_digits(out, static_cast<std::uint32_t>(date.year), 4);
  } else {
    // At least four characters, a minus sign included ("-001"); at most 20.
    out = fmt::format_to_n(out, 20, "{:04}", date.year).out;
  }
  *out++ = '-';
  out = put_digits(out, date.month, 2);
  *out++ = '-';
  out = put_digits(out, date.day, 2);
  *out++ = 'T';
  const auto second = static_cast<std::uint32_t>(second_of_day);
  out = put_digits(out, second / 3600, 2);
  *out++ = ':';
  out = put_digits(out, second / 60 % 60, 2);
  *out++ = ':';
  out = put_digits(out, second % 60, 2);
  if (nanos != 0) {
    *out++ = '.';
    if (nanos % 1'000'000 == 0) {
      out = put_digits(out, nanos / 1'000'000, 3);
    } else if (nanos % 1'000 == 0) {
      out = put_digits(out, nanos / 1'000, 6);
    } else {
      out = put_digits(out, nanos, 9);
    }
  }
  *out++ = 'Z';
  text.size = static_cast<std::size_t>(out - text.chars.data());
  return text;
}

std::string format_rfc3339(Timestamp time) {
  return std::string(rfc3339_text(time).view());
}

}  // namespace kelvora
