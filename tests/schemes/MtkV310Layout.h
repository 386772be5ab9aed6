#pragma once
// The MTK V310 job of the scheme's tests: its IM file, the sockets' bad blocks and what each socket holds.
#include <cstring>
#include <utility>
#include <vector>

#include "MtkImModel.h"
#include "bbm/BadBlockMgr.h"
#include "ecc/Bch4.h"
#include "hw/ByteOrder.h"

namespace imtest {

// Boot entries 0 and 1, code image 0, code image 1 with its first block on its last slot and mapping-table
// pages, then one FS image of two regions (header block 12, map block 13, data 14-15; header 16, map 17, data
// 18). The physical block list names every block in order.
inline ImImage V310JobImage() {
  ImImage im = ImageOf({{1, 1, 0, 0}, {2, 2, 0, 3}}, {{5, 2, 0, 0}, {8, 3, 0x41, 0}, {12, 7, 0x04, 0}},
                       [] {
                         std::vector<u32> list(32);
                         for (u32 k = 0; k < 32; ++k) list[k] = k;
                         return list;
                       }());
  const auto region = [&im](u32 blk, std::vector<u32> words, std::vector<u32> entries) {
    const u32 at = blk * kPagesPerBlock * kMain;
    for (u32 w = 0; w < words.size(); ++w) im.Put32(at + 4 * w, words[w]);
    for (u32 k = 0; k < entries.size(); ++k) im.Put32(at + 48 + 4 * k, entries[k]);
  };
  const auto entry = [](u32 block, u32 tag) { return block << 8 | tag; };
  region(12, {1, 4, 8, 2, 0, 4, 0, 600},
         {entry(20, 2), entry(21, 1), entry(22, 0), entry(23, 0), entry(24, 2), entry(25, 2), entry(26, 0),
          entry(27, 0)});
  region(16, {1, 1, 3, 1, 0, 1, 0, 16}, {entry(28, 0), entry(29, 0), entry(19, 0)});
  // Every page of blocks 1 to 18 but the region headers gets content of its own.
  for (u32 blk = 1; blk < 19; ++blk) {
    if (blk == 12 || blk == 16) continue;
    for (u32 x = 0; x < kPagesPerBlock * kMain; ++x) im.Put8(blk * kPagesPerBlock * kMain + x, static_cast<u8>(blk * 31 + x));
  }
  return im;
}

// DUT 1 loses blocks inside the boot area, DUT 2 a slot of code image 0, DUT 3 an FS home block and the last
// tag-0 map entry.
const std::vector<u32> kV310Bad[4] = {{}, {3, 9, 31}, {5}, {20, 27}};

// What each socket holds, worked out from the layout by hand.
struct V310Expected {
  u32 dummy;
  std::vector<std::pair<u32, u32>> map;  // logical -> physical
  u32 codeReserveEnd;
  u32 image1First, image1ReserveEnd;    // pages
  u32 image1FirstBlk, image1LastBlk;
  u32 slotOf9, slotOf10;
};

const V310Expected kV310Expected[4] = {
    {31, {{1, 0}, {2, 1}, {3, 2}, {5, 4}, {6, 5}, {8, 8}, {9, 6}, {10, 7}, {13, 27}, {14, 20}, {15, 21}, {17, 19}, {18, 28}},
     5, 24, 35, 6, 8, 6, 7},
    {30, {{1, 0}, {2, 1}, {3, 2}, {5, 4}, {6, 5}, {8, 8}, {9, 6}, {10, 7}, {13, 27}, {14, 20}, {15, 21}, {17, 19}, {18, 28}},
     5, 24, 35, 6, 8, 6, 7},
    {31, {{1, 0}, {2, 1}, {3, 2}, {5, 4}, {6, 6}, {8, 9}, {9, 7}, {10, 8}, {13, 27}, {14, 20}, {15, 21}, {17, 19}, {18, 28}},
     6, 28, 39, 7, 9, 7, 8},
    {31, {{1, 0}, {2, 1}, {3, 2}, {5, 4}, {6, 5}, {8, 8}, {9, 6}, {10, 7}, {13, 26}, {14, 24}, {15, 21}, {17, 19}, {18, 28}},
     5, 24, 35, 6, 8, 6, 7},
};

// The logical blocks the job programs.
const std::vector<u32> kV310Programmed = {0, 1, 2, 3, 5, 6, 8, 9, 10, 13, 14, 15, 17, 18};

// Page `page` of logical block blk as socket d's device must hold it: the image's page (a 512-byte page is one
// sector, so the device format is the image's), or the page the socket's placement rewrites, with its code.
inline std::vector<u8> V310ExpectedPage(const std::vector<u8>& image, int dut, u32 blk, u32 page) {
  const V310Expected& e = kV310Expected[dut];
  if (blk == 0) {
    std::vector<u8> remark(kPage, 0xFF);
    if (page == 0) {
      std::memcpy(remark.data(), "REMARKED BLOCK", 14);
      remark[512] = 0x34;
      remark[513] = 0x12;
    }
    return remark;
  }
  const auto at = image.begin() + (std::size_t{blk} * kPagesPerBlock + page) * kPage;
  std::vector<u8> p(at, at + kPage);
  const auto put = [&p](u32 offset, u32 value) { hw::StoreLE32(&p[offset], value); };
  if (blk == 1 && page == 1) {
    put(12, 4);
    put(16, 16);
    put(28, 4);
    put(32, 16);
  } else if (blk == 5 && page == 0) {
    put(64, 4);
  } else if (blk == 5 && page == 2) {
    put(20, 3);
    put(24, 4);
    put(28, e.codeReserveEnd);
    put(52, e.image1First);
    put(56, e.image1ReserveEnd);
  } else if (blk == 5 && page == 3) {
    for (u32 w = 0; w < 4; ++w) put(128 + 4 * w, 0xFFFFFFFFu);
    put(8, e.image1FirstBlk);
    put(12, e.image1LastBlk);
    put(16, e.image1LastBlk);
    u32 sum = 0;
    for (u32 offset = 0; offset < 268; offset += 4) sum += hw::LoadLE32(&p[offset]);
    put(268, sum);
  } else if (blk == 8 && page == 0) {
    put(0, e.slotOf9);
    put(4, e.slotOf10);
  } else if (blk == 13 && page < 2 && dut == 3) {
    // Data block 14 took entry 4: 4 / 4 tags = 1 at map byte 0, 2 in tag 2's word at 600 - 16 + 4.
    hw::StoreLE16(&p[page == 0 ? 0 : 588 - 512], page == 0 ? 1 : 2);
  } else {
    return p;
  }
  ecc::make_ecc_512_4bit_v31(p.data());
  return p;
}

inline u32 V310Phys(int dut, u32 blk) {
  if (blk == 0) return kV310Expected[dut].dummy;
  for (const auto& [logical, physical] : kV310Expected[dut].map) {
    if (logical == blk) return physical;
  }
  return BadBlockMgr::kNoBlock;
}

}  // namespace imtest
