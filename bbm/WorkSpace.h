#pragma once
// The host's work space (FlashProgAPI::WorkSpaceGet), where schemes keep per-socket copies of the pages they
// write themselves; PageData.h hands those copies out.
#include "bbm/BadBlockMgr.h"

class BadBlockMgr::WorkSpace {
 public:
  // The host's work space and its size; error 545 when it is below minBytes.
  static u8* WorkSpaceTables(const BadBlockMgr& s, u32 minBytes, u32* size);
};
