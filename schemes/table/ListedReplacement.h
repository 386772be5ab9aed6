#pragma once
// The replacement a socket's list holds for a block, for schemes that keep it in the list entries.
#include <algorithm>

#include "bbm/BadBlockMgr.h"

namespace table {

// The entry's replacement where one of the count entries lists blk, else blk itself.
inline u32 ListedReplacement(const BadBlockMgr::BadBlkTable* list, u32 count, u32 blk) {
  const BadBlockMgr::BadBlkTable* end = list + count;
  const BadBlockMgr::BadBlkTable* entry =
      std::find_if(list, end, [blk](const BadBlockMgr::BadBlkTable& e) { return e.dwBlkNum == blk; });
  return entry == end ? blk : entry->dwReplBlk;
}

}  // namespace table
