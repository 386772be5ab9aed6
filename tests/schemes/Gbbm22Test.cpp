#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Gbbm2Rig.h"
#include "bbm/BbmTestUtil.h"
#include "ose/Ose.h"
#include "schemes/xsr/BBMgr_GBBM22_AMAX.h"
#include "schemes/xsr/BBMgr_GBBM22_SMDImageFormat.h"

namespace {
using bbmtest::HasLine;
using gbbm2test::Bytes;
using rig::BlockSet;
using rig::DutBlocks;

using xsrmodel::Layout22;

Layout22 LayoutOf22(const BlockSet& bad, u32 devBlocks, u32 rbaStart, u32 unlockedStart) {
  return xsrmodel::SixBlockLayout(bad, devBlocks, rbaStart, unlockedStart);
}

void PutLE32(Bytes& page, std::size_t at, u32 v) {
  for (u32 i = 0; i < 4; ++i) page[at + i] = static_cast<u8>(v >> (8 * i));
}

using Part = xsrmodel::Partition;

using xsrmodel::PartitionPage;

Bytes ComplementedEcc(const u8* sector) {
  Bytes ecc = xsrmodel::EccOf(sector);
  for (u8& b : ecc) b = static_cast<u8>(~b);
  return ecc;
}

class Gbbm22Test : public gbbm2test::Gbbm2Rig {
 protected:
  void SetUp() override {
    Gbbm2Rig::SetUp();
    host.SetWorkSpaceSize(1u << 20);
    host.SetFeature("NumOfPartEntry", 0);
    host.SetFeature("EPIAID", 0x11223344);
    host.SetFeature("EPIASize", 0x200);
  }
  void FullSize() {
    geometry.devBlocks = geometry.imgBlocks = 4096;
    Areas(4000, 96, 0, 100);
  }
  void Partitions(const std::vector<Part>& parts) {
    host.SetFeature("NumOfPartEntry", static_cast<u32>(parts.size()));
    PartitionFeaturesSet(parts);
  }
  // Structure block k's page as the scheme hands it out for a socket.
  Bytes StructurePage(u32 k, u32 page, int dut) {
    BadBlockMgr::DATA_MODE_E mode;
    u8* data[4] = {};
    ImagePageInfo window{};
    scheme->PageDataGet(scheme->NumBlocksReadGet() + k, page, mode, data, window);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SET);
    return Bytes(data[dut], data[dut] + geometry.PageBytes());
  }
  static u32 Partner(const Bytes& header) { return header[10] | header[11] << 8; }
};

TEST_F(Gbbm22Test, SixStructureBlocksFollowTheUserBlocksOnAnEmptyDevice) {
  FullSize();
  Build(BBMgr_GBBM22_SMDImageFormat::kId);
  EXPECT_EQ(scheme->NumBlocksProgGet(), 4006u);
  EXPECT_EQ(scheme->NumBlocksReadGet(), 4000u);
  ose::DebugOutputClear();
  EXPECT_FALSE(PowerUp({}));
  EXPECT_NE(Debug().find(" m_first_UPCB_blk[0] = 4002 m_first_LPCB_blk[0] = 4095\n"), std::string::npos);
  const u32 expected[] = {4000, 4001, 4002, 4003, 4095, 4094};
  for (u32 k = 0; k < 6; ++k) EXPECT_EQ(Translate(4000 + k, 1), expected[k]) << k;
  EXPECT_EQ(Partner(StructurePage(2, 0, 0)), 4003u);
  EXPECT_EQ(Partner(StructurePage(4, 0, 0)), 4094u);
  // The replacement limit leaves the six structure blocks out: 91 bad blocks are too many.
  BlockSet many;
  for (u32 b = 1; b <= 91; ++b) many.insert(b);
  host.SetFailPolicy(sim::FailPolicy::AlwaysGoOn);
  PowerUp({BlockSet{}, many, BlockSet{}, BlockSet{}});
  EXPECT_TRUE(HasLine(host.EventLog(), "To many bad blocks on Skt3, need:92 blocks"));
}

TEST_F(Gbbm22Test, ABadReservedBlockMovesTheStructureBlocksUp) {
  FullSize();
  Build(BBMgr_GBBM22_SMDImageFormat::kId);
  PowerUp({BlockSet{200, 4001}, BlockSet{}, BlockSet{}, BlockSet{}});
  const u32 expected[] = {4000, 4002, 4003, 4004, 4095, 4094};
  for (u32 k = 0; k < 6; ++k) EXPECT_EQ(Translate(4000 + k, 0), expected[k]) << k;
  EXPECT_EQ(Translate(200, 0), 4005u);
}

