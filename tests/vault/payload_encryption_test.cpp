#include "vault/payload_encryption.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#include "freed_memory_probe.h"
#include "test_paths.h"
#include "test_vector_json.h"

namespace kelvora::vault {
namespace {

using testing::from_hex;

Key32 key_from(const std::vector<std::uint8_t>& bytes) {
  Key32 key;
  std::memcpy(key.data(), bytes.data(), Key32::size());
  return key;
}

std::array<std::uint8_t, 12> nonce_from(const std::vector<std::uint8_t>& bytes) {
  std::array<std::uint8_t, 12> nonce{};
  std::memcpy(nonce.data(), bytes.data(), nonce.size());
  return nonce;
}

// Every AES-256-GCM case with a 96-bit nonce and a 128-bit tag: valid ones decrypt to the message
// and encrypt to the same ciphertext and tag; invalid ones are refused.
TEST(PayloadEncryption, WycheproofAes256Gcm) {
  auto dir = testing::testdata_set("wycheproof");
  if (!dir) GTEST_SKIP() << "wycheproof test data not found";
  auto file = testing::read_vector_json((*dir / "testvectors_v1" / "aes_gcm_test.json").string());
  if (!file) GTEST_SKIP() << "aes_gcm_test.json not found";
  int valid = 0, invalid = 0;
  for (const auto& group : (*file)["testGroups"].items) {
    if (group["keySize"].u64() != 256 || group["ivSize"].u64() != 96 ||
        group["tagSize"].u64() != 128) {
      continue;
    }
    for (const auto& t : group["tests"].items) {
      SCOPED_TRACE("tcId " + std::to_string(t["tcId"].u64()));
      const Key32 key = key_from(from_hex(t["key"].text));
      const auto nonce = nonce_from(from_hex(t["iv"].text));
      const auto aad = from_hex(t["aad"].text);
      const auto msg = from_hex(t["msg"].text);
      auto sealed = from_hex(t["ct"].text);
      const auto tag = from_hex(t["tag"].text);
      sealed.insert(sealed.end(), tag.begin(), tag.end());

      SecretBytes plain;
      const bool opened = open_payload(key, nonce, aad, sealed, plain);
      if (t["result"].text == "valid") {
        ++valid;
        ASSERT_TRUE(opened);
        EXPECT_EQ(std::vector<std::uint8_t>(plain.data(), plain.data() + plain.size()), msg);
        std::vector<std::uint8_t> out(msg.size() + 16);
        ASSERT_TRUE(seal_payload(key, nonce, aad, msg, out).ok());
        EXPECT_EQ(out, sealed);
      } else {
        ++invalid;
        EXPECT_FALSE(opened);
        EXPECT_TRUE(plain.empty());
      }
    }
  }
  EXPECT_GT(valid, 0);
  EXPECT_GT(invalid, 0);
}

class PayloadRoundTrip : public ::testing::Test {
 protected:
  Key32 key = key_from(std::vector<std::uint8_t>(32, 0x5a));
  std::array<std::uint8_t, 12> nonce = nonce_from(std::vector<std::uint8_t>(12, 0x11));
  std::vector<std::uint8_t> aad = {'{', '}'};

  std::vector<std::uint8_t> seal(std::string_view text) {
    std::vector<std::uint8_t> out(text.size() + 16);
    auto bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    EXPECT_TRUE(seal_payload(key, nonce, aad, {bytes, text.size()}, out).ok());
    return out;
  }
};

TEST_F(PayloadRoundTrip, AnyChangedByteOrWrongInputIsRefused) {
  const auto sealed = seal("secret vault text");
  SecretBytes plain;
  ASSERT_TRUE(open_payload(key, nonce, aad, sealed, plain));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(plain.data()), plain.size()),
            "secret vault text");
  for (std::size_t i = 0; i < sealed.size(); ++i) {
    auto changed = sealed;
    changed[i] ^= 0x01;
    EXPECT_FALSE(open_payload(key, nonce, aad, changed, plain)) << "byte " << i;
  }
  auto other_aad = aad;
  other_aad[0] = '[';
  EXPECT_FALSE(open_payload(key, nonce, other_aad, sealed, plain));
  auto other_nonce = nonce;
  other_nonce[11] ^= 1;
  EXPECT_FALSE(open_payload(key, other_nonce, aad, sealed, plain));
  Key32 other_key = key.clone();
  other_key.data()[0] ^= 1;
  EXPECT_FALSE(open_payload(other_key, nonce, aad, sealed, plain));
  // Shorter than a tag, and a bare tag of an empty text.
  EXPECT_FALSE(open_payload(key, nonce, aad, std::span(sealed).first(15), plain));
  const auto empty = seal("");
  ASSERT_EQ(empty.size(), 16u);
  EXPECT_TRUE(open_payload(key, nonce, aad, empty, plain));
  EXPECT_TRUE(plain.empty());
}

