#include "vault/entry_parts_reader.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>

#include "core/secret_buffer.h"
#include "core/secure_memory.h"
#include "platform/page_prefault.h"
#include "vault/vault_records_json.h"

namespace kelvora::vault {
namespace {

constexpr std::string_view kCutMark = "},{\"";
// A lower bound on the bytes of one entry, for the parts' capacity hints (as the whole list's).
constexpr std::size_t kEntryBytesHint = 128;

// The bytes of one entry in a typical vault's payload: the share of a part's room worth faulting
// in ahead.
constexpr std::size_t kTypicalEntryBytes = 320;
// The largest part given a worker and a room ahead. A larger list is read by threads started when
// it is read, as without workers: a room reserved whole would be mostly unused by a list padded or
// made of large entries, and then wiped over its whole capacity at release; and there the thread
// starts and faults are a small share of the reading.
constexpr std::size_t kMostRoomPartBytes = std::size_t{2} << 20;

// A part's room: its entries list and packed texts, reserved as read_part reserves them.
void reserve_part(std::size_t part_bytes, std::vector<Entry>& entries, PackedEntryTexts& texts) {
  try {
    entries.reserve(part_bytes / kEntryBytesHint);
    texts.entries.reserve(part_bytes / kEntryBytesHint);
    texts.bytes.reserve(part_bytes);
  } catch (const std::bad_alloc&) {
    // Only a hint.
  }
}

// The share of a part's room a typical vault's entries fill, faulted in.
void prefault_part(std::size_t part_bytes, std::vector<Entry>& entries, PackedEntryTexts& texts) {
  const std::size_t typical = part_bytes / kTypicalEntryBytes;
  platform::prefault_pages(entries.data(), std::min(entries.capacity(), typical) * sizeof(Entry));
  platform::prefault_pages(texts.entries.data(), std::min(texts.entries.capacity(), typical) *
                                                     sizeof(PackedEntryTexts::Spans));
  // About half of an entry's bytes are its texts; the rest is keys, UUIDs and times.
  platform::prefault_pages(texts.bytes.data(), std::min(texts.bytes.capacity(), part_bytes / 2));
}

// What one part read: its entries and where it stopped. `next` is the part whose first byte is
// where this one's last entry ended, or the number of parts when this one reached the ']'.
struct Part {
  std::vector<Entry> entries;
  PackedEntryTexts texts;              // the entries' texts, for every part but the first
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
  std::size_t parts = std::min(split.parts, rest / std::max<std::size_t>(split.min_part_bytes, 1));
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
  if (k != 0) reserve_part(part_bytes, out.entries, out.texts);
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
    Entry& entry = out.entries.emplace_back();
    // The first part runs on the calling thread and keeps its texts as it reads them; the others
    // pack theirs into one buffer each: the secret arena's small blocks are served under one
    // lock, and threads taking them by the thousand mostly wait for each other.
    const Result<void> read = k == 0 ? read_entry_json(reader, scratch, entry)
                                     : read_entry_json_packed(reader, scratch, out.texts, entry);
    if (!read.ok()) return;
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

// One waiting thread and its part's room. `job` and the flags are guarded by `mutex`; the room
// is the thread's own until its job hands it to the part.
struct EntryPartWorkers::Worker {
  // Reads one part, given the worker's room; `context` outlives the job.
  struct Job {
    void (*read)(void* context, std::vector<Entry>& room, PackedEntryTexts& texts) noexcept;
    void* context;
  };

  std::mutex mutex;
  std::condition_variable changed;
  Job job{};
  bool posted = false;
  bool done = false;
  bool stopping = false;
  std::vector<Entry> entries;
  PackedEntryTexts texts;
  std::thread thread;

  void run(std::size_t part_bytes) noexcept {
    reserve_part(part_bytes, entries, texts);
    prefault_part(part_bytes, entries, texts);
    // Faults in the stack the part's reading will use (and clears it, as after the job).
    scrub_stack();
    std::unique_lock<std::mutex> hold(mutex);
    changed.wait(hold, [&] { return stopping || posted; });
    if (!posted) return;
    hold.unlock();
    job.read(job.context, entries, texts);
    scrub_stack();
    hold.lock();
    done = true;
    changed.notify_all();
  }

  void post(Job part_job) noexcept {
    {
      std::lock_guard<std::mutex> hold(mutex);
      job = part_job;
      posted = true;
    }
    changed.notify_all();
  }

