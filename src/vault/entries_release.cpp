#include "vault/entries_release.h"

#include <algorithm>
#include <functional>
#include <new>

namespace kelvora::vault {
namespace {

// Fewer entries than this to a part take less time to release than a sleeping thread takes to
// wake on a virtual machine.
constexpr std::size_t kLeastEntriesPerPart = 1000;

void release_in_parts(std::vector<Entry>& entries, PartThreads& threads) {
  const std::size_t parts = std::min(threads.threads() + 1, entries.size() / kLeastEntriesPerPart);
  if (parts < 2) return;
  const std::size_t per_part = (entries.size() + parts - 1) / parts;
  threads.run(parts, [&](std::size_t k) {
    const std::size_t first = std::min(entries.size(), k * per_part);
    const std::size_t last = std::min(entries.size(), first + per_part);
    // Each element is left an empty entry: the list itself is released on the caller.
    for (std::size_t i = first; i < last; ++i) entries[i] = Entry{};
  });
}

}  // namespace

void release_entries(std::vector<Entry>& entries, PartThreads* threads) noexcept {
  if (threads != nullptr) {
    try {
      release_in_parts(entries, *threads);
    } catch (const std::bad_alloc&) {
      // No room for the job: the entries are released below, one after another.
    }
  }
  std::vector<Entry>().swap(entries);
}

}  // namespace kelvora::vault
