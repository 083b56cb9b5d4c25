#include "core/secure_memory.h"

#include <openssl/crypto.h>
#include <string.h>

#include "core/secret_arena.h"

namespace kelvora {

// explicit_bzero is memset behind a compiler barrier: it runs at memset's speed on the
// file-sized buffers a save wipes, where OPENSSL_cleanse's byte-wise path is several times
// slower, and the optimiser may not remove it either.
void secure_zero(void* data, std::size_t size) noexcept {
  if (data != nullptr && size != 0) explicit_bzero(data, size);
}

__attribute__((noinline)) void scrub_stack(std::size_t bytes) noexcept {
  // A variable-length array sits below this frame; explicit_bzero is not optimised away.
  unsigned char* area = static_cast<unsigned char*>(__builtin_alloca(bytes));
  explicit_bzero(area, bytes);
  __asm__ __volatile__("" : : "r"(area) : "memory");
}

bool constant_time_equal(const void* a, const void* b, std::size_t size) noexcept {
  if (size == 0) return true;
  return CRYPTO_memcmp(a, b, size) == 0;
}

void* secret_allocate(std::size_t capacity) {
  return secret_arena_allocate(capacity);
}

void secret_release(void* data, std::size_t capacity) noexcept {
  if (data == nullptr) return;
  secure_zero(data, capacity);
  secret_arena_release(data, capacity);
}

}  // namespace kelvora
