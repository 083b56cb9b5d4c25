#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "core/json/reader.h"
#include "vault/vault_records.h"

namespace kelvora::vault {

// How a large entries list is read: cut where one entry object ends and the next begins, the
// parts read side by side on threads of their own. The default suits an unlock, which reads the
// records on a machine whose cores the key derivation has just left idle. Below two parts of
// `min_part_bytes` the list is read in one pass: threads started for the reading, and their
// parts' storage faulting in fresh, cost more than a 10,000-entry list (3.6 MB) takes to read in
// one pass into the room made for it during the key derivation.
struct EntrySplit {
  std::size_t parts = 4;
  std::size_t min_part_bytes = std::size_t{2} << 20;

  // The cut for a list whose part threads were started ahead (EntryPartWorkers): with no
  // thread to start and no fresh page to touch after the text is known, four parts of a
  // 10,000-entry list are read in under half the time of one pass.
  static constexpr EntrySplit with_ready_workers() { return EntrySplit{4, std::size_t{256} << 10}; }
};

// Threads for the parts of one entries list, started before the list can be read (while its key
// is derived). Each faults in its stack and the start of its part's storage, then waits for its
// part; one unlock uses them once. Safe to destroy unused: the threads are stopped and joined.
class EntryPartWorkers {
 public:
  // For a payload of about `text_size` bytes cut as `split` says: one thread per part after the
  // first; none when the list would be read in one pass or its parts are larger than 2 MiB (read
  // by threads started then), fewer when the system refuses more.
  EntryPartWorkers(std::size_t text_size, const EntrySplit& split);
  ~EntryPartWorkers();
  EntryPartWorkers(const EntryPartWorkers&) = delete;
  EntryPartWorkers& operator=(const EntryPartWorkers&) = delete;

  const EntrySplit& split() const { return split_; }
  std::size_t count() const { return workers_.size(); }

  struct Worker;

 private:
  friend std::size_t read_entries_in_parts(json::Reader&, std::vector<Entry>&, const EntrySplit&,
                                           EntryPartWorkers*);
  EntrySplit split_;
  std::vector<std::unique_ptr<Worker>> workers_;
  bool used_ = false;
};

// Reads the elements of the entries array that `reader` has just opened (its '[' consumed) in
// up to `split.parts` parts. Each cut is a guess from a byte scan (`},{"`); a part's entries are
// kept only when the part before it, read from a known place, ended an entry exactly at the
// cut, so that the parts together read what one reader reading on would. On success `reader`
// stands before the closing ']', `entries` (empty before) holds every entry in order, and the
// number of parts read is returned. Otherwise 0, with `reader` and `entries` unchanged: on any
// error (and when the text is too small to cut) the caller reads the list in one pass, which
// gives its error and position exactly. Parts after the first go to `workers` when given (and not
// used yet), otherwise to threads started here.
std::size_t read_entries_in_parts(json::Reader& reader, std::vector<Entry>& entries,
                                  const EntrySplit& split, EntryPartWorkers* workers = nullptr);

}  // namespace kelvora::vault
