#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace kelvora::testing {

// How often each of `markers` occurs in the readable memory of process `pid`, read through
// /proc/<pid>/maps and /proc/<pid>/mem (the same user, or root). None when the memory cannot be
// read at all (another user's process, or one that is not dumpable without root).
std::optional<std::vector<std::size_t>> count_in_process_memory(
    pid_t pid, const std::vector<std::string>& markers);

}  // namespace kelvora::testing
