#pragma once
// The Pantech system block as the scheme tests expect it: built from its fields, and read back from the
// eight device-format pages, each sector's parity checked on the way.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "ecc/ReedSolomon.h"
#include "hw/ByteOrder.h"
#include "schemes/fs/BBMgr_PantechH9_Skip.h"

namespace pantech {

// The system block a socket should carry, built from the drive records and the bad blocks each drive met.
inline std::vector<u8> ModelSystemBlock(const std::vector<u32> (&met)[3]) {
  std::vector<u8> sys(BBMgr_PantechH9_Skip::kSystemBlockBytes, 0xFF);
  const char version[] = "OKNFS_SYS_FAT_100S";
  std::memcpy(&sys[0], version, sizeof version);
  std::memcpy(&sys[15872], version, sizeof version);
  const u32 params[] = {3, 13, 11};
  for (u32 i = 0; i < 3; ++i) hw::StoreLE32(&sys[512 + 4 * i], params[i]);
  const u32 records[3][3] = {{0x00010001, 16, 6128}, {0x00010001, 6144, 10240}, {0x00010001, 16384, 16384}};
  const u32 recordAt[3] = {528, 692, 856};
  for (u32 d = 0; d < 3; ++d) {
    for (u32 i = 0; i < 3; ++i) hw::StoreLE32(&sys[recordAt[d] + 4 * i], records[d][i]);
    const u32 section = 2560 + 2048 * d;
    std::memcpy(&sys[section], "OKNFS1S0", 8);
    std::memcpy(&sys[4600 + 2048 * d], "OKNFS1S0", 8);
    hw::StoreLE32(&sys[section + 8], static_cast<u32>(met[d].size()));
    for (std::size_t m = 0; m < met[d].size(); ++m) hw::StoreLE32(&sys[section + 12 + 4 * m], met[d][m] * 16);
  }
  return sys;
}

// Page `page` (0 to 7) of the block holding the system block, 2,112 bytes each.
using PageSource = std::function<std::vector<u8>(u32 page)>;

inline std::vector<u8> DecodeSystemPages(const PageSource& pageOf) {
  std::vector<u8> sys(BBMgr_PantechH9_Skip::kSystemBlockBytes);
  for (u32 page = 0; page < 8; ++page) {
    const std::vector<u8> dev = pageOf(page);
    EXPECT_EQ(dev.size(), 2112u);
    if (dev.size() != 2112u) continue;
    for (u32 k = 0; k < 4; ++k) {
      const u8* sector = &dev[528 * k];
      u8 message[520];
      for (u32 i = 0; i < 520; ++i) message[i] = sector[(i & ~3u) + 3 - (i & 3u)];
      u8 coded[528];
      ecc::shm_gen_ecc520(message, coded);
      EXPECT_TRUE(std::equal(coded, coded + 528, sector)) << "page " << page << " sector " << k;
      std::memcpy(&sys[2048 * page + 512 * k], message, 512);
      const bool moved = page < 2;
      if (moved && k == 0) std::memcpy(&sys[2048 * page + 2000], message + 512, 4);
      for (u32 i = (moved && k == 0) ? 516 : 512; i < 520; ++i) EXPECT_EQ(message[i], 0xFF) << page << k << i;
      if (moved && k == 3) {
        for (u32 i = 464; i < 468; ++i) EXPECT_EQ(message[i], 0xFF) << page << i;
      }
    }
  }
  return sys;
}

}  // namespace pantech
