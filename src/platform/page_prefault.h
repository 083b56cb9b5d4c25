#pragma once

#include <cstddef>

namespace kelvora::platform {

// Has the kernel fault in the whole pages of [data, data + bytes) for writing now, without
// changing what they hold. For memory about to be filled on a path that waits for something
// else first: the first writes later take no page faults (on this kind of machine each first
// touch of a page costs tens of microseconds). Only advice: refused or unsupported (kernels
// before 5.14), the pages fault in at the first writes as before.
void prefault_pages(void* data, std::size_t bytes) noexcept;

}  // namespace kelvora::platform
