#pragma once

#include <cstddef>

namespace kelvora {

// Memory for secret buffers, apart from the ordinary heap: pages locked in memory where the
// process's limit allows (silently unlocked where it does not) and left out of core dumps.
// Locking and the dump flag are set once per mapping, never per block: a lock does not nest
// (unlocking one block would unlock the page it shares with others), and per-block flags would
// split the mappings beyond the kernel's map count. Small blocks come from size classes carved
// out of 1 MiB chunks and are reused through free lists: each thread keeps a few of each class
// for itself and takes or hands back whole batches under the shared lock (all it holds when it
// ends), so threads reading records side by side do not wait for each other at every text.
// Larger blocks get their own mapping
// (from 2 MiB on, starting on a huge-page boundary and advised to use huge pages), and the few
// largest released ones are kept (zero, unlocked) for the next block they fit.
// Safe to use from any thread.

// The largest block served from the chunks; larger ones are mapped on their own.
inline constexpr std::size_t SECRET_ARENA_LARGEST_SMALL_BLOCK = 64 * 1024;
// Size of each chunk the small blocks are carved from.
inline constexpr std::size_t SECRET_ARENA_CHUNK_BYTES = 1024 * 1024;
// How many released large blocks stay mapped for reuse: the file-sized buffers one save holds.
inline constexpr std::size_t SECRET_ARENA_KEPT_LARGE_BLOCKS = 4;

// Returns a block of at least capacity bytes, aligned like ::operator new; throws
// std::bad_alloc when no memory can be mapped. capacity 0 gives nullptr.
void* secret_arena_allocate(std::size_t capacity);
// Gives back a block with the capacity it was allocated with. The caller has zeroed it.
void secret_arena_release(void* block, std::size_t capacity) noexcept;
// Makes a large block hold new_capacity bytes without copying it: within its mapping, or by
// moving its pages into a larger mapping (nothing is left at the old address, and the lock and
// dump flags go with the pages). Returns the block's address, moved or not, or nullptr when it
// cannot grow that way (a small block, or the system refused); the block is unchanged then.
void* secret_arena_grow(void* block, std::size_t capacity, std::size_t new_capacity) noexcept;

// The bytes of released large blocks kept mapped for reuse, and a call that unmaps them all
// (for a process done with large secrets, and for measuring memory without them).
std::size_t secret_arena_kept_bytes() noexcept;
void secret_arena_release_kept() noexcept;

// Called with every released block after it was zeroed and before it can be reused, so a test
// can check that no secret byte is left in it. Null (the default) calls nothing.
using SecretReleaseObserver = void (*)(const void* block, std::size_t capacity) noexcept;
void set_secret_release_observer(SecretReleaseObserver observer) noexcept;

}  // namespace kelvora
