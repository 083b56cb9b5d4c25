#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "core/json/reader.h"
#include "vault/vault_records.h"

namespace kelvora::vault {

// How a large entries list is read: cut where one entry object ends and the next begins, the
// parts read side by side on threads of their own. The default suits an unlock, which reads the
// records on a machine whose cores the key derivation has just left idle: one part per core the
// process may run on (at most kMostDefaultParts), none under `min_part_bytes`, so that a list of
// a few hundred entries, which takes less time to read than threads take to start, is read in
// one pass.
inline constexpr std::size_t kMostDefaultParts = 8;
class EntryPartReaders;
struct EntrySplit {
  std::size_t parts = 0;  // 0: default_entry_parts()
  std::size_t min_part_bytes = std::size_t{256} << 10;
  // Threads started ahead for the parts after the first, one part each (the list is cut in no
  // more parts than they and the caller read); without them, threads are started when the list
  // is read.
  EntryPartReaders* readers = nullptr;
};
std::size_t default_entry_parts();
// How many parts a list in a text of `text_size` bytes is read in at most, as `split` says.
std::size_t entry_parts_for(std::size_t text_size, const EntrySplit& split = EntrySplit{});

// Threads started before the entries can be read, each waiting for its part: an unlock starts
// them while the key is derived, where they only wait, so that no thread start lies between
// the key and the opened vault. Serves one reading; a set never used ends its threads when
// destroyed.
class EntryPartReaders {
 public:
  // Starts up to `threads` threads (fewer when the system refuses one).
  explicit EntryPartReaders(std::size_t threads);
  EntryPartReaders(const EntryPartReaders&) = delete;
  EntryPartReaders& operator=(const EntryPartReaders&) = delete;
  ~EntryPartReaders();

  std::size_t threads() const { return workers_.size(); }

  // Runs read_part(k) for every k in [0, parts): part 0 on the calling thread, part k on started
  // thread k - 1, and the parts beyond the threads on the calling thread after part 0. Returns
  // when all have returned. read_part must not throw.
  void read(std::size_t parts, const std::function<void(std::size_t)>& read_part);

 private:
  void serve(std::size_t k);

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  const std::function<void(std::size_t)>* job_ = nullptr;
  std::size_t parts_ = 0;
  std::size_t running_ = 0;
  bool stop_ = false;
  std::vector<std::jthread> workers_;
};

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
