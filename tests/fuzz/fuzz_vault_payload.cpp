// Reads arbitrary bytes as a vault payload; whatever reads must write, read again and write the
// same text, in both layouts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "vault/vault_records_json.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kelvora;
  auto first = vault::read_vault_data_json(std::span<const std::uint8_t>(data, size));
  if (!first.ok()) return 0;
  for (const auto layout : {json::Layout::Compact, json::Layout::Indented}) {
    const SecretText written = vault::write_vault_data_json(first.value(), layout);
    auto second = vault::read_vault_data_json(written.view());
    check(second.ok());
    const SecretText rewritten = vault::write_vault_data_json(second.value(), layout);
    check(rewritten == written);
  }
  return 0;
}
