#include "vault/key_derivation.h"

#include <argon2.h>

#include <limits>
#include <new>

#include "core/secret_arena.h"
#include "vault/keyfile.h"

namespace kelvora::vault {

void wipe_password_buffer(SecretText& buffer) noexcept {
  buffer.wipe();
}
void wipe_password_buffer(SecretBytes& buffer) noexcept {
  buffer.wipe();
}

AppError derivation_out_of_memory_error() {
  return AppError::message("Nepakanka atminties seifo raktui apskaičiuoti");
}

namespace {

// The derivation's working memory (the memory cost, 64 MiB by default) is secret arena memory:
// left out of core dumps, locked where the limit allows, and backed by huge pages, so that
// filling it takes a few dozen page faults instead of one per 4 KiB and its random reads miss
// the address translation cache far less often. libargon2 wipes it before it hands it back.
int allocate_derivation_memory(std::uint8_t** memory, std::size_t bytes) {
  try {
    *memory = static_cast<std::uint8_t*>(secret_arena_allocate(bytes));
  } catch (const std::bad_alloc&) {
    *memory = nullptr;  // libargon2 reports ARGON2_MEMORY_ALLOCATION_ERROR
  }
  return 0;
}

void release_derivation_memory(std::uint8_t* memory, std::size_t bytes) {
  secret_arena_release(memory, bytes);
}

// Argon2id over `secret` into `key`; the key is zero-filled when the derivation fails.
Result<void> run_argon2id(const SecretBytes& secret, const HeaderParameters& params, Key32& key) {
  if (secret.size() > std::numeric_limits<std::uint32_t>::max() ||
      params.salt.size() > std::numeric_limits<std::uint32_t>::max()) {
    return AppError::message(argon2_error_message(ARGON2_PWD_TOO_LONG));
  }
  argon2_context context{};
  context.out = key.data();
  context.outlen = static_cast<std::uint32_t>(Key32::size());
  // libargon2 only reads the password and salt; its API is not const-correct.
  context.pwd = const_cast<std::uint8_t*>(secret.data());
  context.pwdlen = static_cast<std::uint32_t>(secret.size());
  context.salt = const_cast<std::uint8_t*>(params.salt.data());
  context.saltlen = static_cast<std::uint32_t>(params.salt.size());
  context.secret = nullptr;
  context.secretlen = 0;
  context.ad = nullptr;
  context.adlen = 0;
  context.t_cost = params.iterations;
  context.m_cost = params.memory_kib;
  context.lanes = params.lanes;
  // One thread computes every lane (the key is the same for any thread count). libargon2 run
  // with more threads returns from a failed pthread_create without joining the lane threads it
  // already started, which then work on memory it has freed: a process or memory limit turned an
  // unlock, a deletion or an export into a crash.
  context.threads = 1;
  context.version = ARGON2_VERSION_13;
  context.allocate_cbk = allocate_derivation_memory;
  context.free_cbk = release_derivation_memory;
  context.flags = ARGON2_DEFAULT_FLAGS;
  const int status = argon2_ctx(&context, Argon2_id);
  if (status != ARGON2_OK) {
    key.zero();
    if (status == ARGON2_MEMORY_ALLOCATION_ERROR) return derivation_out_of_memory_error();
    return AppError::message(argon2_error_message(status));
  }
  return success();
}

}  // namespace

Result<Key32> derive_vault_key(SecretText password, std::optional<std::string> keyfile_path,
                               bool requires_keyfile, const HeaderParameters& params) {
  SecretBytes secret;
  secret.reserve(password.size() + 1 + KEYFILE_BYTES);
  secret.append(reinterpret_cast<const unsigned char*>(password.data()), password.size());
  password.wipe();

  if (requires_keyfile) {
    if (!keyfile_path.has_value()) return AppError::message("Reikalingas raktinis failas");
    if (keyfile_path->empty()) return AppError::message("Nepasirinktas raktinio failo kelias");
    auto keyfile = read_keyfile(*keyfile_path);
    if (!keyfile.ok()) return std::move(keyfile).error();
    secret.push_back(0x00);
    secret.append(keyfile->view());
    keyfile->wipe();
  }
  keyfile_path.reset();

  Key32 key;
  KELVORA_TRY(run_argon2id(secret, params, key));
  return key;
}

}  // namespace kelvora::vault
