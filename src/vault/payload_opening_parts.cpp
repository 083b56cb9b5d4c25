#include "vault/payload_opening_parts.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <vector>

#include "core/secure_memory.h"
#include "vault/cipher_context.h"
#include "vault/gcm_field.h"
#include "vault/payload_encryption.h"

namespace kelvora::vault {

namespace {

constexpr std::size_t kBlockBytes = 16;
// A part goes through its piece this much at a time: hashed, then decrypted while the bytes are
// still in the cache.
constexpr std::size_t kStepBytes = std::size_t{64} << 10;
using Block = std::array<std::uint8_t, kBlockBytes>;

CipherContext start_cipher(const EVP_CIPHER* cipher, const Key32& key, const std::uint8_t* iv) {
  CipherContext context(EVP_CIPHER_CTX_new());
  if (!context || EVP_EncryptInit_ex(context.get(), cipher, nullptr, key.data(), iv) != 1) {
    return nullptr;
  }
  return context;
}

// The counter block nonce || be32(counter).
Block counter_block(std::span<const std::uint8_t, VAULT_NONCE_BYTES> nonce, std::uint32_t counter) {
  Block block{};
  std::copy(nonce.begin(), nonce.end(), block.begin());
  for (std::size_t i = 0; i < 4; ++i) {
    block[VAULT_NONCE_BYTES + i] = static_cast<std::uint8_t>(counter >> (24 - 8 * i));
  }
  return block;
}

// How the text is cut: pieces of `piece_bytes` (a whole number of blocks), the last one shorter.
struct Cut {
  std::size_t piece_bytes = 0;
  std::size_t pieces = 0;
};

// One piece: its bytes, where it starts, and what its share of the hash is multiplied by.
struct Piece {
  std::span<std::uint8_t> text;
  std::uint64_t first_block = 0;
  std::uint64_t blocks_after = 0;  // text blocks after this piece
  bool first = false;              // also hashes the associated data, which comes before
  bool last = false;               // also adds E_K(J0) and the lengths block
};

// What the tag takes from one part: its segment's GHASH times the power of H that the blocks after
// it give, so that the shares of all parts XOR to the tag.
struct PartShare {
  Block share{};
  bool ok = false;
};

// The values a part derives from the key, zeroed when it returns however it returns.
struct PartSecrets {
  Block zero_and_j0[2]{};  // E_K(0^128) = H, then E_K(J0)
  Block tag{};
  GcmFieldElement h, encrypted_j0, product, hashed, power;
  ~PartSecrets() { secure_zero(this, sizeof *this); }
};

// Hashes and decrypts one piece. GHASH over its ciphertext (after the associated data and its
// padding, for the first piece) is taken from a GCM context of the same key and nonce fed the
// bytes as associated data only, which runs OpenSSL's aggregated hashing: its tag is
// E_K(J0) ^ (S ^ L') * H, where S is the segment's Horner sum and L' = [segment bits]_64 || 0^64.
// The text's keystream is AES-CTR from nonce || be32(2 + first block): the 32-bit counter of GCM
// cannot wrap within the lengths GCM allows, so CTR's wider increment gives the same blocks.
bool open_piece(const Key32& key, std::span<const std::uint8_t, VAULT_NONCE_BYTES> nonce,
                std::span<const std::uint8_t> associated, std::uint64_t text_bytes,
                const Piece& piece, Block& share) noexcept {
  PartSecrets secrets;
  const Block j0 = counter_block(nonce, 1);
  const Block zero_and_j0[2] = {Block{}, j0};
  const CipherContext block_cipher = start_cipher(EVP_aes_256_ecb(), key, nullptr);
  if (!block_cipher || EVP_CIPHER_CTX_set_padding(block_cipher.get(), 0) != 1 ||
      !cipher_update(block_cipher.get(), true, zero_and_j0[0].data(), sizeof zero_and_j0,
                     secrets.zero_and_j0[0].data())) {
    return false;
  }
  secrets.h = gcm_element_from_bytes(secrets.zero_and_j0[0]);
  secrets.encrypted_j0 = gcm_element_from_bytes(secrets.zero_and_j0[1]);

  const CipherContext hash = start_cipher(EVP_aes_256_gcm(), key, nonce.data());
  const Block first_counter =
      counter_block(nonce, static_cast<std::uint32_t>(2 + piece.first_block));
  const CipherContext keystream = start_cipher(EVP_aes_256_ctr(), key, first_counter.data());
  if (!hash || !keystream) return false;

  std::uint64_t hashed_bytes = piece.text.size();
  if (piece.first) {
    const std::size_t padding = (kBlockBytes - associated.size() % kBlockBytes) % kBlockBytes;
    const Block zeros{};
    if (!cipher_update(hash.get(), true, associated.data(), associated.size(), nullptr) ||
        !cipher_update(hash.get(), true, zeros.data(), padding, nullptr)) {
      return false;
    }
    hashed_bytes += associated.size() + padding;
  }
  std::uint8_t* const text = piece.text.data();
  for (std::size_t done = 0; done < piece.text.size(); done += kStepBytes) {
    const std::size_t step = std::min(kStepBytes, piece.text.size() - done);
    if (!cipher_update(hash.get(), true, text + done, step, nullptr) ||
        !cipher_update(keystream.get(), true, text + done, step, text + done)) {
      return false;
    }
  }
  int final_bytes = 0;
  if (EVP_EncryptFinal_ex(hash.get(), secrets.tag.data(), &final_bytes) != 1 || final_bytes != 0 ||
      EVP_CIPHER_CTX_ctrl(hash.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kBlockBytes),
                          secrets.tag.data()) != 1) {
    return false;
  }

