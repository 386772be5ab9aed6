#pragma once
// The host hands out pages of the image only: a scheme that writes its tables into blocks the image must
// reach checks the image's length first.
#include "ProgAPI.h"
#include "Types.h"

namespace table {

// The image's length in bytes as the host gives it (0 when it gives none).
u64 ImageBytesGet(FlashProgAPI* host);

}  // namespace table
