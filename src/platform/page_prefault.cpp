#include "platform/page_prefault.h"

#include "platform/whole_page_advice.h"

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace kelvora::platform {

void prefault_pages(void* data, std::size_t bytes) noexcept {
  advise_whole_pages(data, bytes, MADV_POPULATE_WRITE);
}

}  // namespace kelvora::platform
