#include "vault/payload_opening_parts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "test_paths.h"
#include "test_vector_json.h"
#include "vault/payload_encryption.h"

namespace kelvora::vault {
namespace {

using testing::from_hex;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t MIN = MIN_OPENING_PART_BYTES;

Key32 key_of(std::uint8_t seed) {
  Key32 key;
  for (std::size_t i = 0; i < Key32::size(); ++i)
    key.data()[i] = static_cast<std::uint8_t>(seed + 7 * i);
  return key;
}

Bytes pattern(std::size_t size, std::uint32_t seed) {
  Bytes bytes(size);
  std::uint32_t x = seed * 2654435761u + 1;
  for (auto& b : bytes) {
    x = x * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(x >> 24);
  }
  return bytes;
}

bool all_zero(std::span<const std::uint8_t> bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

// Ways of running the parts: each part on a thread of its own, or one after another on the
// calling thread, last first (their order must not matter).
enum class Order { Threads, Reverse };
constexpr Order kOrders[] = {Order::Threads, Order::Reverse};

const char* order_name(Order order) {
  return order == Order::Threads ? "threads" : "reverse";
}

// Runs parts in one order and notes how many it was given (0: never called).
struct Runner {
  explicit Runner(Order o) : order(o) {}
  Runner(const Runner&) = delete;
  Runner& operator=(const Runner&) = delete;

  RunParts run() {
    return [this](std::size_t parts, const std::function<void(std::size_t)>& part) {
      parts_given = parts;
      if (order == Order::Reverse) {
        for (std::size_t k = parts; k-- > 0;) part(k);
        return;
      }
      std::vector<std::thread> threads;
      for (std::size_t k = 0; k < parts; ++k) threads.emplace_back(part, k);
      for (auto& thread : threads) thread.join();
    };
  }

  Order order;
  std::size_t parts_given = 0;
};

class PayloadOpeningParts : public ::testing::Test {
 protected:
  Key32 key = key_of(0x3c);
  std::array<std::uint8_t, VAULT_NONCE_BYTES> nonce = {0xca, 0xfe, 0xba, 0xbe, 0xfa, 0xce,
                                                       0xdb, 0xad, 0xde, 0xca, 0xf8, 0x88};

  Bytes seal(const Bytes& text, const Bytes& associated) {
    Bytes sealed(text.size() + VAULT_TAG_BYTES);
    EXPECT_TRUE(seal_payload(key, nonce, associated, text, sealed).ok());
    return sealed;
  }
};

// How many parts a cut may have at most: the parts asked for, and whole pieces of the minimum.
std::size_t most_parts(std::size_t text_bytes, std::size_t parts, std::size_t min_part_bytes) {
  return std::min(parts, text_bytes / ((min_part_bytes + 15) / 16 * 16));
}

// Opened in parts, in any order, the text gives what one pass gives, and is cut into parts
// exactly when it holds two of the smallest piece: empty and one-block texts, texts around block
// and piece boundaries, a partial last block, more parts asked for than the blocks allow, and
// associated data that ends within a block or fills it.
TEST_F(PayloadOpeningParts, GivesWhatOnePassGives) {
  struct Case {
    std::size_t text_bytes;
    std::size_t min_part_bytes;
  };
  const Case cases[] = {
      {0, 16},
      {1, 16},
      {15, 16},
      {16, 16},
      {17, 16},
      {31, 16},
      {32, 16},
      {33, 16},
      {47, 16},
      {48, 16},
      {100, 16},
      {255, 16},
      {257, 40},
      {4099, 500},
      {2 * MIN - 1, MIN},
      {2 * MIN, MIN},
      {2 * MIN + 1, MIN},
      {3 * MIN - 16, MIN},
      {3 * MIN + 17, MIN},
      {7 * MIN + 5, MIN},
      {8 * MIN, MIN},
      {8 * MIN + 15, MIN},
      {9 * MIN + 65539, MIN},
  };
  const std::size_t part_counts[] = {1, 2, 3, 7, 8};
  const std::size_t associated_sizes[] = {0, 1, 16, 17, 301};
  for (const Case& c : cases) {
    for (const std::size_t associated_bytes : associated_sizes) {
      const Bytes text = pattern(c.text_bytes, static_cast<std::uint32_t>(c.text_bytes));
      const Bytes associated = pattern(associated_bytes, 99);
      const Bytes sealed = seal(text, associated);
      Bytes serial = sealed;
      const auto serial_opened = open_payload_in_place(key, nonce, associated, serial);
      ASSERT_TRUE(serial_opened.has_value());
      for (const std::size_t parts : part_counts) {
        for (const Order order : kOrders) {
          Runner runner(order);
          SCOPED_TRACE(::testing::Message()
                       << c.text_bytes << " bytes (pieces of at least " << c.min_part_bytes << "), "
                       << associated_bytes << " associated, " << parts << " parts, "
                       << order_name(order));
          Bytes opened = sealed;
          const auto result = open_payload_in_place_parts(key, nonce, associated, opened, parts,
                                                          runner.run(), c.min_part_bytes);
          ASSERT_TRUE(result.has_value());
          EXPECT_EQ(result->data(), opened.data());
          EXPECT_EQ(result->size(), serial_opened->size());
          EXPECT_EQ(opened, serial);
          EXPECT_TRUE(std::equal(result->begin(), result->end(), text.begin(), text.end()));
          const std::size_t most = most_parts(c.text_bytes, parts, c.min_part_bytes);
          if (most < 2) {
            EXPECT_EQ(runner.parts_given, 0u);
          } else {
            EXPECT_GE(runner.parts_given, 2u);
            EXPECT_LE(runner.parts_given, most);
          }
        }
      }
    }
  }
}

// The default smallest piece decides: a text of two pieces is cut, one byte less is not.
TEST_F(PayloadOpeningParts, CutsTextsOfTwoSmallestPieces) {
  for (const std::size_t text_bytes : {2 * MIN - 1, 2 * MIN}) {
    const Bytes text = pattern(text_bytes, 5);
    Bytes sealed = seal(text, {});
    Runner runner(Order::Reverse);
    const auto opened = open_payload_in_place_parts(key, nonce, {}, sealed, 8, runner.run());
    ASSERT_TRUE(opened.has_value());
    EXPECT_TRUE(std::equal(opened->begin(), opened->end(), text.begin(), text.end()));
    EXPECT_EQ(runner.parts_given, text_bytes < 2 * MIN ? 0u : 2u) << text_bytes;
  }
}

// A changed byte anywhere (the first, a middle and the last byte of several parts, the tag, the
// associated data), another key or nonce: refused like one pass refuses it, with every text byte
// zeroed, so nothing unauthenticated is left.
TEST_F(PayloadOpeningParts, RefusesAnyChangeAndZeroesTheText) {
  struct Case {
    std::size_t text_bytes;
    std::size_t min_part_bytes;
    std::size_t parts;
  };
  // Seven pieces of 144 bytes and a last one of 136; three pieces of 256 KiB and one longer.
  const Case cases[] = {{1000, 64, 7}, {3 * MIN + 4097, MIN, 3}};
  for (const Case& c : cases) {
    const Bytes text = pattern(c.text_bytes, 11);
    const Bytes associated = pattern(37, 12);
    const Bytes sealed = seal(text, associated);
    const std::size_t piece =
        (c.text_bytes / c.parts + (c.text_bytes % c.parts != 0 ? 1 : 0) + 15) / 16 * 16;
    std::vector<std::size_t> changed_at;
    for (std::size_t from = 0; from < c.text_bytes; from += piece) {
      const std::size_t to = std::min(c.text_bytes, from + piece);
      changed_at.insert(changed_at.end(), {from, from + (to - from) / 2, to - 1});
    }
    changed_at.insert(changed_at.end(), {c.text_bytes, c.text_bytes + 15});  // the tag

    struct Variant {
      std::string what;
      Bytes sealed;
      Bytes associated;
      Key32 key;
      std::array<std::uint8_t, VAULT_NONCE_BYTES> nonce;
    };
    std::vector<Variant> variants;
    for (const std::size_t at : changed_at) {
      Bytes changed = sealed;
      changed[at] ^= 0x04;
      variants.push_back({"byte " + std::to_string(at), changed, associated, key.clone(), nonce});
    }
    for (const std::size_t at : {std::size_t{0}, std::size_t{36}}) {
      Bytes other = associated;
      other[at] ^= 0x80;
      variants.push_back(
          {"associated byte " + std::to_string(at), sealed, other, key.clone(), nonce});
    }
    Key32 other_key = key.clone();
    other_key.data()[31] ^= 1;
    variants.push_back({"other key", sealed, associated, std::move(other_key), nonce});
    auto other_nonce = nonce;
    other_nonce[11] ^= 1;  // where the counter begins
    variants.push_back({"other nonce", sealed, associated, key.clone(), other_nonce});

    for (Variant& v : variants) {
      for (const Order order : kOrders) {
        Runner runner(order);
        SCOPED_TRACE(::testing::Message()
                     << c.text_bytes << " bytes, " << v.what << ", " << order_name(order));
        Bytes serial = v.sealed;
        EXPECT_FALSE(open_payload_in_place(v.key, v.nonce, v.associated, serial).has_value());
        Bytes opened = v.sealed;
        EXPECT_FALSE(open_payload_in_place_parts(v.key, v.nonce, v.associated, opened, c.parts,
                                                 runner.run(), c.min_part_bytes)
                         .has_value());
        EXPECT_EQ(runner.parts_given, c.parts);
        EXPECT_TRUE(all_zero(std::span(opened).first(c.text_bytes)));
        EXPECT_TRUE(std::equal(opened.begin() + static_cast<std::ptrdiff_t>(c.text_bytes),
                               opened.end(),
                               v.sealed.begin() + static_cast<std::ptrdiff_t>(c.text_bytes)));
      }
    }
  }
  // A moved-from key holds nothing to open with.
  {
    const Bytes sealed = seal(pattern(1000, 13), {});
    Key32 taken = key.clone();
    const Key32 emptied = std::move(taken);
    Bytes opened = sealed;
    Runner runner(Order::Reverse);
    EXPECT_FALSE(
        open_payload_in_place_parts(taken, nonce, {}, opened, 4, runner.run(), 16).has_value());
    EXPECT_TRUE(all_zero(std::span(opened).first(1000)));
    Bytes serial = sealed;
    EXPECT_FALSE(open_payload_in_place(taken, nonce, {}, serial).has_value());
  }
  // Shorter than a tag: nothing to open.
  Bytes short_sealed(15, 0x5a);
  Runner runner(Order::Reverse);
  EXPECT_FALSE(
      open_payload_in_place_parts(key, nonce, {}, short_sealed, 8, runner.run(), 16).has_value());
  EXPECT_EQ(runner.parts_given, 0u);
}

// A part that does not finish refuses the text, even where its share of the tag is zero (a piece
// whose ciphertext is all zero blocks), so that the shares alone would still match the tag and
// the piece would be given undecrypted.
TEST_F(PayloadOpeningParts, APartThatDoesNotFinishRefusesTheText) {
  // Four pieces of 256 bytes, the last one of 232. The ciphertext of zeros is the keystream.
  constexpr std::size_t kText = 1000, kPiece = 256;
  const Bytes keystream = seal(Bytes(kText, 0), {});
  for (std::size_t skipped = 0; skipped < 3; ++skipped) {
    SCOPED_TRACE(::testing::Message() << "part " << skipped << " not run");
    Bytes text = pattern(kText, 3);
    std::copy_n(keystream.begin() + static_cast<std::ptrdiff_t>(skipped * kPiece), kPiece,
                text.begin() + static_cast<std::ptrdiff_t>(skipped * kPiece));
    const Bytes sealed = seal(text, {});
    ASSERT_TRUE(all_zero(std::span(sealed).subspan(skipped * kPiece, kPiece)));
    const RunParts skipping = [skipped](std::size_t parts,
                                        const std::function<void(std::size_t)>& part) {
      for (std::size_t k = 0; k < parts; ++k) {
        if (k != skipped) part(k);
      }
    };
    Bytes opened = sealed;
    EXPECT_FALSE(open_payload_in_place_parts(key, nonce, {}, opened, 4, skipping, 16).has_value());
    EXPECT_TRUE(all_zero(std::span(opened).first(kText)));
    // Run whole, the same text opens.
    Runner runner(Order::Reverse);
    opened = sealed;
    const auto result = open_payload_in_place_parts(key, nonce, {}, opened, 4, runner.run(), 16);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(runner.parts_given, 4u);
    EXPECT_TRUE(std::equal(result->begin(), result->end(), text.begin(), text.end()));
  }
}

// The published AES-256-GCM cases (96-bit nonce, 128-bit tag) through the parts, cut as finely as
// a block allows, so that putting the parts' shares together is checked on them too: the valid
// ones open to their message, the others are refused with the text zeroed.
TEST(PayloadOpeningPartsVectors, WycheproofAes256Gcm) {
  auto dir = testing::testdata_set("wycheproof");
  if (!dir) GTEST_SKIP() << "wycheproof test data not found";
  auto file = testing::read_vector_json((*dir / "testvectors_v1" / "aes_gcm_test.json").string());
  if (!file) GTEST_SKIP() << "aes_gcm_test.json not found";
  int valid = 0, invalid = 0, cut = 0;
  for (const auto& group : (*file)["testGroups"].items) {
    if (group["keySize"].u64() != 256 || group["ivSize"].u64() != 96 ||
        group["tagSize"].u64() != 128) {
      continue;
    }
    for (const auto& t : group["tests"].items) {
      const Bytes key_bytes = from_hex(t["key"].text);
      Key32 key;
      std::memcpy(key.data(), key_bytes.data(), Key32::size());
      const Bytes iv = from_hex(t["iv"].text);
      std::array<std::uint8_t, VAULT_NONCE_BYTES> nonce{};
      std::memcpy(nonce.data(), iv.data(), nonce.size());
      const Bytes associated = from_hex(t["aad"].text);
      const Bytes message = from_hex(t["msg"].text);
      Bytes sealed = from_hex(t["ct"].text);
      const Bytes tag = from_hex(t["tag"].text);
      sealed.insert(sealed.end(), tag.begin(), tag.end());
      const bool is_valid = t["result"].text == "valid";
      (is_valid ? valid : invalid) += 1;
      for (const std::size_t parts : {std::size_t{2}, std::size_t{3}, std::size_t{8}}) {
        SCOPED_TRACE(::testing::Message()
                     << "tcId " << t["tcId"].u64() << ", " << parts << " parts");
        Runner runner(Order::Threads);
        Bytes opened = sealed;
        const auto result =
            open_payload_in_place_parts(key, nonce, associated, opened, parts, runner.run(), 16);
        if (runner.parts_given >= 2) ++cut;
        if (is_valid) {
          ASSERT_TRUE(result.has_value());
          EXPECT_TRUE(std::equal(result->begin(), result->end(), message.begin(), message.end()));
        } else {
          EXPECT_FALSE(result.has_value());
          EXPECT_TRUE(all_zero(std::span(opened).first(sealed.size() - VAULT_TAG_BYTES)));
        }
      }
    }
  }
  EXPECT_GT(valid, 0);
  EXPECT_GT(invalid, 0);
  EXPECT_GT(cut, 0);
}

}  // namespace
}  // namespace kelvora::vault
