// A scheme added the way every scheme is: this one file (class, registration line) and one row in a scheme
// list. Here the list is this build's rows plus the new one, run by the same list machinery as the module's.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <typeinfo>

#include "BbmTestUtil.h"
#include "bbm/BBMgr_Skip.h"
#include "bbm/MarkTables.h"
#include "bbm/SchemeList.h"
#include "bbm/SchemeRegistration.h"
#include "bbm/Translation.h"
#include "ose/Ose.h"

namespace {

// The image over each socket's good blocks from block 2 on; blocks 0 and 1 stay the host's.
class BBMgr_ReservedSkip : public BBMgr_Skip {
 public:
  static constexpr u32 kId = 0x2334;
  static constexpr u32 kFirstBlock = 2;

  using BBMgr_Skip::BBMgr_Skip;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_ReservedSkip>(params); }

  // Runs the base class set-up directly, then builds the mark table, so that GetSpecialBBmark()
  // has codes to return once the scheme is initialised.
  void Initialize() override {
    BadBlockMgr::Initialize();
    m_mark.SpecialBBmarkTable(*this, MarkCodeTable::kMarkTable64);
  }
  // Logical 0 asks the walk for block 2, starting at 2, so blocks 0 and 1 are neither used nor
  // counted. With 2 and 5 bad, logical 0, 1 and 2 go to 3, 4 and 6. Mask 0xF checks all four
  // sockets for an overrun.
  void BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) override {
    Translation::SkipWalk(*this, logBlk + kFirstBlock, phys, kFirstBlock, 0xF);
  }
  // Keeps room for the reserved blocks and for the allowed number of bad ones: 64 blocks with a
  // limit of 4 leave at most 58 for the image.
  u32 NumBlocksProgGet() override { return std::min(m_img_blocks, m_dev_blocks - kFirstBlock - m_blk_bad_max); }
  bool HasSpecialBBmark() override { return true; }
  u16* GetSpecialBBmark() override { return m_mark.Codes(); }
  ~BBMgr_ReservedSkip() override { ose::dbgprintf("BBMgr_ReservedSkip: dtor\n"); }

 private:
  MarkCodeTable m_mark;
};

}  // namespace

BB_SCHEME_REGISTRATION(ReservedSkip, "Reserved Skip", "OneRowSchemeTest.cpp", BBMgr_ReservedSkip::kId,
                       BBMgr_ReservedSkip::Construct)

#define TEST_SCHEME_ROWS(ROW) BB_SCHEME_ROWS(ROW) ROW(ReservedSkip)
BB_SCHEME_LIST(TestSchemesInit, TEST_SCHEME_ROWS)

namespace {
using rig::BlockSet;
using rig::DutBlocks;

// The registry is shared by the whole program, so the destructor puts the build's own list back
// for the tests that follow.
class OneRowSchemeTest : public rig::SchemeRig {
 protected:
  OneRowSchemeTest() { TestSchemesInit(); }
  ~OneRowSchemeTest() override { BBSchemesStaticInit(); }
};

// The new row comes last in the list, so its line must be the very end of the listing.
TEST_F(OneRowSchemeTest, TheRowPutsTheSchemeAtItsPlaceInTheListing) {
  ose::DebugOutputClear();
  EXPECT_EQ(BadBlockMgr::GetAllBBSchemes(), 28);
  const std::string listing = Debug();
  const std::string line = "    Reserved Skip                 \tID=0x2334  FileName=OneRowSchemeTest.cpp\n";
  ASSERT_GE(listing.size(), line.size());
  EXPECT_EQ(listing.substr(listing.size() - line.size()), line);
}

// The sockets differ in their bad blocks, among them first block 2 and last block 63, so each
// device is compared with a layout computed from its own set.
TEST_F(OneRowSchemeTest, ItsIdentifierBuildsItAndEachSocketHoldsTheImageFromBlockTwo) {
  const DutBlocks bad = {BlockSet{2, 5}, {}, {3, 4, 40}, {1, 63}};
  host.SetImage(rig::PatternImage(geometry, 20));
  geometry.imgBlocks = 20;
  Build(BBMgr_ReservedSkip::kId);
  EXPECT_EQ(typeid(*scheme), typeid(BBMgr_ReservedSkip));
  EXPECT_TRUE(bbmtest::HasLine(host.EventLog(), "Bad blocking scheme = Reserved Skip"));
  ASSERT_FALSE(PowerUp(bad));
  Program();
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    const auto physOf = [&bad, dut](u32 logBlk) { return rig::KthGoodBlock(bad[dut], logBlk, 2); };
    EXPECT_EQ(Device(dut), rig::LinearLayout(geometry, host.Image(), 20, physOf, geometry.PageBytes())) << dut;
  }
}

// The one outstanding allocation is the mark table, which must be returned when the scheme is
// deleted. The traces appear from the derived class to the base, the order in which C++ runs
// destructors.
TEST_F(OneRowSchemeTest, ItsDestructorWritesItsTraceAndItsComponentsGiveTheirMemoryBack) {
  Build(BBMgr_ReservedSkip::kId);
  ASSERT_NE(scheme->GetSpecialBBmark(), nullptr);
  EXPECT_EQ(host.MemOutstanding(), 1u);
  scheme->DeleteObj();
  scheme = nullptr;
  EXPECT_EQ(host.MemOutstanding(), 0u);
  EXPECT_NE(Debug().find("BBMgr_ReservedSkip: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n"), std::string::npos);
}

}  // namespace
