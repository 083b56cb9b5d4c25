#include "interchange/csv_reader.h"

namespace kelvora::interchange {

CsvReader::CsvReader(std::string_view text) : text_(text) {
  if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
}

std::string_view CsvReader::read_field() {
  const std::size_t n = text_.size();
  if (pos_ >= n || text_[pos_] != '"') {
    const std::size_t end = std::min(text_.find_first_of(",\r\n", pos_), n);
    const std::string_view cell = text_.substr(pos_, end - pos_);
    pos_ = end;
    return cell;
  }
  // Quoted: pieces between doubled quotes are joined in the scratch buffer only when needed.
  ++pos_;
  std::size_t piece = pos_;
  bool joined = false;
  // Wipes only what the last joined field used: clear() would zero the whole capacity, which
  // one long field leaves large for every later quoted field. The rest was zeroed before.
  scratch_.resize(0);
  while (true) {
    const std::size_t quote = text_.find('"', pos_);
    if (quote == std::string_view::npos) {
      pos_ = n;
      break;
    }
    if (quote + 1 < n && text_[quote + 1] == '"') {
      scratch_.append(text_.substr(piece, quote + 1 - piece));
      joined = true;
      pos_ = quote + 2;
      piece = pos_;
      continue;
    }
    const std::size_t end = std::min(text_.find_first_of(",\r\n", quote + 1), n);
    if (!joined && end == quote + 1) {
      pos_ = end;
      return text_.substr(piece, quote - piece);
    }
    scratch_.append(text_.substr(piece, quote - piece));
    scratch_.append(text_.substr(quote + 1, end - quote - 1));
    pos_ = end;
    return scratch_.view();
  }
  if (!joined) return text_.substr(piece);
  scratch_.append(text_.substr(piece));
  return scratch_.view();
}

bool CsvReader::next_record(json::FunctionRef<void(std::size_t, std::string_view)> on_field) {
  const std::size_t n = text_.size();
  while (pos_ < n && (text_[pos_] == '\r' || text_[pos_] == '\n')) ++pos_;
  if (pos_ >= n) return false;
  for (std::size_t index = 0;; ++index) {
    on_field(index, read_field());
    if (pos_ >= n) return true;
    const char c = text_[pos_++];
    if (c == ',') continue;
    if (c == '\r' && pos_ < n && text_[pos_] == '\n') ++pos_;
    return true;
  }
}

}  // namespace kelvora::interchange
