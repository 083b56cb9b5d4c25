#include "vault/recovery_copies.h"

#include <fmt/format.h>

#include <exception>
#include <optional>
#include <thread>

#include "platform/system_error.h"
#include "vault/key_derivation.h"
#include "vault/payload_encryption.h"
#include "vault/vault_crypto.h"
#include "vault/vault_records_json.h"
#include "vault/verified_save.h"

namespace kelvora::vault {

namespace {

// The copies tried, in order, with the text that names each.
struct RecoveryCopy {
  std::string_view suffix;
  std::string_view found;
};
constexpr RecoveryCopy kRecoveryCopies[] = {
    {".tmp", "Rasta galiojanti atkūrimo medžiaga '{}'"},
    {".bak", "Rasta galiojanti atsarginė kopija '{}'"},
};

}  // namespace

DerivedKeys::Inputs DerivedKeys::inputs_of(const HeaderParameters& params, bool requires_keyfile) {
  return Inputs{params.salt, params.memory_kib, params.iterations, params.lanes, requires_keyfile};
}

// A derivation on its own thread. The thread writes only `outcome`, read after the join.
struct DerivedKeys::Running {
  Inputs inputs;
  std::optional<Result<Key32>> outcome;
  std::exception_ptr failure;
  std::thread worker;
};

DerivedKeys::DerivedKeys() = default;

DerivedKeys::~DerivedKeys() {
  finish_running();
}

void DerivedKeys::finish_running() noexcept {
  if (running_ && running_->worker.joinable()) running_->worker.join();
}

void DerivedKeys::start(const ReadVaultHeader& read, const SecretText& password,
                        const std::optional<std::string>& keyfile_path) {
  if (running_) return;
  try {
    auto running = std::make_unique<Running>();
    running->inputs = inputs_of(read.params, read.header.requires_keyfile);
    running->worker = std::thread([slot = running.get(), secret = password.clone(),
                                   path = keyfile_path, params = read.params,
                                   requires_keyfile = read.header.requires_keyfile]() mutable {
      try {
        slot->outcome.emplace(
            derive_vault_key(std::move(secret), std::move(path), requires_keyfile, params));
      } catch (...) {
        slot->failure = std::current_exception();
      }
    });
    running_ = std::move(running);
  } catch (const std::exception&) {
    // No thread (or no memory for one): key_for derives the key itself.
  }
}

Result<const Key32*> DerivedKeys::keep(Inputs inputs, Result<Key32> derived) {
  KELVORA_TRY_ASSIGN(Key32 key, std::move(derived));
  derived_.push_back(Derived{std::move(inputs), std::move(key)});
  return &derived_.back().key;
}

Result<const Key32*> DerivedKeys::key_for(const ParsedVaultFile& parsed, const SecretText& password,
                                          const std::optional<std::string>& keyfile_path) {
  Inputs inputs = inputs_of(parsed.params, parsed.header.requires_keyfile);
  for (const Derived& known : derived_) {
    if (known.inputs == inputs) return &known.key;
  }
  if (running_ && running_->inputs == inputs) {
    finish_running();
    const std::unique_ptr<Running> done = std::move(running_);
    if (done->failure) std::rethrow_exception(done->failure);
    return keep(std::move(inputs), std::move(*done->outcome));
  }
  return keep(std::move(inputs), derive_vault_key(password.clone(), keyfile_path,
                                                  parsed.header.requires_keyfile, parsed.params));
}

Result<OpenedVault> open_vault_image(SecretBytes& image, DerivedKeys& keys,
                                     const SecretText& password,
                                     const std::optional<std::string>& keyfile_path,
                                     PartThreads* threads) {
  KELVORA_TRY_ASSIGN(ParsedVaultFile parsed, parse_vault_file(image.span()));
  // Made while the key may still be in derivation: after it, the records' first touches of
  // fresh memory would be on the way to the opened vault.
  const std::size_t text_size = sealed_text_size(parsed.payload.size());
  std::vector<Entry> room = entries_room(text_size);
  KELVORA_TRY_ASSIGN(const Key32* key, keys.key_for(parsed, password, keyfile_path));
  // Without threads kept for the process, started after the key, not while it is derived:
  // threads started beside the derivation slowed it by more than their start costs after it (a
  // few milliseconds against one).
  std::optional<PartThreads> started;
  if (threads == nullptr) {
    const std::size_t parts = entry_parts_for(text_size);
    threads = &started.emplace(parts > 1 ? parts - 1 : 0);
  }
  KELVORA_TRY_ASSIGN(VaultData data,
                     decrypt_vault_data_in_place(writable_payload(image, parsed),
                                                 parsed.header_bytes, parsed.params.nonce, *key,
                                                 std::move(room), EntrySplit{.threads = threads}));
  return OpenedVault{std::move(parsed.header), key->clone(), std::move(data)};
}

std::vector<std::string> recovery_copy_suffixes() {
  std::vector<std::string> suffixes;
  for (const RecoveryCopy& copy : kRecoveryCopies) suffixes.emplace_back(copy.suffix);
  return suffixes;
}

AppError name_recovery_copy(FileOperations& files, const std::string& vault_path,
                            AppError vault_error, DerivedKeys& keys, const SecretText& password,
                            const std::optional<std::string>& keyfile_path, PartThreads* threads) {
  for (const RecoveryCopy& copy : kRecoveryCopies) {
    const std::string path = sibling_path(vault_path, copy.suffix);
    if (!files.exists(path)) continue;
    SecretBytes image;
    if (!files.read_secret_file_into(path, image).ok()) continue;
    // Only whether it opens matters; the opened copy is released (wiped) at once.
    if (!open_vault_image(image, keys, password, keyfile_path, threads).ok()) continue;
    return AppError::message(
        fmt::format("Pagrindinio seifo atverti nepavyko: {}. {}; ji nebuvo automatiškai perkelta",
                    error_text(vault_error),
                    fmt::format(fmt::runtime(copy.found), platform::display_path(path))));
  }
  return vault_error;
}

Result<bool> read_recovery_copy_header(const std::string& vault_path, AppError vault_error) {
  for (const RecoveryCopy& copy : kRecoveryCopies) {
    if (auto requires_keyfile = read_vault_header(sibling_path(vault_path, copy.suffix));
        requires_keyfile.ok()) {
      return requires_keyfile;
    }
  }
  return vault_error;
}

}  // namespace kelvora::vault