TEST_F(Gbbm22Test, TheStructureBlocksOnEachDeviceMatchTheModel) {
  Partitions({{1, 2, 3, 4}, {0x55, 0x66, 100, 200}});
  host.SetImage(rig::PatternImage(geometry, geometry.imgBlocks));
  Build(BBMgr_GBBM22_SMDImageFormat::kId);
  const DutBlocks bad = {BlockSet{5, 30}, BlockSet{57}, BlockSet{}, BlockSet{3, 63}};
  ASSERT_FALSE(PowerUp(bad));
  Program();
  const xsrmodel::Device d = Dev();
  const Bytes partition = PartitionPage(geometry.PageBytes(), {{1, 2, 3, 4}, {0x55, 0x66, 100, 200}});
  for (int dut = 0; dut < 4; ++dut) {
    SCOPED_TRACE(dut);
    const Layout22 l = LayoutOf22(bad[dut], geometry.devBlocks, rba, unlocked);
    ExpectSixSmallBlocks(dut, l,
                         {xsrmodel::HeaderPage(d, "ULOCKPCH", l.blocks[3], 0),
                          xsrmodel::HeaderPage(d, "LOCKPCHD", l.blocks[5], 2), partition,
                          xsrmodel::MapPage(d, l.map, unlocked, 3), xsrmodel::MapPage(d, l.map, unlocked, 4)});
    ExpectImageBlocks(dut, l.map, 0, UserBlocks());
  }
  EXPECT_TRUE(Verify().empty());
}

TEST_F(Gbbm22Test, AnEmptyPartitionListReadsNoPartitionFeature) {
  Build(BBMgr_GBBM22_SMDImageFormat::kId);
  PowerUp({});
  EXPECT_EQ(StructurePage(4, 2, 3), PartitionPage(geometry.PageBytes(), {}));
}

TEST_F(Gbbm22Test, SettingsTheSchemeCannotUseAreRefused) {
  struct Case {
    const char* name;
    std::function<void()> set;
    u32 code;
    std::string message;
  };
  const Case cases[] = {
      {"a missing partition feature",
       [this] {
         Partitions({{1, 2, 3, 4}, {5, 6, 7, 8}});
         host.ClearFeature("Partition 2 Length");
       },
       ALG_ERR_SETTING, "Missing parameter: Partition 2 Length"},
      {"more partitions than the page holds", [this] { host.SetFeature("NumOfPartEntry", 32); }, ALG_ERR_SETTING,
       "NumOfPartEntry = 32 is more than the 31 partitions"},
      {"no room for the structure blocks", [this] { Areas(59, 5, 0, 20); }, ALG_ERR_SETTING,
       "RBA area: Number of blocks = 5 cannot hold the 6 structure blocks"},
      {"a work space short of the 28 page buffers", [this] { host.SetWorkSpaceSize(28 * 528 - 1); }, ALG_ERR_WORK_SPACE,
       "Work Space not large enough, check Database !!!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    c.set();
    EXPECT_HOST_ERROR(Build(BBMgr_GBBM22_SMDImageFormat::kId), c.code, c.message);
    scheme->DeleteObj();
    scheme = nullptr;
  }
}

TEST_F(Gbbm22Test, PagesPastTheBlockAreRefused) {
  Build(BBMgr_GBBM22_AMAX::kId);
  PowerUp({});
  BadBlockMgr::DATA_MODE_E mode;
  u8* data[4];
  ImagePageInfo window{};
  EXPECT_HOST_ERROR(scheme->PageDataGet(scheme->NumBlocksProgGet(), 0, mode, data, window), ALG_ERR_ADDRESS, "");
  EXPECT_HOST_ERROR(scheme->PageDataGet(scheme->NumBlocksReadGet() + 2, geometry.pagesPerBlock, mode, data, window),
                    ALG_ERR_ADDRESS, "");
}

TEST_F(Gbbm22Test, PageGeometriesWithoutStructurePagesAreRefusedAtPowerUp) {
  ExpectGeometriesRefused(BBMgr_GBBM22_SMDImageFormat::kId, gbbm2test::SixBlockGeometryRefusals());
}

TEST_F(Gbbm22Test, TheEpiaPageTakesTheTextsUpToTheirFieldOn2048BytePages) {
  geometry.mainWords = 2048;
  geometry.spareWords = 64;
  host.SetFeatureString("EPIAInf1", "short");
  host.SetFeatureString("EPIAInf2", std::string(300, 'x'));
  Build(BBMgr_GBBM22_SMDImageFormat::kId);
  PowerUp({});
  const Bytes page = StructurePage(2, 0, 0);
  Bytes epia(512, 0xFF);
  PutLE32(epia, 0, 0x11223344);
  PutLE32(epia, 4, 0x200);
  std::fill_n(epia.begin() + 8, 5, 0);
  const std::string text = "short";
  std::copy(text.begin(), text.end(), epia.begin() + 8);
  std::fill_n(epia.begin() + 8 + 252, 252, 'x');
  for (u32 s : {2u, 3u}) {
    EXPECT_EQ(Bytes(page.begin() + 512 * s, page.begin() + 512 * (s + 1)), epia) << s;
    EXPECT_EQ(Bytes(page.begin() + 2048 + 16 * s + 8, page.begin() + 2048 + 16 * s + 11), ComplementedEcc(epia.data()));
  }
  // The second UPCB carries its own header over the first's spare piece.
  const Bytes second = StructurePage(3, 0, 0);
  EXPECT_EQ(Partner(second), Translate(scheme->NumBlocksReadGet() + 2, 0));
  EXPECT_EQ(Bytes(second.begin() + 512 * 2, second.begin() + 512 * 3), epia);
}

TEST_F(Gbbm22Test, AMapOfTwoHundredEntriesFillsTwoSectorsOn1024WordPages) {
  geometry.devBlocks = geometry.imgBlocks = 500;
  geometry.mainWords = 1024;
  geometry.spareWords = 32;
  geometry.busWidth = 16;
  host.SetOption(OPTION_WORD_BYTE_ORDER, true);
  Areas(250, 250, 0, 1);
  Build(BBMgr_GBBM22_SMDImageFormat::kId);
  BlockSet bad;
  for (u32 b = 1; b <= 200; ++b) bad.insert(b);
  ASSERT_FALSE(PowerUp({bad, BlockSet{}, BlockSet{}, BlockSet{}}));
  const Bytes page = StructurePage(2, 1, 0);
  for (u32 s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    const u8* sector = page.data() + 512 * s;
    EXPECT_EQ(Bytes(sector, sector + 4), (Bytes{0xFE, 0xFC, 0x01, 0x00}));
    const u32 first = s < 2 ? 0 : 127, count = s < 2 ? 127 : 73;
    for (u32 i = 0; i < count; ++i) {
      const u32 bb = first + i + 1, repl = bb + 253 - 250;
      ASSERT_EQ(sector[4 + 4 * i] | sector[5 + 4 * i] << 8, bb) << i;
      ASSERT_EQ(sector[6 + 4 * i] | sector[7 + 4 * i] << 8, repl) << i;
    }
    if (s >= 2) {
      EXPECT_EQ(sector[4 + 4 * 73], 0xFF);
    }
    const u8* piece = page.data() + 2048 + 16 * s;
    EXPECT_EQ(Bytes(piece, piece + 8), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF}));
    EXPECT_EQ(Bytes(piece + 8, piece + 11), ComplementedEcc(sector));
  }
}

