#include "passwords/passphrase_generator.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "passwords/passphrase_words.h"
#include "passwords/random_byte_buffer.h"

namespace kelvora::passwords {

namespace {

bool is_valid_separator(std::string_view separator) {
  if (separator.size() > kMaxSeparatorBytes) return false;
  return std::none_of(separator.begin(), separator.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 128 || byte < 32 || byte == 127;
  });
}

}  // namespace

void passphrase_word(std::uint32_t index, bool capitalize, SecretText& out) {
  out.clear();
  out.append(kPassphraseFirstWords[index / kPassphraseHalfListSize]);
  out.append(kPassphraseSecondWords[index % kPassphraseHalfListSize]);
  if (capitalize) out.data()[0] = static_cast<char>(out[0] - 'a' + 'A');
}

Result<GeneratedPassphrase> generate_passphrase(const PassphraseOptions& options,
                                                RandomSource& random) {
  if (options.word_count < kMinPassphraseWords || options.word_count > kMaxPassphraseWords) {
    return AppError::message(fmt::format("Žodžių skaičius turi būti nuo {} iki {}",
                                         kMinPassphraseWords, kMaxPassphraseWords));
  }
  if (!is_valid_separator(options.separator.view())) {
    return AppError::message(
        fmt::format("Skirtukas turi būti ASCII ir ne ilgesnis kaip {} baitai", kMaxSeparatorBytes));
  }

  RandomByteBuffer buffer(random);
  const auto word_count = static_cast<std::size_t>(options.word_count);
  // Each word is a secret buffer, wiped when the list goes away on every path.
  std::vector<SecretText> words(word_count);
  std::size_t joined_size = 0;
  for (SecretText& word : words) {
    KELVORA_TRY_ASSIGN(const std::uint32_t index,
                       buffer.random_index_below(kPassphraseWordListSize));
    if (index >= kPassphraseWordListSize) return AppError::message("Neteisingas žodyno indeksas");
    passphrase_word(index, options.capitalize_words, word);
    joined_size += word.size();
  }
  joined_size += (word_count - 1) * options.separator.size() + 2;

  SecretText passphrase;
  passphrase.reserve(joined_size);
  for (std::size_t i = 0; i < word_count; ++i) {
    if (i != 0) passphrase.append(options.separator.view());
    passphrase.append(words[i].view());
  }
  words.clear();

  if (options.number_suffix) {
    KELVORA_TRY_ASSIGN(const std::uint32_t number, buffer.random_index_below(100));
    passphrase.push_back(static_cast<char>('0' + number / 10));
    passphrase.push_back(static_cast<char>('0' + number % 10));
  }
  if (passphrase.size() > kMaxPassphraseBytes) {
    passphrase.wipe();
    return AppError::message(fmt::format("Slaptafrazė viršija {} baitų ribą", kMaxPassphraseBytes));
  }

  GeneratedPassphrase result;
  result.passphrase = std::move(passphrase);
  result.word_count = options.word_count;
  result.word_list_size = kPassphraseWordListSize;
  result.entropy_bits = static_cast<double>(options.word_count) * 10.0 +
                        (options.number_suffix ? std::log2(100.0) : 0.0);
  return result;
}

}  // namespace kelvora::passwords
