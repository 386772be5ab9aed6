#include "schemes/table/ImageReach.h"

#include <cstdlib>

namespace table {

u64 ImageBytesGet(FlashProgAPI* host) {
  const char* text = host->InfoStringGet(INFO_USER_DATA_SIZE);
  return text != nullptr ? std::strtoull(text, nullptr, 10) : 0;
}

}  // namespace table
