#pragma once

#include <cstddef>
#include <vector>

#include "core/json/reader.h"
#include "vault/part_threads.h"
#include "vault/vault_records.h"

namespace kelvora::vault {

// How a large entries list is read: cut where one entry object ends and the next begins, the
// parts read side by side on threads of their own. The default suits an unlock, which reads the
// records on a machine whose cores the key derivation has just left idle: one part per core the
// process may run on (at most kMostDefaultParts), none under `min_part_bytes`, so that a list of
// a few hundred entries, which takes less time to read than threads take to start, is read in
// one pass.
inline constexpr std::size_t kMostDefaultParts = 8;
struct EntrySplit {
  std::size_t parts = 0;  // 0: default_entry_parts()
  std::size_t min_part_bytes = std::size_t{256} << 10;
  // Threads started ahead for the parts after the first, one part each (the list is cut in no
  // more parts than they and the caller read); without them, threads are started when the list
  // is read.
  PartThreads* threads = nullptr;
};
std::size_t default_entry_parts();
// How many parts a list in a text of `text_size` bytes is read in at most, as `split` says.
std::size_t entry_parts_for(std::size_t text_size, const EntrySplit& split = EntrySplit{});

// Reads the elements of the entries array that `reader` has just opened (its '[' consumed) in
// up to `split.parts` parts. Each cut is a guess from a byte scan (`},{"`); a part's entries are
// kept only when the part before it, read from a known place, ended an entry exactly at the
// cut, so that the parts together read what one reader reading on would. On success `reader`
// stands before the closing ']', `entries` (empty before) holds every entry in order, and the
// number of parts read is returned. Otherwise 0, with `reader` and `entries` unchanged: on any
// error (and when the text is too small to cut) the caller reads the list in one pass, which
// gives its error and position exactly.
std::size_t read_entries_in_parts(json::Reader& reader, std::vector<Entry>& entries,
                                  const EntrySplit& split);

}  // namespace kelvora::vault
