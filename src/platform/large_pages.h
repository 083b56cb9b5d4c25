#pragma once

#include <cstddef>

namespace kelvora::platform {

// Asks the kernel to back the whole pages of [data, data + bytes) with transparent huge pages
// where it can. On a machine where each first touch of a small page is costly, a buffer of many
// MiB filled once (the records of a large vault) then takes a few faults instead of thousands.
// Only advice: refused or unsupported, the memory stays as it was.
void advise_huge_pages(void* data, std::size_t bytes) noexcept;

}  // namespace kelvora::platform
