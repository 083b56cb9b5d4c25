#include "vault/entry_parts_reader.h"

#include <sched.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>

#include "core/secret_buffer.h"
#include "core/secure_memory.h"
#include "vault/vault_records_json.h"

namespace kelvora::vault {
namespace {

constexpr std::string_view kCutMark = "},{\"";
// A lower bound on the bytes of one entry, for the parts' capacity hints (as the whole list's).
constexpr std::size_t kEntryBytesHint = 128;

// What one part read: its entries and where it stopped. `next` is the part whose first byte is
// where this one's last entry ended, or the number of parts when this one reached the ']'.
struct Part {
  std::vector<Entry> entries;
  std::optional<json::Reader> at_end;  // the reader before ']', for the part that reached it
  std::size_t next = 0;
  bool ok = false;
};

// The commas between the guessed parts: cuts[0] is unused (part 0 starts at the '['), cuts[k]
// is the ',' before part k's first entry. Fewer parts when the text has too few marks.
std::vector<std::size_t> find_cuts(std::string_view text, std::size_t from,
                                   const EntrySplit& split) {
  std::vector<std::size_t> cuts{from};
  const std::size_t rest = text.size() - from;
  const std::size_t parts = entry_parts_for(rest, split);
  if (parts < 2) return cuts;
  std::size_t searched = from;
  for (std::size_t k = 1; k < parts; ++k) {
    const std::size_t target = std::max(from + rest / parts * k, searched);
    const std::size_t mark = text.find(kCutMark, target);
    if (mark == std::string_view::npos) break;
    cuts.push_back(mark + 1);
    searched = mark + 2;
  }
  return cuts;
}

void read_part(const json::Reader& opened, const std::vector<std::size_t>& cuts, std::size_t k,
               std::size_t part_bytes, Part& out) {
  json::Reader reader = k == 0 ? opened : opened.resumed_at(cuts[k]);
  const std::size_t parts = cuts.size();
  SecretText scratch;
  try {
    if (k != 0) out.entries.reserve(part_bytes / kEntryBytesHint);
  } catch (const std::bad_alloc&) {
    // Only a hint.
  }
  std::size_t target = k + 1;
  while (true) {
    // A cut passed inside an entry was no entry boundary: that part is read by this one.
    while (target < parts && reader.offset() > cuts[target]) ++target;
    if (target < parts && reader.offset() == cuts[target]) {
      out.next = target;
      out.ok = true;
      return;
    }
    Result<bool> more = reader.next_element();
    if (!more.ok()) return;
    if (!*more) {
      out.next = parts;
      out.at_end = reader;
      out.ok = true;
      return;
    }
    // Each thread takes its texts' secret blocks from blocks of its own (see secret_arena.h).
    if (!read_entry_json(reader, scratch, out.entries.emplace_back()).ok()) return;
  }
}

// A part's read with every failure (allocation included) kept as "not read".
void read_part_guarded(const json::Reader& opened, const std::vector<std::size_t>& cuts,
                       std::size_t k, std::size_t part_bytes, Part& out) noexcept {
  try {
    read_part(opened, cuts, k, part_bytes, out);
  } catch (...) {
    out.ok = false;
  }
}

}  // namespace

std::size_t default_entry_parts() {
  cpu_set_t usable;
  CPU_ZERO(&usable);
  const int cores = sched_getaffinity(0, sizeof usable, &usable) == 0 ? CPU_COUNT(&usable) : 1;
  return std::clamp<std::size_t>(static_cast<std::size_t>(cores), 1, kMostDefaultParts);
}

std::size_t entry_parts_for(std::size_t text_size, const EntrySplit& split) {
  const std::size_t wanted = split.parts != 0 ? split.parts : default_entry_parts();
  return std::min(wanted, text_size / std::max<std::size_t>(split.min_part_bytes, 1));
}

EntryPartReaders::EntryPartReaders(std::size_t threads) {
  try {
    workers_.reserve(threads);
    for (std::size_t k = 1; k <= threads; ++k) workers_.emplace_back([this, k] { serve(k); });
  } catch (const std::exception&) {
    // Fewer threads: the parts beyond them are read on the calling thread.
  }
}

EntryPartReaders::~EntryPartReaders() {
  {
    std::lock_guard hold(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
}  // joined here

void EntryPartReaders::serve(std::size_t k) {
  std::unique_lock hold(mutex_);
  wake_.wait(hold, [&] { return job_ != nullptr || stop_; });
  if (job_ == nullptr || k >= parts_) return;
  const std::function<void(std::size_t)>& read_part = *job_;
  hold.unlock();
  read_part(k);
  hold.lock();
  if (--running_ == 0) done_.notify_one();
  hold.unlock();
  // The decoded texts passed through this thread's frames; its stack may be kept for the next
  // thread. Zeroed while the caller goes on (the set waits for it when destroyed): the stack's
  // unused pages were given back when its last thread ended, so zeroing them faults them in.
  scrub_stack();
}

void EntryPartReaders::read(std::size_t parts, const std::function<void(std::size_t)>& read_part) {
  std::size_t served = 0;
  {
    std::lock_guard hold(mutex_);
    // The threads serve one reading: a second one is read here, leaving theirs as it was.
    if (job_ == nullptr) {
      served = std::min(workers_.size(), parts == 0 ? 0 : parts - 1);
      job_ = &read_part;
      parts_ = parts;
      running_ = served;
    }
  }
  if (served != 0) wake_.notify_all();
  if (parts != 0) read_part(0);
  for (std::size_t k = served + 1; k < parts; ++k) read_part(k);
  std::unique_lock hold(mutex_);
  done_.wait(hold, [&] { return running_ == 0; });
}

std::size_t read_entries_in_parts(json::Reader& reader, std::vector<Entry>& entries,
                                  const EntrySplit& split) {
  if (!entries.empty()) return 0;
  const std::string_view text = reader.text();
  // Threads started ahead read one part each: no more parts than they and the caller read.
  EntrySplit effective = split;
  if (split.readers != nullptr) {
    const std::size_t most = split.readers->threads() + 1;
    effective.parts = split.parts != 0 ? std::min(split.parts, most) : most;
  }
  const std::vector<std::size_t> cuts = find_cuts(text, reader.offset(), effective);
  const std::size_t parts = cuts.size();
  if (parts < 2) return 0;

  std::vector<Part> read(parts);
  // The first part reads into the list itself (its room reserved by the caller); the others
  // are moved in after it.
  read[0].entries = std::move(entries);
  const std::size_t part_bytes = (text.size() - reader.offset()) / parts;
  // Threads started ahead, or started here for this reading (ended on return, so that they
  // scrub their stacks while the parts are put together).
  std::optional<EntryPartReaders> started;
  {
    EntryPartReaders* readers = split.readers;
    if (readers == nullptr) readers = &started.emplace(parts - 1);
    readers->read(parts,
                  [&](std::size_t k) { read_part_guarded(reader, cuts, k, part_bytes, read[k]); });
  }

  // The chain of parts each of which began where a part read from a known place ended.
  entries = std::move(read[0].entries);
  std::size_t used = 0;
  std::size_t count = 0;
  std::size_t last = 0;
  for (std::size_t k = 0; k < parts; k = read[k].next) {
    if (!read[k].ok) {
      entries.clear();
      return 0;
    }
    ++used;
    count += k == 0 ? entries.size() : read[k].entries.size();
    last = k;
  }
  try {
    entries.reserve(count);
  } catch (const std::bad_alloc&) {
    entries.clear();
    return 0;
  }
  const json::Reader at_end = *read[last].at_end;
  for (std::size_t k = read[0].next; k < parts;) {
    Part& part = read[k];
    std::move(part.entries.begin(), part.entries.end(), std::back_inserter(entries));
    k = part.next;
    part = Part{};  // released as soon as moved
  }
  reader = at_end;
  return used;
}

}  // namespace kelvora::vault