TEST_F(Gbbm22Test, OnlyTheAmaxSchemeRebuildsAtBlockZeroAndAReportedSocketIsNotReportedAgain) {
  geometry.devBlocks = geometry.imgBlocks = 600;
  Areas(300, 300, 0, 1);
  host.SetFailPolicy(sim::FailPolicy::AlwaysGoOn);
  BlockSet over;
  for (u32 b = 1; b <= 255; ++b) over.insert(b);
  for (u32 id : {BBMgr_GBBM22_SMDImageFormat::kId, BBMgr_GBBM22_AMAX::kId}) {
    SCOPED_TRACE(id);
    Build(id);
    PowerUp({over, BlockSet{}, BlockSet{}, BlockSet{}});
    EXPECT_TRUE(HasLine(host.EventLog(), "Map table is too small for 255 blocks on DUT1 \n"));
    const std::size_t reports = host.FailReports().size();
    u8* ws = nullptr;
    host.WorkSpaceGet(&ws);
    const u32 sockets1Upcb = geometry.PageBytes();  // page kind 0 of DUT2
    std::fill_n(ws + sockets1Upcb, 8, 0);
    BadBlockMgr::DATA_MODE_E mode;
    u8* data[4] = {};
    std::vector<u8> block(geometry.BlockBytes(), 0);
    ImagePageInfo window = Window(block, geometry, 0, 1);
    scheme->PageDataGet(0, 0, mode, data, window);
    const Bytes upcb = StructurePage(2, 0, 1);
    EXPECT_EQ(std::string(upcb.begin(), upcb.begin() + 8),
              id == BBMgr_GBBM22_AMAX::kId ? "ULOCKPCH" : std::string(8, '\0'));
    EXPECT_EQ(host.FailReports().size(), reports);
    scheme->DeleteObj();
    scheme = nullptr;
  }
}

TEST_F(Gbbm22Test, EachSchemeNamesItselfWhenBuilt) {
  for (const auto& [id, trace] :
       {std::pair<u32, std::string>{BBMgr_GBBM22_SMDImageFormat::kId, "BBMgr_GBBM22_SMDImageFormat::ctor\n"},
        std::pair<u32, std::string>{BBMgr_GBBM22_AMAX::kId, "BBMgr_GBBM22_AMAX::ctor\n"}}) {
    ose::DebugOutputClear();
    Construct(id);
    EXPECT_NE(Debug().find(trace), std::string::npos) << id;
    scheme->DeleteObj();
    scheme = nullptr;
  }
}

}  // namespace
