// The Motorola scheme: bad image blocks replaced from the pool below the device's last M blocks, the remap
// and bad-block tables with their markers and codes on each socket's five highest good blocks.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "SchemeRig.h"
#include "ecc/HammingWords.h"
#include "schemes/table/BBMgr_Motorola_NAND.h"

namespace {
using rig::BlockSet;
using rig::DutBlocks;

// A small device on which the limits can be counted by hand: T = 64 - 8 = 56 is the end of the
// programmed blocks.
constexpr u32 kBlocks = 64;
constexpr u32 kBadMax = 8;
constexpr u32 kFirstTable = kBlocks - kBadMax - 5;  // T - 5 = 51
// The same number as kFirstTable, but a physical block where that one is logical. Logical blocks
// 51 to 55 carry the tables and are translated to the highest good blocks, which leaves physical
// 51 and up free for replacements.
constexpr u32 kPool = kBlocks - kBadMax - 5;        // R0 = 51

// What the model expects of one socket: replacements, table blocks, the two tables' main areas as bus bytes.
struct SocketModel {
  std::map<u32, u32> replacement;
  std::vector<u32> tableBlock;  // logical T - 5 .. T - 1
  std::vector<u8> bbt;
  std::vector<u8> bbm;
};

// Works out a socket's expected state independently of the scheme. It needs at least five good
// blocks, or the search for table blocks would run below block 0.
SocketModel Model(const BlockSet& bad, u32 mainBytes, u32 wordBytes) {
  SocketModel m;
  for (u32 blk = kBlocks; m.tableBlock.size() < 5;)
    if (bad.count(--blk) == 0) m.tableBlock.push_back(blk);
  // FF is the resting state of both tables: a good block has both its bits set, and a block
  // without a replacement has the entry FFFF.
  m.bbt.assign(mainBytes, 0xFF);
  m.bbm.assign(mainBytes, 0xFF);
  u32 next = kPool;
  for (u32 blk : bad) {
    // Bit pair 2 (b mod 4) of block b's byte, counted in the bus word (16 bits: the low byte comes second).
    const u32 bit = 2 * (blk % (4 * wordBytes));
    // Block 10 on an 8-bit bus has bit 4 of byte 2, so FF becomes CF there. On 16 bits a word
    // holds 8 blocks: block 10 is again at bit 4, in word 1, whose low byte is byte 3.
    const u32 byte = blk / (4 * wordBytes) * wordBytes + (wordBytes == 2 && bit < 8 ? 1 : 0);
    m.bbt[byte] = static_cast<u8>(m.bbt[byte] & ~(3u << (bit % 8)));
    // Blocks from the pool start up are marked bad but hold no image data, so they get no
    // replacement. The search for the next good pool block begins only after this check.
    if (blk >= kPool) continue;
    while (bad.count(next) != 0) ++next;
    m.replacement[blk] = next;
    // The remap entry is the distance from the pool start, not a block number, so the first
    // replacement is 0. It has two bytes, low byte first on an 8-bit bus and high byte first on 16
    // bits.
    const u16 entry = static_cast<u16>(next - kPool);
    m.bbm[2 * blk + (wordBytes == 2 ? 1 : 0)] = static_cast<u8>(entry);
    m.bbm[2 * blk + (wordBytes == 2 ? 0 : 1)] = static_cast<u8>(entry >> 8);
    ++next;
  }
  return m;
}

// Sets up the geometry in the constructor, so a test can still change single values before it
// builds the scheme. Its helpers ask the scheme for one block number or page and build the table
// page that is expected.
class MotorolaNandTest : public rig::SchemeRig {
 protected:
  MotorolaNandTest() {
    geometry.devBlocks = kBlocks;
    geometry.imgBlocks = kBlocks;
    geometry.blkBadMax = kBadMax;
    geometry.mainWords = 2048;
    geometry.spareWords = 64;
    geometry.pagesPerBlock = 4;
  }
  u32 Translate(u32 logBlk, int dut) {
    u32 phys[4] = {};
    scheme->BlockNumTranslate(logBlk, phys);
    return phys[dut];
  }
  // Offers the scheme a block filled with 0x11 as image data, so a page that comes back as 0x11
  // was passed through and other content is the scheme's own. The result is a copy, since the
  // source may point into the local buffer.
  std::vector<u8> PageFor(u32 blk, u32 page, int dut) {
    std::vector<u8> buffer(geometry.BlockBytes(), 0x11);
    ImagePageInfo window = Window(buffer, geometry, blk, 1);
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
    u8* data[MAX_SOCKET_NUM] = {};
    scheme->PageDataGet(blk, page, mode, data, window);
    // In SET mode there is one pointer per socket; otherwise the sockets share the first one.
    const u8* source = mode == BadBlockMgr::DATA_MODE_SET ? data[dut] : data[0];
    return std::vector<u8>(source, source + geometry.PageBytes());
  }
  u32 MainBytes() const { return geometry.mainWords * geometry.WordBytes(); }
  // A table page as the model has it: the main area, the codes at spare byte 40 on, the marker on page 0.
  std::vector<u8> TablePageModel(const std::vector<u8>& main, const char* marker) const {
    std::vector<u8> page(main);
    page.resize(geometry.PageBytes(), 0xFF);
    const u32 sectors = MainBytes() / 512;
    std::vector<u8> codes(3 * sectors);
    for (u32 k = 0; k < sectors; ++k)
      ecc::ECC_Hamming_3BYTE(main.data() + 512 * k, &codes[3 * k], static_cast<u8>(geometry.WordBytes()));
    // Steps by one sector on an 8-bit bus and by two on 16 bits. The codes stay at 3 bytes per
    // sector either way, so sector k starts at spare byte 40 + 3k.
    for (u32 k = 0; k < sectors; k += geometry.WordBytes()) {
      u8* at = &page[MainBytes() + 40 + 3 * k];
      const u8* e = &codes[3 * k];
      if (geometry.WordBytes() == 1) {
        std::copy(e, e + 3, at);
      } else {
        const u8* f = e + 3;
        // The two codes e0 e1 e2 f0 f1 f2 laid end to end, with the bytes of each bus word
        // exchanged. The middle word mixes both codes, which is why sectors must come in pairs.
        const u8 pair[] = {e[1], e[0], f[0], e[2], f[2], f[1]};
        std::copy(pair, pair + 6, at);
      }
    }
    if (marker != nullptr) {
      // Page 0 of a table block also has its second spare byte cleared, besides the four marker
      // characters at the page's end.
      page[MainBytes() + 1] = 0x00;
      std::copy(marker, marker + 4, page.end() - 4);
    }
    return page;
  }
  std::vector<u8> image;
};

TEST_F(MotorolaNandTest, WithoutBadBlocksTheTablesTakeTheTopFiveBlocksAndHoldNothing) {
  Build(BBMgr_Motorola_NAND::kId);
  ASSERT_FALSE(PowerUp({}));
  EXPECT_EQ(scheme->NumBlocksProgGet(), kBlocks - kBadMax);
  // Logical 51 to 55 map downward to 63, 62, 61, 60 and 59.
  for (u32 k = 0; k < 5; ++k) EXPECT_EQ(Translate(kFirstTable + k, 0), kBlocks - 1 - k);
  const std::vector<u8> erased(MainBytes(), 0xFF);
  // With no bad blocks both tables are FF throughout, so the marker is what tells the five pages
  // apart: three for the bad-block table, then two for the remap table.
  EXPECT_EQ(PageFor(kFirstTable, 0, 0), TablePageModel(erased, "fN0i"));
  EXPECT_EQ(PageFor(kFirstTable + 1, 0, 0), TablePageModel(erased, "bB0t"));
  EXPECT_EQ(PageFor(kFirstTable + 2, 0, 0), TablePageModel(erased, "t1Bb"));
  EXPECT_EQ(PageFor(kFirstTable + 3, 0, 0), TablePageModel(erased, "bB0m"));
  EXPECT_EQ(PageFor(kFirstTable + 4, 0, 0), TablePageModel(erased, "m1Bb"));
  EXPECT_EQ(Translate(7, 0), 7u);
}

TEST_F(MotorolaNandTest, ABadImageBlockTakesThePoolStartAndItsEntriesName) {
  Build(BBMgr_Motorola_NAND::kId);
  ASSERT_FALSE(PowerUp({BlockSet{10}, {}, {}, {}}));
  EXPECT_EQ(Translate(10, 0), kPool);
  const std::vector<u8> bbm = PageFor(kFirstTable + 4, 0, 0);
  // Entry 10 sits at bytes 20 and 21 and is 0, because block 10 took the pool's first block. Byte
  // 22 belongs to block 11, which has no replacement.
  EXPECT_EQ(bbm[20], 0x00);
  EXPECT_EQ(bbm[21], 0x00);
  EXPECT_EQ(bbm[22], 0xFF);
  EXPECT_EQ(PageFor(kFirstTable, 0, 0)[2], 0xCF);
  // Socket 1 has no bad block, so its own copy of the table must not show the one on socket 0.
  EXPECT_EQ(PageFor(kFirstTable, 0, 1)[2], 0xFF);
}

// With 51 bad, blocks 3 and 7 take 52 and 53. Their entries are 1 and 2, at bytes 6 and 14, which
// shows that the bad pool block still counts in the distance.
TEST_F(MotorolaNandTest, ABadPoolStartPassesItsTurnOnToTheNextGoodBlocks) {
  Build(BBMgr_Motorola_NAND::kId);
  ASSERT_FALSE(PowerUp({BlockSet{3, 7, kPool}, {}, {}, {}}));
  EXPECT_EQ(Translate(3, 0), kPool + 1);
  EXPECT_EQ(Translate(7, 0), kPool + 2);
  const std::vector<u8> bbm = PageFor(kFirstTable + 3, 0, 0);
  EXPECT_EQ(bbm[6], 0x01);
  EXPECT_EQ(bbm[14], 0x02);
}

// With 63 bad the five table blocks become 62 to 58 on socket 1.
TEST_F(MotorolaNandTest, ABadTopBlockMovesEveryTableBlockDown) {
  Build(BBMgr_Motorola_NAND::kId);
  ASSERT_FALSE(PowerUp({BlockSet{}, {kBlocks - 1}, {}, {}}));
  EXPECT_EQ(Translate(kFirstTable, 1), kBlocks - 2);
  EXPECT_EQ(Translate(kFirstTable + 4, 1), kBlocks - 6);
}

// Both tables fit on page 0 here, 16 and 128 bytes for 64 blocks, so page 1 is already past their
// end. Block 4 shows that ordinary pages come from the host's buffer.
TEST_F(MotorolaNandTest, PagesPastTheTablesAreErasedWithoutCodeOrMarker) {
  Build(BBMgr_Motorola_NAND::kId);
  ASSERT_FALSE(PowerUp({BlockSet{10}, {}, {}, {}}));
  for (u32 k = 0; k < 5; ++k)
    EXPECT_EQ(PageFor(kFirstTable + k, 1, 0), std::vector<u8>(geometry.PageBytes(), 0xFF)) << k;
  EXPECT_EQ(PageFor(4, 0, 0), std::vector<u8>(geometry.PageBytes(), 0x11));
}

// Blocks 56 to 63 are erased because the tables can land there physically, but not programmed
// under their own numbers; the data reaches them through logical blocks 51 to 55. The lists are
// compared in order, so ascending block order matters.
TEST_F(MotorolaNandTest, TheTableBlocksAreProgrammedTheDeviceTopOnlyErased) {
  Build(BBMgr_Motorola_NAND::kId);
  ASSERT_FALSE(PowerUp({}));
  std::vector<std::pair<u32, u32>> program;
  std::vector<std::pair<u32, u32>> erase;
  for (u32 k = 0; k < 5; ++k) program.push_back({kFirstTable + k, 1});
  for (u32 blk = kBlocks - kBadMax; blk < kBlocks; ++blk) {
    erase.push_back({blk, 1});
    program.push_back({blk, 0});
  }
  EXPECT_EQ(host.BlockEnableChanges(BLOCK_OP_PROGRAM), program);
  EXPECT_EQ(host.BlockEnableChanges(BLOCK_OP_ERASE), erase);
  EXPECT_EQ(host.BlockEnableCommits(), 1u);
}

// The mark table has 63 checked positions and an end mark in entry 63. Offset 10 adds a second
// check to the one on byte 0.
TEST_F(MotorolaNandTest, TheMarkTableChecksTheFirstSpareByteAndTheChosenOffset) {
  host.SetFeature("Special BB Mark Valid", 1);
  host.SetFeature("Bad Block Marker Offset", 10);
  Build(BBMgr_Motorola_NAND::kId);
  ASSERT_TRUE(scheme->HasSpecialBBmark());
  const u16* codes = scheme->GetSpecialBBmark();
  for (u32 i = 0; i < 63; ++i)
    EXPECT_EQ(codes[i], i == 0 || i == 10 ? SPMARK_BYTE1_FF_GOOD : SPMARK_NO_CHECK) << i;
  EXPECT_EQ(codes[63], SPMARK_END);
}

TEST_F(MotorolaNandTest, EverySocketHoldsTheImageWithItsReplacementsAndItsTables) {
  image = rig::PatternImage(geometry, kBlocks);
  host.SetImage(image);
  Build(BBMgr_Motorola_NAND::kId);
  // Socket 2 has a bad pool start and a bad block among the table blocks: 3 and 20 go to 52 and
  // 53, and the tables go to 63, 62, 61, 59 and 58. Socket 3 has 63 and 52 bad, so 5 goes to 51.
  const DutBlocks bad = {BlockSet{}, {10}, {3, 20, kPool, 60}, {kBlocks - 1, 0 + 5, 52}};
  ASSERT_FALSE(PowerUp(bad));
  Program();
  for (int dut = 0; dut < 4; ++dut) {
    const SocketModel m = Model(bad[dut], MainBytes(), 1);
    // The image is laid out only below logical block 51. The table blocks are added separately,
    // with their remaining pages expected as FF.
    rig::DeviceContents expected = rig::LinearLayout(geometry, image, kFirstTable, [&m](u32 blk) {
      return m.replacement.count(blk) != 0 ? m.replacement.at(blk) : blk;
    }, geometry.PageBytes());
    const char* markers[] = {"fN0i", "bB0t", "t1Bb", "bB0m", "m1Bb"};
    for (u32 k = 0; k < 5; ++k) {
      expected[{m.tableBlock[k], 0}] = TablePageModel(k < 3 ? m.bbt : m.bbm, markers[k]);
      for (u32 page = 1; page < geometry.pagesPerBlock; ++page)
        expected[{m.tableBlock[k], page}] = std::vector<u8>(geometry.PageBytes(), 0xFF);
    }
    EXPECT_EQ(Device(dut), expected) << "DUT " << dut;
  }
  EXPECT_TRUE(Verify().empty());
}

TEST_F(MotorolaNandTest, OnASixteenBitBusEntriesAreBusWordsAndCodesGoBySectorPairs) {
  geometry.busWidth = 16;
  // Halving the word counts keeps the page at 2048 + 64 bytes, so just the byte order within the
  // tables and codes changes.
  geometry.mainWords = 1024;
  geometry.spareWords = 32;
  Build(BBMgr_Motorola_NAND::kId);
  const BlockSet bad = {3, 10, 20};
  ASSERT_FALSE(PowerUp({bad, {}, {}, {}}));
  const SocketModel m = Model(bad, MainBytes(), 2);
  EXPECT_EQ(PageFor(kFirstTable, 0, 0)[3], 0xCF);  // block 10: word 1, bits 4-5, sent second
  EXPECT_EQ(PageFor(kFirstTable, 0, 0), TablePageModel(m.bbt, "fN0i"));
  EXPECT_EQ(PageFor(kFirstTable + 4, 0, 0), TablePageModel(m.bbm, "m1Bb"));
  EXPECT_EQ(Translate(10, 0), kPool + 1);
}

// Build has to succeed here, since the limit is checked at power-up and not in Initialize.
TEST_F(MotorolaNandTest, MoreThan8192BlocksAreRefusedAtThePowerUp) {
  geometry.devBlocks = 8193;
  geometry.imgBlocks = 8193;
  Build(BBMgr_Motorola_NAND::kId);
  EXPECT_HOST_ERROR(PowerUp({}), ALG_ERR_SETTING, "BBM table is larger than one block");
}

// 8192 blocks with 2-byte entries make 16384 bytes, which is 32 pages of 512 bytes, while a block
// has 4.
TEST_F(MotorolaNandTest, TablesLongerThanABlockAreRefusedAtThePowerUp) {
  geometry.devBlocks = 8192;
  geometry.imgBlocks = 8192;
  geometry.mainWords = 512;
  Build(BBMgr_Motorola_NAND::kId);
  EXPECT_HOST_ERROR(PowerUp({}), ALG_ERR_CONFIG, "Motorola NAND tables need 32 pages a block, the device has 4.");
}

struct Refusal {
  const char* name;
  u8 busWidth;
  u32 mainWords;
  u32 spareWords;
  u32 imgBlocks;
  u32 markerOffset;
  u32 code;
  const char* message;
};

class MotorolaNandRefusalTest : public MotorolaNandTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(MotorolaNandRefusalTest, IsRefusedAtTheStart) {
  const Refusal& r = GetParam();
  geometry.busWidth = r.busWidth;
  geometry.mainWords = r.mainWords;
  geometry.spareWords = r.spareWords;
  geometry.imgBlocks = r.imgBlocks;
  // Turned on for the entire list, so the cases that test something else pass the usable offset 1.
  host.SetFeature("Special BB Mark Valid", 1);
  host.SetFeature("Bad Block Marker Offset", r.markerOffset);
  Construct(BBMgr_Motorola_NAND::kId);
  EXPECT_HOST_ERROR(scheme->Initialize(), r.code, r.message);
}

// The numbers are limits. Of 13 image blocks, 8 + 5 are taken and none is left. One sector needs
// 40 + 3 spare bytes plus 4 for the marker, 47 in all. On 16 bits, 256 words are 512 bytes, half
// of a sector pair. Offset 63 would fall on the end mark of the mark table.
INSTANTIATE_TEST_SUITE_P(
    Cases, MotorolaNandRefusalTest,
    ::testing::Values(
        Refusal{"ImagePastTheDevice", 8, 2048, 64, kBlocks + 1, 1, ALG_ERR_SETTING, "Image blks exceed device blks"},
        Refusal{"NoRoomForTheTableBlocks", 8, 2048, 64, kBadMax + 5, 1, ALG_ERR_CONFIG,
                "Motorola NAND needs more than 13 image blocks, the device gives 13."},
        Refusal{"SmallPageSpare", 8, 512, 16, kBlocks, 1, ALG_ERR_CONFIG,
                "Motorola NAND needs 47 spare bytes, the device has 16."},
        Refusal{"HalfASectorPairOnSixteenBits", 16, 256, 32, kBlocks, 1, ALG_ERR_CONFIG,
                "Motorola NAND needs a main area of a multiple of 1024 bytes, the device has 512."},
        Refusal{"MarkOffsetOnTheEndMark", 8, 2048, 64, kBlocks, 63, ALG_ERR_SETTING,
                "Bad block mark position 63 is outside the mark table (64 entries)"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
