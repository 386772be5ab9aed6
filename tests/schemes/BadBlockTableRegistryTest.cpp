// The registry rows of the schemes that write bad-block tables, remap tables or headers of their own.
#include <gtest/gtest.h>

#include <string>

#include "RegistryRowTest.h"
#include "schemes/table/BBMgr_GMPF_NFC_IMX_ECC_BBT.h"
#include "schemes/table/BBMgr_ICERA.h"
#include "schemes/table/BBMgr_ICERA_4bitECC.h"
#include "schemes/table/BBMgr_Motorola_NAND.h"
#include "schemes/table/BBMgr_SG_BBT.h"
#include "schemes/table/BBMgr_SG_BBT_MPF.h"

namespace {

using regtest::Row;

class BadBlockTableRegistryTest : public regtest::RegistryRowTest {
 protected:
  void SetUp() override {
    // The page the tables are laid out for.
    geometry.mainWords = 2048;
    geometry.spareWords = 64;
    for (u32 n = 1; n <= 16; ++n) {
      const std::string name = "QMP Partition " + std::to_string(n) + " ";
      for (const char* field : {"Start", "End", "Length", "Attribute"}) host.SetFeature(name + field, 0xFFFFFFFFu);
    }
  }
};

TEST_P(BadBlockTableRegistryTest, TheRowAnswersEveryQueryAndTheObjectEndsWithItsTrace) { ExpectRow(); }

INSTANTIATE_TEST_SUITE_P(
    Rows, BadBlockTableRegistryTest,
    ::testing::Values(Row{BBMgr_ICERA::kId, "BBM ICERA", "BBMgr_ICERA.cpp",
                          "    BBM ICERA                     \tID=0x98  FileName=BBMgr_ICERA.cpp     \n",
                          "BBMgr_ICERA: dtor\nBadBlockMgr: dtor\n"},
                      Row{BBMgr_ICERA_4bitECC::kId, "BBM ICERA 4bit ECC", "BBMgr_ICERA_4bitECC.cpp",
                          "    BBM ICERA 4bit ECC            \tID=0xF0  FileName=BBMgr_ICERA_4bitECC.cpp\n",
                          "BBMgr_ICERA_4bitECC: dtor\nBadBlockMgr: dtor\n"},
                      Row{BBMgr_GMPF_NFC_IMX_ECC_BBT::kId, "Generic MPF NFC_IMX_ECC & BBT",
                          "BBMgr_GMPF_NFC_IMX_ECC_BBT.cpp",
                          "    Generic MPF NFC_IMX_ECC & BBT \tID=0xAD  FileName=BBMgr_GMPF_NFC_IMX_ECC_BBT.cpp\n",
                          "BBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n"},
                      Row{BBMgr_Motorola_NAND::kId, "Motorola NAND", "BBMgr_Motorola_NAND.cpp",
                          "    Motorola NAND                 \tID=0xAE  FileName=BBMgr_Motorola_NAND.cpp\n",
                          "BadBlockMgr: dtor\n"},
                      Row{BBMgr_SG_BBT::kId, "Skip_SG_BBT", "BBMgr_Skip_SG_BBT.cpp",
                          "    Skip_SG_BBT                   \tID=0xE3  FileName=BBMgr_Skip_SG_BBT.cpp\n",
                          "BBMgr_SG_BBT: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n"},
                      Row{BBMgr_SG_BBT_MPF::kId, "Skip_SG_BBT_MPF", "BBMgr_Skip_SG_BBT_MPF.cpp",
                          "    Skip_SG_BBT_MPF               \tID=0xF4  FileName=BBMgr_Skip_SG_BBT_MPF.cpp\n",
                          "BBMgr_SG_BBT_MPF: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n"}),
    [](const auto& info) { return "Id" + std::to_string(info.param.id); });

}  // namespace
