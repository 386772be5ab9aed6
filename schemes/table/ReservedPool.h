#pragma once
// What the schemes that replace bad blocks from a reserved pool by their rank share: the per-socket
// replacement arrays as the translation walks take them, and the pool's limit on a socket's bad blocks.
#include <array>

#include "HostMemory.h"
#include "bbm/BadBlockMgr.h"
#include "bbm/SchemeChecks.h"

namespace table {

inline std::array<const u32*, MAX_SOCKET_NUM> ReplacementArrays(const HostMem<u32> (&arrays)[MAX_SOCKET_NUM]) {
  return {arrays[0].Get(), arrays[1].Get(), arrays[2].Get(), arrays[3].Get()};
}

// The default checks, then a socket with more bad blocks than `reserved` is reported and joins `rejected`;
// true when the host ends the job.
inline bool PoolLimitCheck(BadBlockMgr& s, u32 reserved, u16& rejected) {
  return BadBlockMgr::SchemeChecks::MaxBadBlocksCheck(
      s, reserved, "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n", BadBlockMgr::SocketShown::Reversed,
      rejected);
}

}  // namespace table