// Authenticating through the small reused buffer accepts and refuses exactly what opening does,
// at lengths around its piece size and with any byte changed.
TEST_F(PayloadRoundTrip, AuthenticationAgreesWithOpeningAtEveryLength) {
  for (const std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t{65535},
                                   std::size_t{65536}, std::size_t{65537}, std::size_t{200003}}) {
    SCOPED_TRACE(length);
    std::string text(length, 'x');
    for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>('a' + i % 23);
    const auto sealed = seal(text);
    SecretBytes plain;
    ASSERT_TRUE(open_payload(key, nonce, aad, sealed, plain));
    EXPECT_TRUE(authenticate_payload(key, nonce, aad, sealed));
    std::vector<std::size_t> changed_at = {0, sealed.size() / 2, sealed.size() - 17,
                                           sealed.size() - 1};
    if (length > 65536) changed_at.push_back(65536);  // in the second piece
    for (const std::size_t i : changed_at) {
      if (i >= sealed.size()) continue;
      auto changed = sealed;
      changed[i] ^= 0x20;
      EXPECT_FALSE(open_payload(key, nonce, aad, changed, plain)) << "byte " << i;
      EXPECT_FALSE(authenticate_payload(key, nonce, aad, changed)) << "byte " << i;
    }
    auto other_aad = aad;
    other_aad[1] = ']';
    EXPECT_FALSE(authenticate_payload(key, nonce, other_aad, sealed));
    Key32 other_key = key.clone();
    other_key.data()[31] ^= 1;
    EXPECT_FALSE(authenticate_payload(other_key, nonce, aad, sealed));
  }
  const auto sealed = seal("short");
  EXPECT_FALSE(authenticate_payload(key, nonce, aad, std::span(sealed).first(15)));
}

// A text sealed piece by piece, in place, gives the very bytes of one sealing of the whole
// (which the published vectors above check), however it is cut: at lengths around the
// encoding's piece size and in pieces that end in the middle of a cipher block.
TEST_F(PayloadRoundTrip, SealingInPiecesGivesTheBytesOfOneSealing) {
  constexpr std::size_t P = VAULT_SEAL_PIECE_BYTES;
  const std::size_t lengths[] = {0, 1, 15, 16, 17, P - 1, P, P + 1, 2 * P + 17};
  const std::size_t cuts[] = {1, 7, 16, 4099, P - 1, P, P + 1};
  for (const std::size_t length : lengths) {
    std::string text(length, 'x');
    for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>('a' + i % 23);
    const std::vector<std::uint8_t> whole = seal(text);
    for (const std::size_t cut : cuts) {
      if (cut == 1 && length > P + 1) continue;  // a call per byte: the short texts show it
      SCOPED_TRACE(::testing::Message() << length << " in pieces of " << cut);
      std::vector<std::uint8_t> image(text.begin(), text.end());
      image.resize(length + VAULT_TAG_BYTES);
      PayloadSealer sealer(key, nonce, aad);
      for (std::size_t done = 0; done < length; done += cut) {
        sealer.seal_in_place(std::span(image).subspan(done, std::min(cut, length - done)));
      }
      ASSERT_TRUE(sealer.finish(std::span(image).subspan(length).first<VAULT_TAG_BYTES>()).ok());
      EXPECT_EQ(image, whole);
    }
  }
}

TEST_F(PayloadRoundTrip, RefusesAWrongOutputSize) {
  std::vector<std::uint8_t> text(10), out(25);
  auto sealed = seal_payload(key, nonce, aad, text, out);
  ASSERT_FALSE(sealed.ok());
  EXPECT_EQ(error_text(sealed.error()), "Šifravimas nepavyko");
}

// With a bad tag the working buffer has already been decrypted (counter mode does not need the
// tag); it must be zeroed before it is released, so no freed block holds the text.
TEST_F(PayloadRoundTrip, FailedTagLeavesNoPlaintextInFreedMemory) {
  const std::string marker = "MARKER-3c1f9e-plaintext-that-must-not-survive";
  auto sealed = seal(marker);
  sealed.back() ^= 0x80;
  {
    testing::FreedMemoryProbe probe(marker);
    SecretBytes plain;
    EXPECT_FALSE(open_payload(key, nonce, aad, sealed, plain));
    EXPECT_TRUE(plain.empty());
    EXPECT_EQ(probe.hits(), 0u);
  }
  // The probe sees an unwiped block holding the same text.
  {
    testing::FreedMemoryProbe probe(marker);
    auto* leaked = new std::string(marker + marker);
    delete leaked;
    EXPECT_GE(probe.hits(), 1u);
  }
}

}  // namespace
}  // namespace kelvora::vault
