#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kelvora::passwords {

// The four fixed character sets of the generators. Look-alike characters are left out (I, O, l,
// 0, 1); the sets are disjoint, 70 characters in all.
inline constexpr std::string_view kUppercaseCharacters = "ABCDEFGHJKLMNPQRSTUVWXYZ";
inline constexpr std::string_view kLowercaseCharacters = "abcdefghijkmnopqrstuvwxyz";
inline constexpr std::string_view kDigitCharacters = "23456789";
inline constexpr std::string_view kDefaultSymbolCharacters = "!@#$%^&*_-+=~";

// Their labels in messages.
inline constexpr std::string_view kUppercaseLabel = "didžiosios raidės";
inline constexpr std::string_view kLowercaseLabel = "mažosios raidės";
inline constexpr std::string_view kDigitLabel = "skaičiai";
inline constexpr std::string_view kSymbolLabel = "simboliai";

// Password lengths accepted by both password generators (inclusive).
inline constexpr std::uint64_t kMinPasswordLength = 8;
inline constexpr std::uint64_t kMaxPasswordLength = 256;

// The union of all four sets.
inline constexpr std::size_t kMaxPoolSize = 70;

}  // namespace kelvora::passwords