  void wait_done() {
    std::unique_lock<std::mutex> hold(mutex);
    changed.wait(hold, [&] { return done; });
  }
};

EntryPartWorkers::EntryPartWorkers(std::size_t text_size, const EntrySplit& split) : split_(split) {
  const std::size_t parts =
      std::min(split.parts, text_size / std::max<std::size_t>(split.min_part_bytes, 1));
  if (parts < 2) return;
  const std::size_t part_bytes = text_size / parts;
  if (part_bytes > kMostRoomPartBytes) return;
  try {
    workers_.reserve(parts - 1);
    for (std::size_t k = 1; k < parts; ++k) {
      auto worker = std::make_unique<Worker>();
      Worker* const slot = worker.get();
      worker->thread = std::thread([slot, part_bytes] { slot->run(part_bytes); });
      workers_.push_back(std::move(worker));
    }
  } catch (const std::exception&) {
    // Fewer workers (or none): the parts without one get a thread of their own when read.
  }
}

EntryPartWorkers::~EntryPartWorkers() {
  for (const auto& worker : workers_) {
    {
      std::lock_guard<std::mutex> hold(worker->mutex);
      worker->stopping = true;
    }
    worker->changed.notify_all();
    worker->thread.join();
  }
}

std::size_t read_entries_in_parts(json::Reader& reader, std::vector<Entry>& entries,
                                  const EntrySplit& split, EntryPartWorkers* workers) {
  if (!entries.empty()) return 0;
  const std::string_view text = reader.text();
  const std::vector<std::size_t> cuts = find_cuts(text, reader.offset(), split);
  const std::size_t parts = cuts.size();
  if (parts < 2) return 0;

  std::vector<Part> read(parts);
  // The first part reads into the list itself (its room reserved by the caller); the others
  // are moved in after it.
  read[0].entries = std::move(entries);
  const std::size_t part_bytes = (text.size() - reader.offset()) / parts;
  // Workers started ahead take the first parts after part 0, each with the room it made.
  std::vector<EntryPartWorkers::Worker*> ready;
  if (workers != nullptr && !workers->used_) {
    workers->used_ = true;
    for (std::size_t i = 0; i < workers->workers_.size() && i + 1 < parts; ++i) {
      ready.push_back(workers->workers_[i].get());
    }
  }
  struct ReadyPart {
    const json::Reader* opened;
    const std::vector<std::size_t>* cuts;
    std::size_t k;
    std::size_t part_bytes;
    Part* out;
  };
  std::vector<ReadyPart> ready_parts;
  ready_parts.reserve(ready.size());
  const auto read_ready = [](void* context, std::vector<Entry>& room,
                             PackedEntryTexts& texts) noexcept {
    const auto& part = *static_cast<const ReadyPart*>(context);
    part.out->entries = std::move(room);
    part.out->texts = std::move(texts);
    read_part_guarded(*part.opened, *part.cuts, part.k, part.part_bytes, *part.out);
  };
  {
    std::vector<std::jthread> started;
    started.reserve(parts - 1);
    for (std::size_t k = 1; k < parts; ++k) {
      if (k <= ready.size()) {
        ready_parts.push_back(ReadyPart{&reader, &cuts, k, part_bytes, &read[k]});
        ready[k - 1]->post({read_ready, &ready_parts.back()});
        continue;
      }
      try {
        started.emplace_back([&, k] {
          read_part_guarded(reader, cuts, k, part_bytes, read[k]);
          // The decoded texts passed through this thread's frames; its stack may be kept for
          // the next thread.
          scrub_stack();
        });
      } catch (const std::exception&) {
        // No thread (or no memory for one). Nothing may escape here: the workers posted above
        // read into `read` until they are waited for below.
        read_part_guarded(reader, cuts, k, part_bytes, read[k]);
      }
    }
    read_part_guarded(reader, cuts, 0, part_bytes, read[0]);
    for (EntryPartWorkers::Worker* worker : ready) worker->wait_done();
  }  // the others joined here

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
    for (std::size_t i = 0; i < part.entries.size(); ++i) {
      Entry& entry = entries.emplace_back(std::move(part.entries[i]));
      unpack_entry_texts(part.texts, i, entry);
    }
    k = part.next;
    part = Part{};  // released (and its texts wiped) as soon as moved
  }
  reader = at_end;
  return used;
}

}  // namespace kelvora::vault
