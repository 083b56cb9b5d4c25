#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kelvora::passwords {

// The passphrase list: word i is kPassphraseFirstWords[i / 32] immediately followed by
// kPassphraseSecondWords[i % 32]. The 1024 compounds are distinct and no one is a prefix of
// another, so each word carries exactly 10 bits even without a separator.
inline constexpr std::size_t kPassphraseHalfListSize = 32;
inline constexpr std::uint32_t kPassphraseWordListSize = 1024;

extern const std::array<std::string_view, kPassphraseHalfListSize> kPassphraseFirstWords;
extern const std::array<std::string_view, kPassphraseHalfListSize> kPassphraseSecondWords;

}  // namespace kelvora::passwords
