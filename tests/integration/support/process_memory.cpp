#include "process_memory.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string_view>

namespace kelvora::testing {
namespace {

struct Region {
  unsigned long start = 0;
  unsigned long end = 0;
};

std::vector<Region> readable_regions(pid_t pid) {
  std::vector<Region> regions;
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::string line;
  while (std::getline(maps, line)) {
    Region region;
    char perms[5] = {};
    if (std::sscanf(line.c_str(), "%lx-%lx %4s", &region.start, &region.end, perms) != 3) continue;
    if (perms[0] != 'r') continue;
    // The kernel's own pages, never the process's data.
    if (line.find("[vvar]") != std::string::npos || line.find("[vsyscall]") != std::string::npos)
      continue;
    regions.push_back(region);
  }
  return regions;
}

// Counts the markers in `data` that end past its first `seen` bytes (counted before).
void count_in(std::string_view data, std::size_t seen, const std::vector<std::string>& markers,
              std::vector<std::size_t>& counts) {
  for (std::size_t i = 0; i < markers.size(); ++i) {
    for (std::size_t at = data.find(markers[i]); at != std::string_view::npos;
         at = data.find(markers[i], at + 1)) {
      if (at + markers[i].size() > seen) ++counts[i];
    }
  }
}

}  // namespace

std::optional<std::vector<std::size_t>> count_in_process_memory(
    pid_t pid, const std::vector<std::string>& markers) {
  const int mem = ::open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
  if (mem < 0) return std::nullopt;
  std::size_t longest = 0;
  for (const auto& marker : markers) longest = std::max(longest, marker.size());
  constexpr std::size_t kChunk = 1 << 20;
  std::vector<std::size_t> counts(markers.size(), 0);
  std::string buffer;
  bool read_any = false;
  for (const Region& region : readable_regions(pid)) {
    // Chunks overlap by one marker less a byte, so a marker across a chunk edge counts once.
    std::size_t carried = 0;
    for (unsigned long at = region.start; at < region.end;) {
      const std::size_t want = std::min<unsigned long>(kChunk, region.end - at);
      buffer.resize(carried + want);
      const ssize_t got = ::pread(mem, buffer.data() + carried, want, static_cast<off_t>(at));
      if (got <= 0) break;  // a guard page or a region gone meanwhile
      read_any = true;
      const std::size_t size = carried + static_cast<std::size_t>(got);
      count_in(std::string_view(buffer.data(), size), carried, markers, counts);
      carried = std::min(size, longest > 0 ? longest - 1 : 0);
      std::copy(buffer.begin() + static_cast<std::ptrdiff_t>(size - carried),
                buffer.begin() + static_cast<std::ptrdiff_t>(size), buffer.begin());
      at += static_cast<unsigned long>(got);
    }
  }
  ::close(mem);
  if (!read_any) return std::nullopt;
  return counts;
}

}  // namespace kelvora::testing
