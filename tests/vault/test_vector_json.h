#pragma once

// A small JSON reader for the public test-vector files (ASCII, well-formed). Test code only:
// the product's own reader is strict and wipes secrets, which these files do not need.

#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace kelvora::testing {

struct VectorJson {
  enum class Kind { Null, Bool, Number, String, Array, Object } kind = Kind::Null;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<VectorJson> items;
  std::map<std::string, VectorJson> members;

  const VectorJson& operator[](const std::string& key) const {
    auto it = members.find(key);
    if (it == members.end()) throw std::runtime_error("missing key " + key);
    return it->second;
  }
  bool has(const std::string& key) const { return members.count(key) != 0; }
  std::uint64_t u64() const { return static_cast<std::uint64_t>(number); }
};

class VectorJsonReader {
 public:
  explicit VectorJsonReader(std::string text) : text_(std::move(text)) {}

  VectorJson parse() {
    VectorJson value = parse_value();
    skip_space();
    if (pos_ != text_.size()) throw std::runtime_error("trailing text");
    return value;
  }

 private:
  void skip_space() {
    while (pos_ < text_.size() && std::string(" \t\r\n").find(text_[pos_]) != std::string::npos)
      ++pos_;
  }
  char next() {
    if (pos_ >= text_.size()) throw std::runtime_error("unexpected end");
    return text_[pos_++];
  }
  void expect(char c) {
    skip_space();
    if (next() != c) throw std::runtime_error(std::string("expected ") + c);
  }
  std::string parse_string() {
    expect('"');
    std::string out;
    for (;;) {
      char c = next();
      if (c == '"') return out;
      if (c != '\\') {
        out.push_back(c);
        continue;
      }
      c = next();
      switch (c) {
        case 'n':
          out.push_back('\n');
          break;
        case 't':
          out.push_back('\t');
          break;
        case 'r':
          out.push_back('\r');
          break;
        case 'b':
          out.push_back('\b');
          break;
        case 'f':
          out.push_back('\f');
          break;
        case 'u': {
          const unsigned code =
              static_cast<unsigned>(std::stoul(text_.substr(pos_, 4), nullptr, 16));
          pos_ += 4;
          if (code < 0x80) {
            out.push_back(static_cast<char>(code));
          } else if (code < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (code >> 6)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
          } else {
            out.push_back(static_cast<char>(0xE0 | (code >> 12)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
          }
          break;
        }
        default:
          out.push_back(c);
      }
    }
  }
  VectorJson parse_value() {
    skip_space();
    VectorJson value;
    const char c = text_.at(pos_);
    if (c == '{') {
      value.kind = VectorJson::Kind::Object;
      ++pos_;
      skip_space();
      if (text_.at(pos_) == '}') {
        ++pos_;
        return value;
      }
      for (;;) {
        std::string key = parse_string();
        expect(':');
        value.members.emplace(std::move(key), parse_value());
        skip_space();
        if (next() == '}') return value;
      }
    }
    if (c == '[') {
      value.kind = VectorJson::Kind::Array;
      ++pos_;
      skip_space();
      if (text_.at(pos_) == ']') {
        ++pos_;
        return value;
      }
      for (;;) {
        value.items.push_back(parse_value());
        skip_space();
        if (next() == ']') return value;
      }
    }
    if (c == '"') {
      value.kind = VectorJson::Kind::String;
      value.text = parse_string();
      return value;
    }
    if (text_.compare(pos_, 4, "true") == 0 || text_.compare(pos_, 5, "false") == 0) {
      value.kind = VectorJson::Kind::Bool;
      value.boolean = text_[pos_] == 't';
      pos_ += value.boolean ? 4 : 5;
      return value;
    }
    if (text_.compare(pos_, 4, "null") == 0) {
      pos_ += 4;
      return value;
    }
    value.kind = VectorJson::Kind::Number;
    std::size_t used = 0;
    value.number = std::stod(text_.substr(pos_, 40), &used);
    pos_ += used;
    return value;
  }

  std::string text_;
  std::size_t pos_ = 0;
};

inline std::optional<VectorJson> read_vector_json(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream buffer;
  buffer << in.rdbuf();
  return VectorJsonReader(buffer.str()).parse();
}

inline std::vector<std::uint8_t> from_hex(const std::string& hex) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  }
  return out;
}

}  // namespace kelvora::testing
