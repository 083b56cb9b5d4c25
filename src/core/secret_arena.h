#pragma once

#include <cstddef>

namespace kelvora {

// Memory for secret buffers, apart from the ordinary heap: pages locked in memory where the
// process's limit allows (silently unlocked where it does not) and left out of core dumps.
// Locking and the dump flag are set once per mapping, never per block: a lock does not nest
// (unlocking one block would unlock the page it shares with others), and per-block flags would
// split the mappings beyond the kernel's map count. Small blocks come from size classes carved
// out of 1 MiB chunks and are reused through free lists, under one mutex; larger blocks get their
// own mapping (from 2 MiB on, starting on a huge-page boundary and advised to use huge pages),
// unmapped on release. Safe to use from any thread.

// The largest block served from the chunks; larger ones are mapped on their own.
inline constexpr std::size_t SECRET_ARENA_LARGEST_SMALL_BLOCK = 64 * 1024;
// Size of each chunk the small blocks are carved from.
inline constexpr std::size_t SECRET_ARENA_CHUNK_BYTES = 1024 * 1024;

// Returns a block of at least capacity bytes, aligned like ::operator new; throws
// std::bad_alloc when no memory can be mapped. capacity 0 gives nullptr.
void* secret_arena_allocate(std::size_t capacity);
// Gives back a block with the capacity it was allocated with. The caller has zeroed it.
void secret_arena_release(void* block, std::size_t capacity) noexcept;

// Called with every released block after it was zeroed and before it can be reused, so a test
// can check that no secret byte is left in it. Null (the default) calls nothing.
using SecretReleaseObserver = void (*)(const void* block, std::size_t capacity) noexcept;
void set_secret_release_observer(SecretReleaseObserver observer) noexcept;

}  // namespace kelvora
