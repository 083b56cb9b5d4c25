#include "core/unicode_text.h"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/uchar.h>

#include <algorithm>

namespace kelvora {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool is_continuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// Appends ICU's output straight into a secret buffer, so no other copy of the text is made.
class SecretTextSink final : public icu::ByteSink {
 public:
  explicit SecretTextSink(SecretText& out) : out_(out) {}
  void Append(const char* bytes, int32_t n) override {
    if (n > 0) out_.append(bytes, static_cast<std::size_t>(n));
  }

 private:
  SecretText& out_;
};

}  // namespace

char32_t decode_utf8_at(std::string_view text, std::size_t& pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  std::size_t length = 1;
  char32_t c = kReplacement;
  if (lead < 0x80) {
    c = lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    c = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    c = lead & 0x07;
  } else {
    ++pos;
    return kReplacement;
  }
  if (pos + length > text.size()) {
    ++pos;
    return kReplacement;
  }
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[pos + i]);
    if (!is_continuation(byte)) {
      ++pos;
      return kReplacement;
    }
    c = (c << 6) | (byte & 0x3F);
  }
  pos += length;
  return c;
}

std::size_t utf8_sequence_length(std::string_view text, std::size_t i) {
  const std::size_t left = text.size() - i;
  const auto b0 = static_cast<unsigned char>(text[i]);
  const auto cont = [&](std::size_t k, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
    if (k >= left) return false;
    const auto b = static_cast<unsigned char>(text[i + k]);
    return b >= lo && b <= hi;
  };
  if (b0 < 0x80) return 1;
  if (b0 >= 0xC2 && b0 <= 0xDF) return cont(1) ? 2 : 0;
  if (b0 == 0xE0) return cont(1, 0xA0, 0xBF) && cont(2) ? 3 : 0;  // no overlong forms
  if ((b0 >= 0xE1 && b0 <= 0xEC) || b0 == 0xEE || b0 == 0xEF) return cont(1) && cont(2) ? 3 : 0;
  if (b0 == 0xED) return cont(1, 0x80, 0x9F) && cont(2) ? 3 : 0;  // no surrogates
  if (b0 == 0xF0) return cont(1, 0x90, 0xBF) && cont(2) && cont(3) ? 4 : 0;
  if (b0 >= 0xF1 && b0 <= 0xF3) return cont(1) && cont(2) && cont(3) ? 4 : 0;
  if (b0 == 0xF4) return cont(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 0;  // to U+10FFFF
  return 0;
}

bool is_valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = utf8_sequence_length(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string display_path(const std::string& path) {
  std::string out;
  out.reserve(path.size());
  for (std::size_t i = 0; i < path.size();) {
    const std::size_t length = utf8_sequence_length(path, i);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(path, i, length);
      i += length;
    }
  }
  return out;
}

std::size_t count_characters(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) {
    if (!is_continuation(static_cast<unsigned char>(c))) ++count;
  }
  return count;
}

bool is_white_space(char32_t c) {
  // ASCII holds six White_Space characters, tab to carriage return and space: answered here
  // without ICU's property lookup, which every trimmed name would otherwise pay twice.
  if (c < 0x80) return (c >= 0x09 && c <= 0x0D) || c == 0x20;
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE) != 0;
}

std::string_view trim_white_space(std::string_view text) {
  // Most texts begin and end with an ASCII character that is not white space (an ASCII byte is
  // always a whole character in UTF-8): nothing to trim, nothing to decode.
  const auto kept = [](char c) {
    return static_cast<unsigned char>(c) < 0x80 && !is_white_space(static_cast<unsigned char>(c));
  };
  if (!text.empty() && kept(text.front()) && kept(text.back())) return text;
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t next = begin;
    if (!is_white_space(decode_utf8_at(text, next))) break;
    begin = next;
  }
  std::size_t end = text.size();
  while (end > begin) {
    std::size_t start = end - 1;
    while (start > begin && is_continuation(static_cast<unsigned char>(text[start]))) --start;
    std::size_t next = start;
    const char32_t c = decode_utf8_at(text, next);
    if (next != end || !is_white_space(c)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

SecretText trimmed_copy(std::string_view text) {
  return SecretText(trim_white_space(text));
}

void append_lower_full(std::string_view text, SecretText& out) {
  const std::size_t start = out.size();
  // ASCII text has no context rules in the root locale: A-Z become a-z and every other byte
  // stays, which is exactly ICU's result, without its per-call set-up.
  if (std::all_of(text.begin(), text.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    out.resize_for_overwrite(start + text.size());
    char* lower = out.data() + start;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      lower[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return;
  }
  // Room for the usual growth (a few letters lower to longer forms); grown by doubling, so
  // appending many texts one after another stays linear.
  const std::size_t wanted = start + text.size() + text.size() / 2 + 1;
  if (wanted > out.capacity()) out.reserve(std::max(wanted, out.capacity() * 2));
  SecretTextSink sink(out);
  // ICU takes int32_t lengths; very long texts go through in pieces cut at character starts.
  constexpr std::size_t kPiece = std::size_t{1} << 30;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = std::min(text.size(), pos + kPiece);
    while (end < text.size() && end > pos && is_continuation(static_cast<unsigned char>(text[end])))
      --end;
    if (end == pos) end = std::min(text.size(), pos + kPiece);
    UErrorCode status = U_ZERO_ERROR;
    // "" is the root locale; a null locale would mean the process default.
    icu::CaseMap::utf8ToLower("", 0,
                              icu::StringPiece(text.data() + pos, static_cast<int32_t>(end - pos)),
                              sink, nullptr, status);
    if (U_FAILURE(status)) {
      // Only an allocation failure inside ICU gets here; keep the text as it is.
      out.resize(start);
      out.append(text);
      return;
    }
    pos = end;
  }
}

SecretText to_lower_full(std::string_view text) {
  SecretText lower;
  append_lower_full(text, lower);
  return lower;
}

bool category_names_equal(std::string_view a, std::string_view b) {
  if (a == b) return true;
  const SecretText lower_a = to_lower_full(a);
  const SecretText lower_b = to_lower_full(b);
  return lower_a.view() == lower_b.view();
}

bool ascii_case_insensitive_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) {
      return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace kelvora
