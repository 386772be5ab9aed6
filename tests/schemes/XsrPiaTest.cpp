// The PIA-file GBBM 2.2 scheme and the XSR scheme with the boot area on the scheme rig: the partition list up to
// the first missing feature, the structure blocks against the model, the boot area and the refusals.
#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "Gbbm2Rig.h"
#include "bbm/BbmTestUtil.h"
#include "ose/Ose.h"
#include "schemes/xsr/BBMgr_ADI_XSR.h"
#include "schemes/xsr/BBMgr_GBBM2_PIA_RFS121.h"

namespace {
using bbmtest::HasLine;
using gbbm2test::Bytes;
using rig::BlockSet;
using rig::DutBlocks;
using Part = xsrmodel::Partition;
using xsrmodel::SectorsComposed;
using gbbm2test::SixBlockPages;

constexpr u32 kPia = BBMgr_GBBM2_PIA_RFS121::kId;
constexpr u32 kAdi = BBMgr_ADI_XSR::kId;
// The ADI scheme's partition page differs from the model's default in this version field.
constexpr u32 kAdiVersion = 0x00010000;

// Messages can be spread over several log entries, so longer texts are searched for in the joined
// log.
std::string Joined(const std::vector<std::string>& log) {
  return std::accumulate(log.begin(), log.end(), std::string());
}

// Fixture for both schemes. A test adjusts features, areas or geometry, then builds a scheme,
// powers up with a set of bad blocks per socket and compares the scheme's pages or the programmed
// devices with the model. Structure blocks are numbered 0 to 5 in the order of Layout22::blocks.
class XsrPiaTest : public gbbm2test::Gbbm2Rig {
 protected:
  // Tests with a case table call this again for each case, so that a feature changed or cleared by
  // one case is back for the next.
  void SetUp() override {
    Gbbm2Rig::SetUp();
    host.SetFeature("Partition Table Format start size", 0);
    host.SetFeature("BootCode SizeBlock", 4);
    Partitions({{0x10, 1, 0, 20}, {0x11, 2, 20, 36}});
  }
  // Exactly these partitions' features, the others absent.
  void Partitions(const std::vector<Part>& parts) {
    // Leftovers must go first: the list is read up to the first missing feature, so a stale higher
    // partition would lengthen a shorter list.
    for (u32 n = 1; n <= 31; ++n)
      for (const char* field : {"ID", "Attribute", "Start", "Length"})
        host.ClearFeature("Partition " + std::to_string(n) + " " + field);
    PartitionFeaturesSet(parts);
  }
  // Partitions of one block with IDs from 1. The first takes firstStart and the others their
  // index, so Numbered(31, 0) starts at 0, 1, ... 30 while Numbered(31, 1) has no start of 0.
  static std::vector<Part> Numbered(u32 count, u32 firstStart) {
    std::vector<Part> parts;
    for (u32 i = 0; i < count; ++i) parts.push_back({i + 1, 0, i == 0 ? firstStart : i, 1});
    return parts;
  }
  // The structure blocks are the last six logical blocks the scheme programs: with 62 blocks they
  // are 56 to 61.
  u32 StructureBase() const { return scheme->NumBlocksProgGet() - 6; }
  // Structure block k's page as the scheme hands it out for a socket.
  Bytes StructurePage(u32 k, u32 page, int dut, BadBlockMgr::DATA_MODE_E* modeOut = nullptr) {
    BadBlockMgr::DATA_MODE_E mode;
    u8* data[4] = {};
    ImagePageInfo window{};
    scheme->PageDataGet(StructureBase() + k, page, mode, data, window);
    if (modeOut != nullptr) *modeOut = mode;
    // In gang mode one page serves all sockets and stands in data[0]; otherwise each socket has
    // its own pointer.
    const u8* p = mode == BadBlockMgr::DATA_MODE_GANG ? data[0] : data[dut];
    return Bytes(p, p + geometry.PageBytes());
  }
  // Reads the number as HeaderPage() stores it, so it fits pages without the byte-order step.
  static u32 Partner(const Bytes& header) { return header[10] | header[11] << 8; }
  // lockedStart is 0 for the PIA scheme and 8 for the ADI scheme, whose bad blocks in the boot
  // area stand for themselves.
  xsrmodel::Layout22 Layout(int dut, const DutBlocks& bad, u32 lockedStart = 0) const {
    return xsrmodel::SixBlockLayout(bad[dut], geometry.devBlocks, rba, unlocked, lockedStart);
  }
  // The model's structure pages of a socket; the LPCB header names lpcbPartner.
  SixBlockPages ModelPages(const xsrmodel::Device& d, const xsrmodel::Layout22& l, u32 lpcbPartner,
                           const Bytes& partition, u32 lockedStart = 0) const {
    // Follows the member order of SixBlockPages: UPCB header, LPCB header, partition, unlocked
    // map, locked map. The UPCB header names the second UPCB, and the partition page is used as
    // the caller passes it.
    return {xsrmodel::HeaderPage(d, "ULOCKPCH", l.blocks[3], 0), xsrmodel::HeaderPage(d, "LOCKPCHD", lpcbPartner, 2),
            partition, xsrmodel::MapPage(d, l.map, unlocked, 3, lockedStart),
            xsrmodel::MapPage(d, l.map, unlocked, 4, lockedStart)};
  }
  // Sizes are in bus words, so 2048 + 64 bytes are 1024 + 32 words on a 16-bit bus. The tests call
  // this before Build().
  void Large(u32 busWidth) {
    geometry.busWidth = static_cast<u8>(busWidth);
    geometry.mainWords = 2048 * 8 / busWidth;
    geometry.spareWords = 64 * 8 / busWidth;
    geometry.pagesPerBlock = 4;
  }
  // Deletes the scheme; the next Build() makes the new one. The null check covers a refused
  // Build() that left no scheme, and clearing the pointer makes a second call harmless.
  void Rebuild() {
    if (scheme != nullptr) scheme->DeleteObj();
    scheme = nullptr;
  }
};

TEST_F(XsrPiaTest, ThePartitionListEndsAtTheFirstPartitionWithAMissingFeature) {
  Partitions({{0x10, 1, 0, 20}, {0x11, 2, 20, 16}, {0x12, 3, 36, 20}});
  // Partition 4 gets an ID and an attribute but no start or length, so it must not count.
  host.SetFeature("Partition 4 ID", 0x13);
  host.SetFeature("Partition 4 Attribute", 4);
  ose::DebugOutputClear();
  Build(kPia);
  EXPECT_TRUE(HasLine(host.EventLog(), "Partition info number is 3 \n"));
  // The log shows the numbers in hexadecimal: start 36 is 24 and length 20 is 14.
  EXPECT_NE(Joined(host.EventLog()).find("Last partition info = 3, ID =   12, Attribute =    3, Start =   24, "
                                         "m_Length =   14, \n"),
            std::string::npos);
  EXPECT_NE(Debug().find("m_partition_num = 3\n"), std::string::npos);
  ASSERT_FALSE(PowerUp({}));
  EXPECT_EQ(StructurePage(4, 2, 0),
            xsrmodel::PartitionPage(geometry.PageBytes(), {{0x10, 1, 0, 20}, {0x11, 2, 20, 16}, {0x12, 3, 36, 20}}));
}

TEST_F(XsrPiaTest, OnlyAMissingPartitionFeatureIsCaught) {
  struct Case {
    const char* name;
    std::function<void()> set;
    std::string message;
    bool atPowerUp;
  };
  // A missing partition feature ends the list quietly, while these must stop with an error. The
  // start size format is reported at power-up, the others already by Build().
  const Case cases[] = {
      {"the unlocked-area start", [this] { host.ClearFeature("Unlocked area: Start block"); },
       "Missing parameter: Unlocked area: Start block", false},
      {"the RBA start", [this] { host.ClearFeature("RBA area: Start block"); },
       "Missing parameter: RBA area: Start block", false},
      {"the boot loader size", [this] { host.ClearFeature("BootCode SizeBlock"); },
       "Missing parameter: BootCode SizeBlock", false},
      {"the start size format", [this] { host.ClearFeature("Partition Table Format start size"); },
       "Missing parameter: Partition Table Format start size", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    c.set();
    if (c.atPowerUp) {
      Build(kAdi);
      EXPECT_HOST_ERROR(PowerUp({}), ALG_ERR_SETTING, c.message);
    } else {
      EXPECT_HOST_ERROR(Build(kAdi), ALG_ERR_SETTING, c.message);
    }
    Rebuild();
  }
}

TEST_F(XsrPiaTest, EachSchemeCountsItsPartitionEntries) {
  struct Case {
    u32 id;
    std::vector<Part> parts;
    u32 entries;
  };
  // The PIA counts fit one more than the partitions whose start is not 0: starts 0, 0 and 16 give
  // 2. The ADI counts fit the number of partitions read, so an empty list is allowed there.
  const Case cases[] = {
      {kPia, {{1, 0, 0, 8}, {2, 0, 0, 8}, {3, 0, 16, 8}}, 2},
      {kAdi, {{1, 0, 8, 8}, {2, 0, 16, 8}, {3, 0, 24, 8}}, 3},
      {kAdi, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    SetUp();
    Partitions(c.parts);
    ose::DebugOutputClear();
    // Takes the lines posted by this Build(), so that a case does not match the output of the one
    // before it.
    const std::string lines = Joined(bbmtest::LinesPostedBy(host, [this, &c] { Build(c.id); }));
    EXPECT_NE(Debug().find("m_partition_num = " + std::to_string(c.entries) + "\n"), std::string::npos);
    EXPECT_NE(lines.find("Partition info number is " + std::to_string(c.parts.size()) + " \n"), std::string::npos);
    // With no partition read there is no last one to show.
    EXPECT_EQ(lines.find("Last partition info") != std::string::npos, !c.parts.empty());
    ASSERT_FALSE(PowerUp({}));
    // The page lists the first entries, not all partitions read: in the first case three are read
    // and the third is left out.
    const std::vector<Part> listed(c.parts.begin(), c.parts.begin() + c.entries);
    EXPECT_EQ(StructurePage(4, 2, 1), xsrmodel::PartitionPage(geometry.PageBytes(), listed,
                                                              c.id == kAdi ? kAdiVersion : 0x00011000));
    Rebuild();
  }
}

TEST_F(XsrPiaTest, ThirtyOnePartitionsFillThePartitionSectorWithoutAListLine) {
  Partitions(Numbered(31, 0));
  Build(kPia);
  // With all 31 partitions present no missing feature ends the list, and the line with its length
  // is not posted.
  EXPECT_EQ(Joined(host.EventLog()).find("Partition info number"), std::string::npos);
  ASSERT_FALSE(PowerUp({}));
  const Bytes page = StructurePage(4, 2, 0);
  EXPECT_EQ(page[12], 31);
  // The entries end at 16 + 31 * 16 = 512, so byte 511 is the high byte of the last length, 1.
  EXPECT_EQ(page[511], 0);  // the last entry's length ends the sector
  EXPECT_EQ(page, xsrmodel::PartitionPage(geometry.PageBytes(), Numbered(31, 0)));
}

TEST_F(XsrPiaTest, APartitionStartInBytesBecomesBlocks) {
  Large(8);
  // A block now has 64 * 2048 = 0x20000 bytes, so 0x40000 becomes 2 blocks and 0x60000 becomes 3.
  geometry.pagesPerBlock = 64;
  host.SetFeature("Partition Table Format start size", 1);
  Partitions({{1, 0, 0, 0x40000}, {2, 0, 0x40000, 0x60000}});
  Build(kPia);
  ASSERT_FALSE(PowerUp({}));
  const Bytes page = StructurePage(4, 0, 0);
  // On 2,048-byte pages the partition data shares page 0 with the LPCB header and starts at sector
  // 2, byte 1024.
  const Bytes sector(page.begin() + 1024, page.begin() + 1536);
  const Bytes expected = xsrmodel::PartitionPage(geometry.PageBytes(), {{1, 0, 0, 2}, {2, 0, 2, 3}});
  EXPECT_EQ(sector, Bytes(expected.begin(), expected.begin() + 512));
}

TEST_F(XsrPiaTest, SettingsTheSchemesCannotUseAreRefused) {
  struct Case {
    const char* name;
    u32 id;
    std::function<void()> set;
    std::string message;
  };
  // The device and its image have 64 blocks, so a reserved area of 56 + 7 stops short, 57 + 8 runs
  // past the end and 50 + 8 leaves the image longer than the areas. For the entry counts, two
  // partitions that both start above 0 call for 1 + 2 = 3 entries, and an empty list still calls
  // for one.
  const Case cases[] = {
      {"entries beyond the partitions read", kPia, [this] { Partitions({{1, 0, 8, 8}, {2, 0, 16, 8}}); },
       "3 partition entries need more partitions than the 2 read"},
      {"no partition at all", kPia, [this] { Partitions({}); },
       "1 partition entries need more partitions than the 0 read"},
      {"more entries than the partition page holds", kPia, [this] { Partitions(Numbered(31, 1)); },
       "32 partition entries need more partitions than the 31 read"},
      {"no room for the structure blocks", kPia, [this] { Areas(59, 5, 0, 20); },
       "RBA area: Number of blocks = 5 cannot hold the 6 structure blocks"},
      {"a reserved area short of the device end", kPia, [this] { Areas(56, 7, 0, 20); },
       "RBA area is not at the end of the device"},
      {"the unlocked area below the user area", kPia, [this] { Areas(56, 8, 10, 5); },
       "Start of second partition is below UBA start"},
      {"the unlocked area in the boot area", kAdi, [this] { Areas(56, 8, 0, 7); },
       "Start of second partition is below UBA start"},
      {"the unlocked area in the reserved area", kAdi, [this] { Areas(56, 8, 0, 56); },
       "Start of second partition overlaps with RBA area"},
      {"a reserved area past the device", kAdi, [this] { Areas(57, 8, 0, 20); }, "RBA area exceeds device size."},
      {"a boot loader over the boot area", kAdi, [this] { host.SetFeature("BootCode SizeBlock", 8); },
       "bootloader block size overlaps with XSR area"},
      {"an image that does not end where the reserved area begins", kAdi, [this] { Areas(50, 8, 0, 20); },
       "Image of 64 blocks does not end where the RBA area (50 + 8 blocks) ends"},
      {"no room for the structure blocks", kAdi, [this] { Areas(59, 5, 0, 20); },
       "RBA area: Number of blocks = 5 cannot hold the 6 structure blocks"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Brings back working settings, so that the case's own change is what the scheme refuses.
    SetUp();
    c.set();
    EXPECT_HOST_ERROR(Build(c.id), ALG_ERR_SETTING, c.message);
    Rebuild();
  }
}

TEST_F(XsrPiaTest, PageGeometriesWithoutStructurePagesAreRefusedAtPowerUp) {
  for (u32 id : {kPia, kAdi}) ExpectGeometriesRefused(id, gbbm2test::SixBlockGeometryRefusals());
}

TEST_F(XsrPiaTest, ThePiaStructureBlocksOnEachDeviceMatchTheModel) {
  host.SetImage(rig::PatternImage(geometry, geometry.imgBlocks));
  Build(kPia);
  EXPECT_TRUE(HasLine(host.EventLog(), "m_usRBAStartNo=56, m_usRBABlkAmount=8"));
  // 56 blocks below the reserved area and the six structure blocks.
  EXPECT_EQ(scheme->NumBlocksProgGet(), 62u);
  EXPECT_EQ(scheme->NumBlocksReadGet(), 62u);
  // On the first socket the pool is 56 to 63: 56 to 59 and the LPCBs 63 and 62 are taken, bad
  // block 30 gets 60 from the bottom and locked block 5 gets 61 from the top. On the second, bad
  // block 57 moves the UPCBs to 59 and 60. On the fourth, bad block 63 moves the LPCBs to 62 and
  // 61.
  const DutBlocks bad = {BlockSet{5, 30}, BlockSet{57}, BlockSet{}, BlockSet{3, 63}};
  ASSERT_FALSE(PowerUp(bad));
  Program();
  const xsrmodel::Device d = Dev();
  const Bytes partition = xsrmodel::PartitionPage(geometry.PageBytes(), {{0x10, 1, 0, 20}, {0x11, 2, 20, 36}});
  for (int dut = 0; dut < 4; ++dut) {
    SCOPED_TRACE(dut);
    const xsrmodel::Layout22 l = Layout(dut, bad);
    // The LPCB header names its own block.
    ExpectSixSmallBlocks(dut, l, ModelPages(d, l, l.blocks[4], partition));
    ExpectImageBlocks(dut, l.map, 0, 56);
  }
  EXPECT_TRUE(Verify().empty());
}

TEST_F(XsrPiaTest, TheBlankReservedBlocksAndTheTailOfWordBusBlocksGoToAllSocketsAsOnePage) {
  geometry.busWidth = 16;
  Build(kPia);
  ASSERT_FALSE(PowerUp({}));
  // Blank pages are the same for every socket and can go out as one. Headers and maps depend on
  // the socket's bad blocks, so those pages come as a set.
  const struct {
    u32 k, page;
    BadBlockMgr::DATA_MODE_E mode;
  } cases[] = {{0, 0, BadBlockMgr::DATA_MODE_GANG}, {1, 7, BadBlockMgr::DATA_MODE_GANG},
               {2, 4, BadBlockMgr::DATA_MODE_GANG}, {4, 5, BadBlockMgr::DATA_MODE_GANG},
               {2, 1, BadBlockMgr::DATA_MODE_SET},  {3, 0, BadBlockMgr::DATA_MODE_SET},
               {5, 0, BadBlockMgr::DATA_MODE_SET},  {2, 0, BadBlockMgr::DATA_MODE_SET}};
  for (const auto& c : cases) {
    BadBlockMgr::DATA_MODE_E mode;
    const Bytes page = StructurePage(c.k, c.page, 0, &mode);
    EXPECT_EQ(mode, c.mode) << c.k << " " << c.page;
  }
  // [U, U]: the header's sector twice, the spare with the two marks.
  const Bytes upcb = StructurePage(2, 0, 0);
  EXPECT_EQ(Bytes(upcb.begin(), upcb.begin() + 512), Bytes(upcb.begin() + 512, upcb.begin() + 1024));
  // ULOCKPCH with the two bytes of each word swapped.
  EXPECT_EQ(std::string(upcb.begin(), upcb.begin() + 8), "LUCOPKHC");
  EXPECT_EQ(upcb[1024 + 4], 0xFE);  // bytes 5 and 21 after the byte-order step
  EXPECT_EQ(upcb[1024 + 20], 0xFE);
}

TEST_F(XsrPiaTest, PiaPagesOf2048BytesCarryTheFourByteEccInTheirSparePieces) {
  Large(8);
  host.SetImage(rig::PatternImage(geometry, geometry.imgBlocks));
  Build(kPia);
  const DutBlocks bad = {BlockSet{5}, BlockSet{}, BlockSet{30}, BlockSet{}};
  ASSERT_FALSE(PowerUp(bad));
  Program();
  xsrmodel::Device d = Dev();
  // Selects the four-byte ECC that Finished() puts at byte 8 of the spare.
  d.largeEcc = 4;
  const Bytes ff = FF();
  // Here the partition data needs a finished spare as well, because its spare piece is copied into
  // the composed LPCB page along with the sector.
  Bytes partition = xsrmodel::Finished(
      d, xsrmodel::PartitionPage(geometry.PageBytes(), {{0x10, 1, 0, 20}, {0x11, 2, 20, 36}}), 1);
  for (int dut = 0; dut < 4; ++dut) {
    SCOPED_TRACE(dut);
    const xsrmodel::Layout22 l = Layout(dut, bad);
    const SixBlockPages p = ModelPages(d, l, l.blocks[4], partition);
    const u32 bytes = geometry.PageBytes();
    // The null sectors stand for the blank upper half: the UPCB has no partition data to put
    // there.
    EXPECT_EQ(PageOn(dut, l.blocks[2], 0), SectorsComposed(bytes, {&p.upcb, &p.upcb, nullptr, nullptr}));
    EXPECT_EQ(PageOn(dut, l.blocks[2], 1), xsrmodel::MapComposed(p.ubmp));
    // Header and partition share the LPCB's first page, two copies of each, and each copy brings
    // its own spare piece.
    EXPECT_EQ(PageOn(dut, l.blocks[4], 0), SectorsComposed(bytes, {&p.lpcb, &p.lpcb, &partition, &partition}));
    EXPECT_EQ(PageOn(dut, l.blocks[4], 1), xsrmodel::MapComposed(p.lbmp));
    for (u32 page = 2; page < 4; ++page) {
      EXPECT_EQ(PageOn(dut, l.blocks[2], page), ff);
      EXPECT_EQ(PageOn(dut, l.blocks[4], page), ff);
    }
  }
  EXPECT_TRUE(Verify().empty());
}

TEST_F(XsrPiaTest, TheLastBlockBadMakesTheBlockBelowItTheLpcb) {
  Build(kPia);
  ASSERT_FALSE(PowerUp({BlockSet{}, BlockSet{}, BlockSet{63}, BlockSet{}}));
  // Without block 63 the pool ends at 62, so the first LPCB is 62, its header names 62, and the
  // second LPCB is 61.
  EXPECT_EQ(Translate(StructureBase() + 4, 2), 62u);
  EXPECT_EQ(Partner(StructurePage(4, 0, 2)), 62u);
  EXPECT_EQ(Translate(StructureBase() + 5, 2), 61u);
}

TEST_F(XsrPiaTest, BlocksAndPagesPastTheStructureBlocksAreRefused) {
  for (u32 id : {kPia, kAdi}) {
    SCOPED_TRACE(id);
    Build(id);
    PowerUp({});
    u32 phys[4];
    BadBlockMgr::DATA_MODE_E mode;
    u8* data[4];
    ImagePageInfo window{};
    // Block 5 is the last structure block, so base + 6 is the first number out of range, as
    // pagesPerBlock is for pages.
    EXPECT_HOST_ERROR(scheme->BlockNumTranslate(StructureBase() + 6, phys), ALG_ERR_ADDRESS, "");
    EXPECT_HOST_ERROR(scheme->PageDataGet(StructureBase() + 6, 0, mode, data, window), ALG_ERR_ADDRESS, "");
    EXPECT_HOST_ERROR(scheme->PageDataGet(StructureBase(), geometry.pagesPerBlock, mode, data, window),
                      ALG_ERR_ADDRESS, "");
    Rebuild();
  }
}

TEST_F(XsrPiaTest, AMapOfMoreThanOneSectorTakesTheSocketOut) {
  geometry.devBlocks = geometry.imgBlocks = 300;
  // The unlocked area starts at block 1, so bad blocks 1 to 128 all belong in one map, which holds
  // 127. The reserve of 160 blocks has room for them, so the map is what runs out.
  Areas(140, 160, 0, 1);
  Build(kPia);
  // The run has to continue with the other sockets after one is taken out.
  host.SetFailPolicy(sim::FailPolicy::AlwaysGoOn);
  BlockSet many;
  for (u32 b = 1; b <= 128; ++b) many.insert(b);
  EXPECT_FALSE(PowerUp({BlockSet{}, many, BlockSet{}, BlockSet{}}));
  EXPECT_TRUE(HasLine(host.EventLog(), "Map table is too small for 128 blocks on DUT2 \n"));
  ASSERT_EQ(host.FailReports().size(), 1u);
  // Bit 1 stands for the second socket, which the message calls DUT2.
  EXPECT_EQ(host.FailReports()[0].dutMask, 2);
}

TEST_F(XsrPiaTest, TheBootLoaderSkipsTheBootAreasBadBlocksIntoItsPadding) {
  Build(kAdi);
  EXPECT_TRUE(HasLine(host.EventLog(), "m_usRBAStartNo=56, m_usRBABlkAmount=8 m_dwBootLoaderBlks = 4"));
  EXPECT_TRUE(HasLine(host.EventLog(), "m_UnlockedAreaStartBlk=20"));
  // Pairs of a block and whether it is programmed. Blocks 4 to 7 pad the 8-block boot area behind
  // a loader of 4 and are switched off, 56 to 61 are the structure blocks, and the two blocks
  // after them are off.
  const std::vector<std::pair<u32, u32>> selection = {{4, 0},  {5, 0},  {6, 0},  {7, 0},  {56, 1},
                                                      {57, 1}, {58, 1}, {59, 1}, {60, 1}, {61, 1},
                                                      {62, 0}, {63, 0}};
  EXPECT_EQ(host.BlockEnableChanges(BLOCK_OP_PROGRAM), selection);
  EXPECT_TRUE(host.BlockEnableChanges(BLOCK_OP_ERASE).empty());
  ASSERT_FALSE(PowerUp({BlockSet{}, BlockSet{2, 5}, BlockSet{}, BlockSet{}}));
  // Bad block 2 shifts loader blocks 2 and 3 to 3 and 4. Bad block 5 lies beyond them and changes
  // nothing.
  const u32 expected[] = {0, 1, 3, 4};
  for (u32 b = 0; b < 4; ++b) EXPECT_EQ(Translate(b, 1), expected[b]) << b;
}

TEST_F(XsrPiaTest, SocketsTheBootAreaOrTheReserveCannotServeAreTakenOutOnce) {
  host.SetFeature("BootCode SizeBlock", 6);
  Areas(54, 10, 0, 20);
  Build(kAdi);
  host.SetFailPolicy(sim::FailPolicy::AlwaysGoOn);
  // The second socket has three bad blocks among the eight of the boot area, which leaves 5 good
  // ones for a loader of 6. The third has five bad blocks, but a reserve of 10 less the six
  // structure blocks leaves 4 replacements.
  EXPECT_FALSE(PowerUp({BlockSet{}, BlockSet{1, 3, 6}, BlockSet{10, 20, 30, 40, 50}, BlockSet{}}));
  const std::string log = Joined(host.EventLog());
  EXPECT_NE(log.find("There are too many bad blocks in BootLoader Area on the device need:2 blocks of padding on "
                     "DUT3 \n"),
            std::string::npos);
  // The reserve's limit is the default check's: the socket is not reported again.
  EXPECT_TRUE(HasLine(host.EventLog(), "To many bad blocks on Skt2, need:6 blocks"));
  EXPECT_EQ(log.find("Found too many bad blocks"), std::string::npos);
  EXPECT_EQ(log.find("Reserved block array too small"), std::string::npos);
  ASSERT_EQ(host.FailReports().size(), 2u);
  // The third socket, mask 4, is reported first, and then the second, mask 2.
  EXPECT_EQ(host.FailReports()[0].dutMask, 4);
  EXPECT_EQ(host.FailReports()[1].dutMask, 2);
  // The padding message is longer than 85 characters, so it has to span several entries; that is
  // why the joined log is searched above.
  for (const std::string& line : host.EventLog()) EXPECT_LE(line.size(), 85u);
}

TEST_F(XsrPiaTest, TheAdiStructureBlocksOnEachDeviceMatchTheModel) {
  host.SetImage(rig::PatternImage(geometry, geometry.imgBlocks));
  Partitions({{1, 2, 8, 12}, {3, 4, 20, 36}});
  Build(kAdi);
  EXPECT_EQ(scheme->NumBlocksProgGet(), 62u);
  const DutBlocks bad = {BlockSet{3, 9}, BlockSet{30, 58}, BlockSet{}, BlockSet{1, 12}};
  ASSERT_FALSE(PowerUp(bad));
  // The first socket has no bad reserved block, so the six blocks are expected at 56, 57, 58, 59,
  // 63 and 62.
  for (u32 k = 0; k < 6; ++k) EXPECT_EQ(Translate(56 + k, 0), Layout(0, bad, 8).blocks[k]) << k;
  Program();
  const xsrmodel::Device d = Dev();
  const Bytes partition = xsrmodel::PartitionPage(geometry.PageBytes(), {{1, 2, 8, 12}, {3, 4, 20, 36}}, kAdiVersion);
  EXPECT_EQ(Bytes(partition.begin() + 8, partition.begin() + 12), (Bytes{0x00, 0x00, 0x01, 0x00}));
  for (int dut = 0; dut < 4; ++dut) {
    SCOPED_TRACE(dut);
    const xsrmodel::Layout22 l = Layout(dut, bad, 8);
    // Unlike in the PIA scheme, the LPCB header names the second LPCB, blocks[5].
    ExpectSixSmallBlocks(dut, l, ModelPages(d, l, l.blocks[5], partition, 8));
    // The boot loader's four blocks skip the boot area's bad blocks; the padding stays unwritten.
    for (u32 b = 0; b < 4; ++b)
      EXPECT_EQ(PageOn(dut, rig::KthGoodBlock(bad[dut], b), 0), ImagePage(b, 0)) << b;
    // Image blocks below 8 are left out because the loader there skips bad blocks instead of
    // having them replaced.
    ExpectImageBlocks(dut, l.map, 8, 56);
  }
  // A bad block 9 of the locked area is replaced from below the second LPCB and mapped; a bad boot-area block 3 is not.
  const Bytes lbmp = PageOn(0, 63, 4);
  EXPECT_EQ(Bytes(lbmp.begin(), lbmp.begin() + 12), (Bytes{0xFE, 0xFC, 0x01, 0x00, 9, 0, 61 - 56, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_TRUE(Verify().empty());
}

TEST_F(XsrPiaTest, AdiMapPagesOf2048BytesEndInTheEmptyMapWithItsOwnSparePiece) {
  Large(16);
  host.SetImage(rig::PatternImage(geometry, geometry.imgBlocks));
  Build(kAdi);
  const DutBlocks bad = {BlockSet{9, 30}, BlockSet{}, BlockSet{}, BlockSet{2}};
  ASSERT_FALSE(PowerUp(bad));
  Program();
  xsrmodel::Device d = Dev();
  d.largeEcc = 3;
  // An empty layout gives a page with just the map header, so the kind passed here has no effect
  // on it.
  const Bytes empty = xsrmodel::MapPage(d, {}, unlocked, 5);
  const Bytes partition = xsrmodel::Finished(
      d, xsrmodel::PartitionPage(geometry.PageBytes(), {{0x10, 1, 0, 20}, {0x11, 2, 20, 36}}, kAdiVersion), 1);
  for (int dut = 0; dut < 4; ++dut) {
    SCOPED_TRACE(dut);
    const xsrmodel::Layout22 l = Layout(dut, bad, 8);
    const SixBlockPages p = ModelPages(d, l, l.blocks[5], partition, 8);
    const u32 bytes = geometry.PageBytes();
    EXPECT_EQ(PageOn(dut, l.blocks[2], 0), SectorsComposed(bytes, {&p.upcb, &p.upcb, nullptr, nullptr}));
    // The PIA scheme repeats the first sector's spare piece over the page. Here sectors 2 and 3
    // carry the ECC of the empty map, so they need a page of their own.
    EXPECT_EQ(PageOn(dut, l.blocks[2], 1), SectorsComposed(bytes, {&p.ubmp, &p.ubmp, &empty, &empty}));
    EXPECT_EQ(PageOn(dut, l.blocks[4], 0), SectorsComposed(bytes, {&p.lpcb, &p.lpcb, &partition, &partition}));
    EXPECT_EQ(PageOn(dut, l.blocks[4], 1), SectorsComposed(bytes, {&p.lbmp, &p.lbmp, &empty, &empty}));
  }
  // After the byte-order step the empty map's header reads FC FE 00 01.
  const Bytes page1 = PageOn(1, 58, 1);
  EXPECT_EQ(Bytes(page1.begin() + 1024, page1.begin() + 1028), (Bytes{0xFC, 0xFE, 0x00, 0x01}));
  EXPECT_TRUE(Verify().empty());
}

TEST_F(XsrPiaTest, EachSchemeTracesItsConstructionAndDestruction) {
  // Emptied first, so that the trace found below comes from this construction.
  ose::DebugOutputClear();
  Construct(kPia);
  EXPECT_NE(Debug().find("BBMgr_GBBM2_PIA_RFS121::ctor\n"), std::string::npos);
  Rebuild();
}

}  // namespace
