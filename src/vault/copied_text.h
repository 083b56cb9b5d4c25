#pragma once

#include "core/secret_buffer.h"
#include "core/uuid.h"

namespace kelvora::vault {

// The last text the program put on the clipboard; the text is wiped when the record is released.
struct CopiedText {
  SecretText text;
  Uuid copy_id;
};

}  // namespace kelvora::vault