  // S * H, then times H^(blocks after): the segment's place in the whole GHASH.
  const GcmFieldElement segment_lengths{hashed_bytes * 8, 0};
  secrets.product = gcm_multiply(segment_lengths, secrets.h);
  secrets.hashed = gcm_element_from_bytes(secrets.tag) ^ secrets.encrypted_j0 ^ secrets.product;
  secrets.power = gcm_power(secrets.h, piece.blocks_after);
  secrets.hashed = gcm_multiply(secrets.hashed, secrets.power);
  if (piece.last) {
    const GcmFieldElement lengths{std::uint64_t{associated.size()} * 8, text_bytes * 8};
    secrets.product = gcm_multiply(lengths, secrets.h);
    secrets.hashed = secrets.hashed ^ secrets.encrypted_j0 ^ secrets.product;
  }
  gcm_element_to_bytes(secrets.hashed, share);
  return true;
}

std::size_t ceil_div(std::size_t a, std::size_t b) {
  return a / b + (a % b != 0 ? 1 : 0);
}

// The cut for a text of `text_bytes`: at most `parts` pieces of at least `min_piece_bytes` each;
// none (pieces < 2) when the text is too short for two.
Cut cut_text(std::size_t text_bytes, std::size_t parts, std::size_t min_piece_bytes) {
  const std::size_t min_bytes =
      ceil_div(std::max(min_piece_bytes, kBlockBytes), kBlockBytes) * kBlockBytes;
  const std::size_t wanted = std::min(parts, text_bytes / min_bytes);
  if (wanted < 2) return {};
  const std::size_t piece_bytes = ceil_div(ceil_div(text_bytes, wanted), kBlockBytes) * kBlockBytes;
  return {piece_bytes, ceil_div(text_bytes, piece_bytes)};
}

}  // namespace

std::optional<std::span<std::uint8_t>> open_payload_in_place_parts(
    const Key32& key, std::span<const std::uint8_t, VAULT_NONCE_BYTES> nonce,
    std::span<const std::uint8_t> associated, std::span<std::uint8_t> sealed, std::size_t parts,
    const RunParts& run) {
  return open_payload_in_place_parts(key, nonce, associated, sealed, parts, run,
                                     MIN_OPENING_PART_BYTES);
}

std::optional<std::span<std::uint8_t>> open_payload_in_place_parts(
    const Key32& key, std::span<const std::uint8_t, VAULT_NONCE_BYTES> nonce,
    std::span<const std::uint8_t> associated, std::span<std::uint8_t> sealed, std::size_t parts,
    const RunParts& run, std::size_t min_part_bytes) {
  const std::size_t text_bytes = sealed_text_size(sealed.size());
  const Cut cut = parts <= 1 ? Cut{} : cut_text(text_bytes, parts, min_part_bytes);
  if (cut.pieces < 2) return open_payload_in_place(key, nonce, associated, sealed);

  const std::span<std::uint8_t> text = sealed.first(text_bytes);
  // Until the tag has been checked the text is unauthenticated: a failure zeroes it.
  const auto refuse = [&text]() -> std::optional<std::span<std::uint8_t>> {
    secure_zero(text.data(), text.size());
    return std::nullopt;
  };
  if (text_bytes > MAX_GCM_PLAINTEXT_BYTES || associated.size() > MAX_GCM_ASSOCIATED_BYTES ||
      !key.valid()) {
    return refuse();
  }
  std::vector<PartShare, WipingAllocator<PartShare>> shares;
  try {
    shares.resize(cut.pieces);
  } catch (const std::bad_alloc&) {
    return refuse();
  }
  const std::uint64_t text_blocks = ceil_div(text_bytes, kBlockBytes);
  run(cut.pieces, [&](std::size_t k) {
    Piece piece;
    const std::size_t from = k * cut.piece_bytes;
    piece.text = text.subspan(from, std::min(cut.piece_bytes, text_bytes - from));
    piece.first_block = from / kBlockBytes;
    piece.blocks_after = text_blocks - piece.first_block - ceil_div(piece.text.size(), kBlockBytes);
    piece.first = k == 0;
    piece.last = k + 1 == cut.pieces;
    shares[k].ok = open_piece(key, nonce, associated, text_bytes, piece, shares[k].share);
  });

  Block tag{};
  bool ok = true;
  for (const PartShare& part : shares) {
    ok = ok && part.ok;
    for (std::size_t i = 0; i < kBlockBytes; ++i) tag[i] ^= part.share[i];
  }
  ok = constant_time_equal(tag.data(), sealed.data() + text_bytes, kBlockBytes) && ok;
  secure_zero(tag.data(), tag.size());
  if (!ok) return refuse();
  return text;
}

}  // namespace kelvora::vault
