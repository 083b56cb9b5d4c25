#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "core/key32.h"
#include "vault/vault_file_layout.h"

namespace kelvora::vault {

// Runs part(k) for every k in [0, parts), side by side where threads are at hand, and returns
// when all have returned. part never throws.
using RunParts =
    std::function<void(std::size_t parts, const std::function<void(std::size_t)>& part)>;

// Smallest piece of text worth a part of its own: below it the part's own setup (three cipher
// contexts and a few dozen field products) and the thread's wake-up outweigh what it saves.
inline constexpr std::size_t MIN_OPENING_PART_BYTES = std::size_t{256} << 10;

// open_payload_in_place's outcome (the same plaintext, the same refusals, the text zeroed on every
// failure), the text decrypted and authenticated in up to `parts` pieces run by `run`. Each part
// hashes its piece's ciphertext and decrypts it; the tag, put together from the parts' shares of
// the hash, is checked before the plaintext is given. With parts <= 1, or a text too small for
// two parts of MIN_OPENING_PART_BYTES, the text is opened in one pass here, without `run`.
std::optional<std::span<std::uint8_t>> open_payload_in_place_parts(
    const Key32& key, std::span<const std::uint8_t, VAULT_NONCE_BYTES> nonce,
    std::span<const std::uint8_t> associated, std::span<std::uint8_t> sealed, std::size_t parts,
    const RunParts& run);

// The same with pieces of at least `min_part_bytes` (rounded up to whole 16-byte blocks), so that
// short texts can be cut in many parts.
std::optional<std::span<std::uint8_t>> open_payload_in_place_parts(
    const Key32& key, std::span<const std::uint8_t, VAULT_NONCE_BYTES> nonce,
    std::span<const std::uint8_t> associated, std::span<std::uint8_t> sealed, std::size_t parts,
    const RunParts& run, std::size_t min_part_bytes);

}  // namespace kelvora::vault
