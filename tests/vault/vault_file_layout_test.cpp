#include "vault/vault_file_layout.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "core/base64.h"

namespace kelvora::vault {
namespace {

std::string b64(std::size_t n, std::uint8_t fill = 0x21) {
  return encode_base64(std::vector<std::uint8_t>(n, fill));
}

struct HeaderFields {
  std::string version = "2";
  std::string salt = b64(16);
  std::string nonce = b64(12);
  std::string memory = "64";
  std::string iterations = "1";
  std::string lanes = "1";
  std::string requires_keyfile = "false";
  std::string created = "2024-05-01T10:00:00Z";

  std::string json() const {
    return fmt::format(
        R"({{"version":{},"salt":"{}","nonce":"{}","memoryKib":{},"iterations":{},"lanes":{},"requiresKeyfile":{},"createdAt":"{}"}})",
        version, salt, nonce, memory, iterations, lanes, requires_keyfile, created);
  }
};

std::vector<std::uint8_t> image_with(std::string_view header, std::string_view payload = "",
                                     std::optional<std::uint32_t> declared = std::nullopt) {
  std::vector<std::uint8_t> image = {'K', 'E', 'L', 'V', 'O', 'R', '0', '1'};
  const std::uint32_t h = declared.value_or(static_cast<std::uint32_t>(header.size()));
  for (int i = 0; i < 4; ++i) image.push_back(static_cast<std::uint8_t>(h >> (8 * i)));
  image.insert(image.end(), header.begin(), header.end());
  image.insert(image.end(), payload.begin(), payload.end());
  return image;
}

std::string parse_error(const std::vector<std::uint8_t>& image) {
  auto parsed = parse_vault_file(image);
  if (parsed.ok()) return "<parsed>";
  return error_text(parsed.error());
}

TEST(VaultFileLayout, SplitsAValidImageIntoViewsOfIt) {
  const std::string header = HeaderFields{}.json();
  const auto image = image_with(header, "ciphertext-and-tag");
  auto parsed = parse_vault_file(image);
  ASSERT_TRUE(parsed.ok()) << error_text(parsed.error());
  EXPECT_EQ(parsed->header.version, 2);
  EXPECT_EQ(parsed->header.memory_kib, 64u);
  EXPECT_EQ(parsed->params.salt, std::vector<std::uint8_t>(16, 0x21));
  EXPECT_EQ(parsed->params.nonce,
            (std::array<std::uint8_t, 12>{0x21, 0x21, 0x21, 0x21, 0x21, 0x21, 0x21, 0x21, 0x21,
                                          0x21, 0x21, 0x21}));
  EXPECT_EQ(parsed->params.key_length, 32u);
  EXPECT_EQ(parsed->header_bytes.data(), image.data() + 12);
  EXPECT_EQ(parsed->header_bytes.size(), header.size());
  EXPECT_EQ(std::string(parsed->payload.begin(), parsed->payload.end()), "ciphertext-and-tag");
}

TEST(VaultFileLayout, KeepsTheStoredHeaderBytesAndAcceptsOtherForms) {
  // Whitespace, key order and unknown keys stay part of the associated data.
  const std::string spaced =
      " {\"createdAt\":\"2024-05-01T12:00:00+02:00\", \"extra\":[1,{\"x\":null}], \"version\":1,"
      "\"salt\":\"" +
      b64(16) + "\",\"nonce\":\"" + b64(12) +
      "\",\"memoryKib\":64,\"iterations\":1,\"lanes\":1,\"requiresKeyfile\":true}\n";
  const auto image = image_with(spaced);  // the views borrow from it
  auto parsed = parse_vault_file(image);
  ASSERT_TRUE(parsed.ok()) << error_text(parsed.error());
  EXPECT_EQ(std::string(parsed->header_bytes.begin(), parsed->header_bytes.end()), spaced);
  EXPECT_EQ(parsed->header.version, 1);
  EXPECT_TRUE(parsed->header.requires_keyfile);
  EXPECT_TRUE(parsed->payload.empty());

  const std::string array =
      "[2,\"" + b64(16) + "\",\"" + b64(12) + "\",64,1,1,false,\"2024-05-01T10:00:00Z\"]";
  EXPECT_EQ(parse_error(image_with(array)), "<parsed>");
}

TEST(VaultFileLayout, RefusesWhatIsNotAVaultOrIsCut) {
  const std::string header = HeaderFields{}.json();
  auto image = image_with(header, "payload");
  EXPECT_EQ(parse_error(std::vector<std::uint8_t>(image.begin(), image.begin() + 11)),
            "Tai nėra Kelvora .kvl failas");
  auto wrong_magic = image;
  wrong_magic[7] = '2';
  EXPECT_EQ(parse_error(wrong_magic), "Tai nėra Kelvora .kvl failas");
  EXPECT_EQ(parse_error({}), "Tai nėra Kelvora .kvl failas");

  // H counts one byte more than follows; exactly what follows is a valid empty payload.
  const auto rest = static_cast<std::uint32_t>(header.size());
  EXPECT_EQ(parse_error(image_with(header, "", rest + 1)), "Sugadinta seifo antraštė");
  EXPECT_EQ(parse_error(image_with(header, "", rest)), "<parsed>");
  // The largest length must not wrap around.
  EXPECT_EQ(parse_error(image_with(header, "", 0xFFFFFFFFu)), "Sugadinta seifo antraštė");

  auto empty_header = parse_vault_file(image_with(""));
  ASSERT_FALSE(empty_header.ok());
  EXPECT_EQ(empty_header.error().kind(), AppError::Kind::Json);
  EXPECT_EQ(error_text(empty_header.error()), "EOF while parsing a value at line 1 column 0");
}

TEST(VaultFileLayout, HeaderValueRulesInOrder) {
  struct Case {
    const char* name;
    void (*change)(HeaderFields&);
    std::string message;
  };
  const std::string memory_small = "Neteisingi Argon2 parametrai: memory cost is too small";
  const Case cases[] = {
      {"version 0", [](HeaderFields& h) { h.version = "0"; }, "Nepalaikoma seifo versija"},
      {"version 3", [](HeaderFields& h) { h.version = "3"; }, "Nepalaikoma seifo versija"},
      {"version 1", [](HeaderFields& h) { h.version = "1"; }, ""},
      {"nonce 16 bytes", [](HeaderFields& h) { h.nonce = b64(16); },
       "Nonce turi būti tiksliai 12 baitų"},
      {"nonce with line break",
       [](HeaderFields& h) { h.nonce = h.nonce.substr(0, 8) + "\\n" + h.nonce.substr(8); },
       "Neteisingas nonce formatas"},
      {"nonce unpadded",
       [](HeaderFields& h) {
         h.nonce = encode_base64(std::vector<std::uint8_t>(11, 1)).substr(0, 15);
       },
       "Neteisingas nonce formatas"},
      {"nonce url-safe", [](HeaderFields& h) { h.nonce = "____------______"; },
       "Neteisingas nonce formatas"},
      {"salt 7 bytes", [](HeaderFields& h) { h.salt = b64(7); },
       "Druska turi būti nuo 8 iki 1024 baitų"},
      {"salt 1025 bytes", [](HeaderFields& h) { h.salt = b64(1025); },
       "Druska turi būti nuo 8 iki 1024 baitų"},
      {"salt 8 bytes", [](HeaderFields& h) { h.salt = b64(8); }, ""},
      {"salt 1024 bytes", [](HeaderFields& h) { h.salt = b64(1024); }, ""},
      {"salt not base64", [](HeaderFields& h) { h.salt = "not base64!"; },
       "Neteisingas druskos formatas"},
      {"nonce before salt",
       [](HeaderFields& h) {
         h.salt = "bad";
         h.nonce = "bad";
       },
       "Neteisingas nonce formatas"},
      {"all limits",
       [](HeaderFields& h) {
         h.memory = "1048576";
         h.iterations = "100";
         h.lanes = "64";
       },
       ""},
      {"memory above limit", [](HeaderFields& h) { h.memory = "1048577"; },
       "Argon2 parametrai viršija leistinas ribas"},
      {"iterations above limit", [](HeaderFields& h) { h.iterations = "101"; },
       "Argon2 parametrai viršija leistinas ribas"},
      {"lanes above limit",
       [](HeaderFields& h) {
         h.lanes = "65";
         h.memory = "4096";
       },
       "Argon2 parametrai viršija leistinas ribas"},
      {"memory below 8 per lane",
       [](HeaderFields& h) {
         h.lanes = "64";
         h.memory = "511";
       },
       memory_small},
      {"memory 8 per lane",
       [](HeaderFields& h) {
         h.lanes = "64";
         h.memory = "512";
       },
       ""},
      {"memory 7", [](HeaderFields& h) { h.memory = "7"; }, memory_small},
      {"iterations 0", [](HeaderFields& h) { h.iterations = "0"; },
       "Neteisingi Argon2 parametrai: time cost is too small"},
      {"lanes 0",
       [](HeaderFields& h) {
         h.lanes = "0";
         h.memory = "8";
         h.iterations = "1";
       },
       "Neteisingi Argon2 parametrai: not enough threads"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeaderFields fields;
    c.change(fields);
    const std::string got = parse_error(image_with(fields.json()));
    EXPECT_EQ(got, c.message.empty() ? "<parsed>" : c.message);
  }
}

TEST(VaultFileLayout, OutOfRangeVersionFailsInTheReader) {
  HeaderFields fields;
  fields.version = "256";
  auto parsed = parse_vault_file(image_with(fields.json()));
  ASSERT_FALSE(parsed.ok());
  EXPECT_EQ(parsed.error().kind(), AppError::Kind::Json);
}

TEST(VaultFileLayout, BuildsTheImageItParses) {
  const std::string header = HeaderFields{}.json();
  const std::vector<std::uint8_t> sealed = {1, 2, 3};
  const auto image = build_vault_file_image(
      {reinterpret_cast<const std::uint8_t*>(header.data()), header.size()}, sealed);
  EXPECT_EQ(image, image_with(header, "\x01\x02\x03"));
}

}  // namespace
}  // namespace kelvora::vault
