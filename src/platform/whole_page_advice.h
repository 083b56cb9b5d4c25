#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

namespace kelvora::platform {

// Gives the kernel `advice` for the whole pages inside [data, data + bytes): a page at either end
// may belong to memory of others. Only advice: refused or unsupported, nothing changes.
inline void advise_whole_pages(void* data, std::size_t bytes, int advice) noexcept {
  if (data == nullptr || bytes == 0) return;
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (begin + page - 1) / page * page;
  const std::uintptr_t last = (begin + bytes) / page * page;
  if (last <= first) return;
  (void)madvise(reinterpret_cast<void*>(first), last - first, advice);
}

}  // namespace kelvora::platform
