// The QMP copies: each lays the partitions out like the QMP scheme; what sets them apart is their mark-code
// table, their settings' names, their socket line, their traces and the blank pages of the MLC scheme.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "PartitionLayout.h"
#include "bbm/BbmTestUtil.h"
#include "schemes/partition/BBMgr_GenericMPF.h"
#include "schemes/partition/BBMgr_HarmanMPF.h"
#include "schemes/partition/BBMgr_InfinionMPF.h"
#include "schemes/partition/BBMgr_Marvell.h"
#include "schemes/partition/BBMgr_NFC_ECC_Multiple_Parition.h"
#include "schemes/partition/BBMgr_QMP_BRCM_ECC.h"
#include "schemes/partition/BBMgr_QMP_spBBM.h"
#include "schemes/partition/BBMgr_SkipMPF_MLC.h"
#include "schemes/partition/BBMgr_Skip_MPF_OMAP.h"
#include "schemes/partition/BBMgr_XLoader_Skip.h"

namespace {
using bbmtest::HasLine;
using parttest::Partition;
using rig::BlockSet;
using rig::DutBlocks;

// One row of expectations per scheme; the tests of QmpVariantTest run once for each row.
struct Variant {
  const char* name;
  u32 id;
  // A reference, because std::type_info cannot be copied. The object it names lives until the
  // program ends.
  const std::type_info& type;
  const char* displayName;
  const char* fileName;
  const char* listingLine;
  // Goes in front of the partition number in the setting's name, as in "QMP Partition 3 End". The
  // Infinion row differs with "IMP Partition".
  const char* settingsPrefix;
  // The message counts partitions from 0 and sockets downward from 4, so the first partition on
  // the first socket prints as partition 0 on 4. Some rows write SKT and others DUT, so the text
  // has to match exactly.
  const char* notEnoughLine;  // partition 1 short on DUT 0
  // Searched for as a part of the debug output, so the traces of the bases further down are not
  // listed.
  const char* dtorTrace;
};

const Variant kVariants[] = {
    {"Omap", BBMgr_Skip_MPF_OMAP::kId, typeid(BBMgr_Skip_MPF_OMAP), "Qualcomm Multiple Partition style",
     "BBMgr_Skip_MPF_OMAP.cpp", "    Qualcomm Multiple Partition style\tID=0xD9  FileName=BBMgr_Skip_MPF_OMAP.cpp\n",
     "QMP Partition", "Not enough blocks in partition 0 on SKT 4 \n", "BBMgr_Skip_MPF_OMAP: dtor\nBBMgr_Qualcomm: dtor\n"},
    {"Harman", BBMgr_HarmanMPF::kId, typeid(BBMgr_HarmanMPF), "Harman Multiple Partition style", "BBMgr_HarmanMPF.cpp",
     "    Harman Multiple Partition style\tID=0xBE  FileName=BBMgr_HarmanMPF.cpp \n", "QMP Partition",
     "Not enough blocks in partition 0 on DUT4 \n", "BBMgr_HarmanMPF: dtor\nBBMgr_Qualcomm: dtor\n"},
    {"Infinion", BBMgr_InfinionMPF::kId, typeid(BBMgr_InfinionMPF), "Infinion Multiple Partitions style",
     "BBMgr_InfinionMPF.cpp", "    Infinion Multiple Partitions style\tID=0x88  FileName=BBMgr_InfinionMPF.cpp\n",
     "IMP Partition", "Not enough blocks in partition 0 on DUT4 \n", "BBMgr_InfinionMPF: dtor\nBBMgr_Qualcomm: dtor\n"},
    {"BrcmEcc", BBMgr_QMP_BRCM_ECC::kId, typeid(BBMgr_QMP_BRCM_ECC), "QMP with BRCM ECC", "BBMgr_QMP_BRCM_ECC.cpp",
     "    QMP with BRCM ECC             \tID=0xE7  FileName=BBMgr_QMP_BRCM_ECC.cpp\n", "QMP Partition",
     "Not enough blocks in partition 0 on SKT 4 \n",
     "BBMgr_QMP_BRCM_ECC Destruct()\nBBMgr_QualcommMPF: dtor\nBBMgr_Qualcomm: dtor\n"},
    {"Mlc", BBMgr_SkipMPF_MLC::kId, typeid(BBMgr_SkipMPF_MLC), "Multiple Parition Skip for MLC", "BBMgr_SkipMPF_MLC.cpp",
     "    Multiple Parition Skip for MLC\tID=0x99  FileName=BBMgr_SkipMPF_MLC.cpp\n", "QMP Partition",
     "Not enough blocks in partition 0 on DUT4 \n", "BBMgr_SkipMPF_MLC: dtor\nBBMgr_Qualcomm: dtor\n"},
    {"Generic", BBMgr_GenericMPF::kId, typeid(BBMgr_GenericMPF), "Generic Multiple Partition", "BBMgr_GenericMPF.cpp",
     "    Generic Multiple Partition    \tID=0x74  FileName=BBMgr_GenericMPF.cpp\n", "QMP Partition",
     "Not enough blocks in partition 0 on DUT4 \n", "BBMgr_GenericMPF: dtor\nBBMgr_Qualcomm: dtor\n"},
    // Its constructor and destructor are the generic scheme's.
    {"XLoader", BBMgr_XLoader_Skip::kId, typeid(BBMgr_XLoader_Skip), "X-Loader Skip", "BBMgr_XLoader_Skip.cpp",
     "    X-Loader Skip                 \tID=0x72  FileName=BBMgr_XLoader_Skip.cpp\n", "QMP Partition",
     "Not enough blocks in partition 0 on DUT4 \n", "BBMgr_GenericMPF: dtor\nBBMgr_Qualcomm: dtor\n"},
    {"Nfc", BBMgr_NFC_ECC_Multiple_Parition::kId, typeid(BBMgr_NFC_ECC_Multiple_Parition), "NFC MPF",
     "BBMgr_NFC_ECC_Multiple_Parition.cpp",
     "    NFC MPF                       \tID=0x81  FileName=BBMgr_NFC_ECC_Multiple_Parition.cpp\n", "QMP Partition",
     "Not enough blocks in partition 0 on DUT4 \n", "BBMgr_GenericMPF: dtor\nBBMgr_Qualcomm: dtor\n"},
    {"Marvell", BBMgr_Marvell::kId, typeid(BBMgr_Marvell), "Marvell File System", "BBMgr_Marvell.cpp",
     "    Marvell File System           \tID=0x69  FileName=BBMgr_Marvell.cpp   \n", "QMP Partition",
     "Not enough blocks in partition 0 on DUT4 \n", "BBMgr_Marvell: dtor\nBBMgr_Qualcomm: dtor\n"},
};

class QmpVariantTest : public parttest::PartitionRig, public ::testing::WithParamInterface<Variant> {
 protected:
  // Stores the list under the names the current variant reads. Call it before Build, since a
  // missing setting makes Initialize fail.
  void SetPartitions(const std::vector<Partition>& list) {
    parttest::SetQmpPartitions(host, list, GetParam().settingsPrefix);
  }
};

TEST_P(QmpVariantTest, ItsIdentifierBuildsItsClassUnderItsName) {
  rig::ExpectRegisteredAs(GetParam().id, GetParam().displayName, GetParam().fileName, GetParam().listingLine);
  SetPartitions(parts);
  Build(GetParam().id);
  // typeid on the dereferenced object gives its dynamic type, so a registry entry that created a
  // base class or a sibling would fail here.
  EXPECT_EQ(typeid(*scheme), GetParam().type);
  EXPECT_TRUE(HasLine(host.EventLog(), std::string("Bad blocking scheme = ") + GetParam().displayName));
}

// The sets mix a socket without bad blocks, runs of neighbours such as 38 to 40, and blocks 14 and
// 57, which lie outside the partitions and must shift nothing. A bad block moves data within its
// own partition; the next partition starts at its set block again.
TEST_P(QmpVariantTest, EachSocketHoldsEachPartitionsDataOnItsGoodBlocksFromThePartitionStart) {
  const DutBlocks bad = {BlockSet{3, 4, 17, 41}, {}, {13, 38, 39, 40, 42, 50}, {2, 5, 8, 14, 57}};
  const std::vector<u8> image = rig::PatternImage(geometry, geometry.imgBlocks);
  host.SetImage(image);
  host.SetOperation(HOST_OP_PROGRAM);
  SetPartitions(parts);
  Build(GetParam().id);
  ASSERT_FALSE(PowerUp(bad));
  Program(5);
  for (int dut = 0; dut < 4; ++dut)
    EXPECT_EQ(Device(dut), parttest::PartitionLayout(geometry, image, parts, bad[dut])) << "DUT " << dut;
  EXPECT_TRUE(Verify().empty());
}

// Four bad blocks meet the three spares of the first partition. PowerUp returns false even though
// the host answers with an end, so the log line is what shows the shortage.
TEST_P(QmpVariantTest, AShortPartitionReportsTheSocketWithTheVariantsLine) {
  SetPartitions(parts);
  host.SetFailPolicy(sim::FailPolicy::AlwaysEnd);
  Build(GetParam().id);
  EXPECT_FALSE(PowerUp({BlockSet{3, 4, 5, 6}, {}, {}, {}}));
  EXPECT_TRUE(HasLine(host.EventLog(), GetParam().notEnoughLine));
}

TEST_P(QmpVariantTest, EverySettingIsMandatoryUnderTheVariantsName) {
  SetPartitions(parts);
  const std::string missing = std::string(GetParam().settingsPrefix) + " 3 End";
  host.ClearFeature(missing);
  // Construct stops short of Initialize, so that the missing setting is raised inside the
  // expectation below.
  Construct(GetParam().id);
  EXPECT_HOST_ERROR(scheme->Initialize(), ALG_ERR_SETTING, "Missing parameter: " + missing);
}

TEST_P(QmpVariantTest, TheDestructorWritesItsTraceAndReturnsTheMapsAndTheTable) {
  SetPartitions(parts);
  Build(GetParam().id);
  // Four socket maps and the mark-code table.
  EXPECT_EQ(host.MemOutstanding(), 5u);
  scheme->DeleteObj();
  // The object is gone after DeleteObj, so the pointer is cleared to keep the fixture from
  // reaching it again.
  scheme = nullptr;
  EXPECT_EQ(host.MemOutstanding(), 0u);
  EXPECT_NE(Debug().find(GetParam().dtorTrace), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Variants, QmpVariantTest, ::testing::ValuesIn(kVariants),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the mark-code tables ---

struct TableCase {
  const char* name;
  u32 id;
  u8 busWidth;
  u32 mainWords;
  u32 spareWords;
  std::vector<u16> expected;  // the whole table
};

// Builds a table that is SPMARK_NO_CHECK except at the given positions. Table(7, {{0, c}, {5, c}})
// gives c, four unchecked entries, c, and the end mark at index 6. `entries` must be at least 1
// and the positions must lie below it.
std::vector<u16> Table(u32 entries, std::initializer_list<std::pair<u32, u16>> codes) {
  std::vector<u16> table(entries, SPMARK_NO_CHECK);
  for (const auto& code : codes) table[code.first] = code.second;
  // Written last, so a code given for the final position would be replaced by the end mark.
  table[entries - 1] = SPMARK_END;
  return table;
}

// The number of entries belongs to the scheme and often does not follow the spare size: the Omap
// large page keeps 64 entries with 128 spare bytes, and Harman keeps 64 with 224. The Omap case
// with 512 words on a 16-bit bus does follow it, as 16 spare words are 32 bytes and give 32
// entries. The byte code goes with 8-bit cases and the word code with 16-bit ones.
std::vector<TableCase> TableCases() {
  const u16 byte1 = SPMARK_BYTE1_FF_GOOD;
  const u16 word = SPMARK_WORD_FF_GOOD;
  return {
      {"OmapSmallPage", BBMgr_Skip_MPF_OMAP::kId, 8, 512, 16, Table(16, {{0, byte1}, {5, byte1}})},
      {"OmapLargePageWhateverTheSpare", BBMgr_Skip_MPF_OMAP::kId, 8, 2048, 128, Table(64, {{0, byte1}})},
      {"OmapLargePageX16", BBMgr_Skip_MPF_OMAP::kId, 16, 1024, 32, Table(64, {{0, word}})},
      {"Omap4096", BBMgr_Skip_MPF_OMAP::kId, 8, 4096, 128, Table(224, {{0, byte1}})},
      {"OmapOtherMainAreaOnePerSpareByte", BBMgr_Skip_MPF_OMAP::kId, 16, 512, 16, Table(32, {{0, word}})},
      {"HarmanSmallPage", BBMgr_HarmanMPF::kId, 8, 512, 16, Table(64, {{0, byte1}, {5, byte1}})},
      {"Harman4096", BBMgr_HarmanMPF::kId, 8, 4096, 224, Table(64, {{0, byte1}})},
      {"MlcSmallPage", BBMgr_SkipMPF_MLC::kId, 8, 512, 16, Table(64, {{0, byte1}, {5, byte1}})},
      {"InfinionX8", BBMgr_InfinionMPF::kId, 8, 2048, 64, Table(55, {{0, byte1}, {52, byte1}, {53, byte1}})},
      {"InfinionX16", BBMgr_InfinionMPF::kId, 16, 1024, 32, Table(29, {{0, word}, {26, word}, {27, word}})},
      {"GenericX8", BBMgr_GenericMPF::kId, 8, 512, 16, Table(7, {{0, byte1}, {5, byte1}})},
      {"GenericX16", BBMgr_GenericMPF::kId, 16, 256, 8, Table(7, {{0, word}, {5, word}})},
      {"MarvellOnEveryPageSize", BBMgr_Marvell::kId, 8, 2048, 64, Table(7, {{0, byte1}, {5, byte1}})},
      {"NfcX8", BBMgr_NFC_ECC_Multiple_Parition::kId, 8, 2048, 64, Table(55, {{0, byte1}, {53, byte1}})},
      {"NfcX16", BBMgr_NFC_ECC_Multiple_Parition::kId, 16, 1024, 32, Table(7, {{0, word}, {5, word}})},
  };
}

class QmpMarkTableTest : public parttest::PartitionRig, public ::testing::WithParamInterface<TableCase> {
 protected:
  void SetUp() override {
    // Runs first, so that the base's geometry does not overwrite the values of the case.
    PartitionRig::SetUp();
    geometry.busWidth = GetParam().busWidth;
    geometry.mainWords = GetParam().mainWords;
    geometry.spareWords = GetParam().spareWords;
    parttest::SetQmpPartitions(host, parts);
    // Both sets of names are stored because the Infinion scheme reads "IMP Partition" and the
    // others read "QMP Partition".
    parttest::SetQmpPartitions(host, parts, "IMP Partition");
  }
};

TEST_P(QmpMarkTableTest, TheTableHoldsTheVariantsCodes) {
  Build(GetParam().id);
  ASSERT_TRUE(scheme->HasSpecialBBmark());
  const u16* table = scheme->GetSpecialBBmark();
  const std::vector<u16>& expected = GetParam().expected;
  // The scheme returns a bare pointer without a length, so the expected size decides how much is
  // read, the end mark included.
  EXPECT_EQ(std::vector<u16>(table, table + expected.size()), expected);
}

INSTANTIATE_TEST_SUITE_P(Variants, QmpMarkTableTest, ::testing::ValuesIn(TableCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Offers the mark features to the schemes under test: the switch is on and the offset is 2, a
// position the Omap, Harman and Infinion tables leave unchecked by themselves. Entry 2 therefore
// tells whether a scheme read them.
class QmpVariantFeatureTest : public parttest::PartitionRig {
 protected:
  void SetUp() override {
    PartitionRig::SetUp();
    parttest::SetQmpPartitions(host, parts);
    parttest::SetQmpPartitions(host, parts, "IMP Partition");
    host.SetFeature("Special BB Mark Valid", 1);
    host.SetFeature("Bad Block Marker Offset", 2);
  }
};

TEST_F(QmpVariantFeatureTest, TheOmapAndHarmanTablesTakeTheOptionalOffset) {
  geometry.mainWords = 2048;
  geometry.spareWords = 64;
  for (u32 id : {BBMgr_Skip_MPF_OMAP::kId, BBMgr_HarmanMPF::kId}) {
    Build(id);
    EXPECT_EQ(scheme->GetSpecialBBmark()[2], SPMARK_BYTE1_FF_GOOD) << id;
    // Each scheme is released before the next Build of the loop puts a new one in its place.
    scheme->DeleteObj();
    scheme = nullptr;
  }
}

TEST_F(QmpVariantFeatureTest, TheInfinionTableReadsNoMarkFeature) {
  geometry.mainWords = 2048;
  geometry.spareWords = 64;
  Build(BBMgr_InfinionMPF::kId);
  // The same features are stored as in the test above, yet entry 2 keeps its default.
  EXPECT_EQ(scheme->GetSpecialBBmark()[2], SPMARK_NO_CHECK);
}

// The limit is counted in bus words and 512 itself is below it. On a 16-bit bus 512 words are
// already 1,024 bytes, and the table still stays unused; 1,024 words turn it on.
TEST_F(QmpVariantFeatureTest, InfinionChecksItsTableOnlyOnPagesAbove512Words) {
  const struct {
    u8 busWidth;
    u32 mainWords;
    bool special;
  } cases[] = {{16, 512, false}, {8, 512, false}, {16, 1024, true}, {8, 2048, true}};
  for (const auto& c : cases) {
    geometry.busWidth = c.busWidth;
    geometry.mainWords = c.mainWords;
    // Keeps the usual ratio of spare to main area: 512 words get 16, and 2,048 get 64.
    geometry.spareWords = c.mainWords / 32;
    Build(BBMgr_InfinionMPF::kId);
    EXPECT_EQ(scheme->HasSpecialBBmark(), c.special) << c.mainWords << " words";
    scheme->DeleteObj();
    scheme = nullptr;
  }
}

// --- the traces of the copies derived from the QMP scheme itself ---

struct TraceCase {
  u32 id;
  const char* className;
};

// Takes the settings from the feature fixture, because Build would fail without partitions.
class QmpTraceTest : public QmpVariantFeatureTest, public ::testing::WithParamInterface<TraceCase> {};

TEST_P(QmpTraceTest, TheCopyTracesConstructionInitializeAndDestruction) {
  // Drops earlier output, so the positions found below belong to this one object.
  ose::DebugOutputClear();
  Build(GetParam().id);
  scheme->DeleteObj();
  scheme = nullptr;
  const std::string trace = Debug();
  const std::string name = GetParam().className;
  const auto construct = trace.find(name + " construct\n");
  const auto initialize = trace.find(name + " Initialize()\n");
  // Both lines are searched as one string, which also proves that the base's trace follows
  // directly on the copy's own.
  const auto destruct = trace.find(name + " Destruct()\nBBMgr_QualcommMPF: dtor\n");
  ASSERT_NE(construct, std::string::npos);
  ASSERT_NE(initialize, std::string::npos);
  ASSERT_NE(destruct, std::string::npos);
  EXPECT_LT(construct, initialize);
  EXPECT_LT(initialize, destruct);
}

INSTANTIATE_TEST_SUITE_P(Copies, QmpTraceTest,
                         ::testing::Values(TraceCase{BBMgr_QMP_BRCM_ECC::kId, "BBMgr_QMP_BRCM_ECC"},
                                           TraceCase{BBMgr_QMP_spBBM::kId, "BBMgr_QMP_spBBM"}),
                         [](const auto& info) { return std::string(info.param.className); });

// --- the blank pages of the MLC scheme ---

struct BlankCase {
  const char* name;
  u8 busWidth;
  u8 lastByte;  // of a page otherwise all ones
  // Whether the program leaves the page out; true in the cases where the last byte is 0xFF too.
  bool skipped;
};

class MlcBlankPageTest : public parttest::PartitionRig, public ::testing::WithParamInterface<BlankCase> {
 protected:
  void SetUp() override {
    PartitionRig::SetUp();
    parttest::SetQmpPartitions(host, parts);
  }
  // Image page (block, page) set to all ones, then `lastByte` at its end.
  void BlankPage(std::vector<u8>& image, u32 block, u32 page, u8 lastByte) {
    // Computed in std::size_t, so that the byte offset is not limited to 32 bits. PageBytes covers
    // the spare area as well, so the last byte of the page lies in the spare area and not in the
    // main data.
    const std::size_t at = (std::size_t{block} * geometry.pagesPerBlock + page) * geometry.PageBytes();
    std::fill_n(image.begin() + static_cast<std::ptrdiff_t>(at), geometry.PageBytes(), u8{0xFF});
    image[at + geometry.PageBytes() - 1] = lastByte;
  }
  // Three sockets have a bad block in front of or at logical block 3 or behind it, so the blank
  // page does not sit on the same physical block everywhere.
  const DutBlocks bad = {BlockSet{3}, {}, {2, 4}, {5}};
};

// A 16-bit page whose first half is all ones still carries data: the whole page is compared.
TEST_P(MlcBlankPageTest, OnlyAnAllOnesPageIsLeftOutOfTheProgramAndItVerifiesAgainstItsOnes) {
  // Changed before the image is made, because the word counts stay and the page doubles in bytes
  // on a 16-bit bus.
  geometry.busWidth = GetParam().busWidth;
  std::vector<u8> image = rig::PatternImage(geometry, geometry.imgBlocks);
  BlankPage(image, 3, 2, GetParam().lastByte);
  host.SetImage(image);
  Build(BBMgr_SkipMPF_MLC::kId);
  ASSERT_FALSE(PowerUp(bad));
  host.SetOperation(HOST_OP_PROGRAM);
  // Leaves just the program's output, so the comparison below also fails on an unexpected extra
  // line.
  ose::DebugOutputClear();
  Program();
  EXPECT_EQ(Debug(), GetParam().skipped ? "Page Skip on Blk = 3, Page = 2\n" : "");
  for (int dut = 0; dut < 4; ++dut) {
    rig::DeviceContents expected = parttest::PartitionLayout(geometry, image, parts, bad[dut]);
    // Logical block 3 is the second block of the partition starting at 2. It lands on physical 4
    // on DUT 0, where 3 is bad, on 3 on DUT 1, and on 5 on DUT 2, where 2 and 4 are bad. Page 2 of
    // that block must be missing from the device.
    if (GetParam().skipped) expected.erase({rig::KthGoodBlock(bad[dut], 1, 2), 2});
    EXPECT_EQ(Device(dut), expected) << "DUT " << dut;
  }
  // The page left out still takes part in the verify: an erased NAND page reads as ones, which is
  // what the image holds there.
  host.SetOperation(HOST_OP_VERIFY);
  EXPECT_TRUE(Verify().empty());
}

INSTANTIATE_TEST_SUITE_P(Pages, MlcBlankPageTest,
                         ::testing::Values(BlankCase{"AllOnesX8", 8, 0xFF, true},
                                           BlankCase{"AllOnesX16", 16, 0xFF, true},
                                           BlankCase{"LastByteNotOnes", 8, 0xFE, false},
                                           BlankCase{"X16SecondHalfNotOnes", 16, 0x00, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The operation decides, not the content: with verify set, a page of ones is returned as ordinary
// data shared by the sockets.
TEST_F(QmpVariantFeatureTest, OutsideTheProgramTheMlcSchemeHandsAnAllOnesPageOut) {
  std::vector<u8> image(std::size_t{geometry.imgBlocks} * geometry.BlockBytes(), 0xFF);
  host.SetImage(image);
  Build(BBMgr_SkipMPF_MLC::kId);
  host.SetOperation(HOST_OP_VERIFY);
  BadBlockMgr::DATA_MODE_E mode{};
  // Starts out null, so a pointer found below must come from PageDataGet.
  u8* data[MAX_SOCKET_NUM] = {};
  ImagePageInfo window = Window(image, geometry, 0, geometry.imgBlocks);
  scheme->PageDataGet(3, 2, mode, data, window);
  EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_GANG);
  ASSERT_NE(data[0], nullptr);
  EXPECT_EQ(data[0][0], 0xFF);
}

}  // namespace
