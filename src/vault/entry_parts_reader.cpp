#include "vault/entry_parts_reader.h"

#include <sched.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string_view>

#include "core/secret_buffer.h"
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

// The parts of the chain each of which began where a part read from a known place ended, moved
// in after the first part's entries (already in `entries`). Sets `reader` to the end of the list
// and returns the number of parts used; 0, with `entries` emptied, when a part of the chain
// failed or the list cannot grow.
std::size_t put_together(std::vector<Part>& read, std::vector<Entry>& entries,
                         json::Reader& reader) {
  const std::size_t parts = read.size();
  std::size_t used = 0;
  std::size_t count = entries.size();
  std::size_t last = 0;
  for (std::size_t k = 0; k < parts; k = read[k].next) {
    if (!read[k].ok) {
      entries.clear();
      return 0;
    }
    ++used;
    if (k != 0) count += read[k].entries.size();
    last = k;
  }
  try {
    entries.reserve(count);
  } catch (const std::bad_alloc&) {
    entries.clear();
    return 0;
  }
  for (std::size_t k = read[0].next; k < parts;) {
    Part& part = read[k];
    std::move(part.entries.begin(), part.entries.end(), std::back_inserter(entries));
    k = part.next;
    part.entries = std::vector<Entry>();  // released as soon as moved
  }
  reader = *read[last].at_end;
  return used;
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

std::size_t read_entries_in_parts(json::Reader& reader, std::vector<Entry>& entries,
                                  const EntrySplit& split) {
  if (!entries.empty()) return 0;
  const std::string_view text = reader.text();
  // Threads started ahead read one part each: no more parts than they and the caller read.
  EntrySplit effective = split;
  if (split.threads != nullptr) {
    const std::size_t most = split.threads->threads() + 1;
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
  // Threads started ahead, or started here for this reading and ended once it is read, so that
  // they end while the parts are put together.
  std::optional<PartThreads> started;
  PartThreads* threads = split.threads;
  if (threads == nullptr) threads = &started.emplace(parts - 1);
  threads->run(parts,
               [&](std::size_t k) { read_part_guarded(reader, cuts, k, part_bytes, read[k]); });
  if (started) started->end();
  entries = std::move(read[0].entries);
  return put_together(read, entries, reader);
}

}  // namespace kelvora::vault
