#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BbmTestUtil.h"

namespace {
using bbmtest::HasLine;
using bbmtest::LinesPostedBy;
using rig::SchemeRig;

class SpecialFeaturesTest : public SchemeRig {
 protected:
  std::vector<std::string> LogOf(const std::string& text, int len) {
    return LinesPostedBy(host, [&] { scheme->MgrLogMsg(text.c_str(), len); });
  }
};

TEST_F(SpecialFeaturesTest, TheRequiredGoodAreaMustLieInTheDevice) {
  geometry.devBlocks = 4096;
  const struct {
    u32 start, size;
    bool fits;
  } cases[] = {{3896, 200, true}, {4000, 200, false}, {0, 4096, true}, {0xFFFFFFFFu, 2, false}};
  for (const auto& c : cases) {
    host.SetFeature("Required good block area: Start block", c.start);
    host.SetFeature("Required good block area: Number of blocks", c.size);
    Construct(1);
    if (c.fits)
      scheme->Initialize();
    else
      EXPECT_HOST_ERROR(scheme->Initialize(), ALG_ERR_SETTING, "NeededGoodBlock area exceeds device size.");
    scheme->DeleteObj();
    scheme = nullptr;
  }
}

TEST_F(SpecialFeaturesTest, NoRequiredAreaFeaturesNoAreaAndNoError) {
  Build(1);
  EXPECT_FALSE(PowerUp({rig::BlockSet{5}, {}, {}, {}}));
  EXPECT_TRUE(host.FailReports().empty());
}

TEST_F(SpecialFeaturesTest, TheSpareAreaSettingIsLoggedAndTheSpareAreaProgrammedWhatever) {
  const struct {
    u32 value;
    const char* word;
  } cases[] = {{0, "unused"},           {1, "enabled"},   {2, "ecc"},          {3, "ecc linux"},
               {4, "update ecc field"}, {5, "ecc imx31"}, {7, "unkonw option"}};
  for (const auto& c : cases) {
    host.SetFeature("Spare area", c.value);
    ose::DebugOutputClear();
    Build(1);
    EXPECT_EQ(host.EventLog().back(), std::string("Spare Area settings = ") + c.word);
    EXPECT_NE(Debug().find("Please note spare area will normally programmed even set as DISABLED unless BBM has "
                           "other handling\n"),
              std::string::npos);
    EXPECT_EQ(scheme->NumWordsProgPerPageGet(0, 0), geometry.mainWords + geometry.spareWords);
    scheme->DeleteObj();
    scheme = nullptr;
  }
}

TEST_F(SpecialFeaturesTest, WithoutTheSpareAreaSettingNothingIsLogged) {
  ose::DebugOutputClear();
  const auto lines = LinesPostedBy(host, [&] { Build(1); });
  EXPECT_EQ(lines, std::vector<std::string>{"Bad blocking scheme = Skip Bad Blocks"});
  EXPECT_NE(Debug().find("BadBlockMgr: _BB_DEBUG defined, parameterchecks are enabled\n"), std::string::npos);
}

TEST_F(SpecialFeaturesTest, MgrLogMsgCutsAfterTheLastCommaWithin85Characters) {
  Build(1);
  const std::string exact(85, 'a');
  EXPECT_EQ(LogOf(exact, 200), std::vector<std::string>{exact});

  std::string withComma(86, 'b');
  withComma[40] = ',';
  EXPECT_EQ(LogOf(withComma, 200), (std::vector<std::string>{withComma.substr(0, 41), withComma.substr(41)}));

  const std::string noComma(200, 'c');
  EXPECT_EQ(LogOf(noComma, 300),
            (std::vector<std::string>{std::string(85, 'c'), std::string(85, 'c'), std::string(30, 'c')}));

  std::string commaAtStart(120, 'd');
  commaAtStart[0] = ',';
  EXPECT_EQ(LogOf(commaAtStart, 200), (std::vector<std::string>{commaAtStart.substr(0, 85), commaAtStart.substr(85)}));
}

TEST_F(SpecialFeaturesTest, MgrLogMsgCountsAtMostLenCharacters) {
  Build(1);
  EXPECT_EQ(LogOf("abc,def", 3), std::vector<std::string>{"abc"});
  EXPECT_EQ(LogOf("abc", 0), std::vector<std::string>{""});
}

class UserDataSizeTest : public SchemeRig {
 protected:
  void Check(u32 imageBytes, u32 maxBytes) {
    host.SetImage(std::vector<u8>(imageBytes));
    scheme->UserDataSizeCheck(maxBytes);
  }
};

TEST_F(UserDataSizeTest, ASingleDieImageOfExactlyTheMaximumPassesOneByteMoreFails) {
  Build(1);
  Check(1000, 1000);
  EXPECT_HOST_ERROR(Check(1001, 1000), ALG_ERR_USER_DATA_SIZE,
                    "User data image size exceeds maximum available size (1001 bytes provided, 1000 bytes max)");
}

TEST_F(UserDataSizeTest, TheMultiDieChecksInTheirOrder) {
  geometry.devMaxUserSize = 5000;
  geometry.dieAvailStart = 1000;
  geometry.dieAvailEnd = 3000;
  geometry.dieImgStart = 1000;
  geometry.dieImgEnd = 2500;
  Build(1);
  Check(5000, 2000);
  EXPECT_HOST_ERROR(Check(5001, 2000), ALG_ERR_USER_DATA_SIZE,
                    "Whole user data image size exceeds whole maximum available size on the devic (5001 bytes "
                    "provided, 5000 bytes max)");
  EXPECT_HOST_ERROR(Check(100, 1999), ALG_ERR_USER_DATA_SIZE,
                    "User data image size exceeds maximum available size on the Die for the requirement of the "
                    "BadBlockScheme (2000 bytes provided, 1999 bytes max)");
  scheme->DeleteObj();
  geometry.dieImgEnd = 3001;
  Build(1);
  EXPECT_HOST_ERROR(Check(100, 9999), ALG_ERR_USER_DATA_SIZE,
                    "User data image size for the Die exceeds maximum available size on the Die (2001 bytes "
                    "provided, 2000 bytes max)");
}

class CopyServiceTest : public SchemeRig {
 protected:
  void SetUp() override {
    geometry.busWidth = 16;
    geometry.mainWords = 4;
    geometry.spareWords = 2;
    Build(1);
  }
};

TEST_F(CopyServiceTest, SwapEndianByWidth) {
  std::vector<u8> bytes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  std::vector<u8> out(12, 0);
  scheme->BBMgr_SwapEndian(bytes.data(), 4, out.data(), 8);
  EXPECT_EQ(out, (std::vector<u8>{1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0}));
  scheme->BBMgr_SwapEndian(bytes.data(), 4, out.data(), 16);
  EXPECT_EQ(out, (std::vector<u8>{2, 1, 4, 3, 0, 0, 0, 0, 0, 0, 0, 0}));
  scheme->BBMgr_SwapEndian(bytes.data(), 8, nullptr, 32);
  EXPECT_EQ(bytes, (std::vector<u8>{4, 3, 2, 1, 8, 7, 6, 5, 9, 10, 11, 12}));
}

TEST_F(CopyServiceTest, SwapEndianDefaultsToTheBusWidthAndOnePageWithSpare) {
  std::vector<u8> bytes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
  scheme->BBMgr_SwapEndian(bytes.data(), 0, nullptr, 0);
  EXPECT_EQ(bytes, (std::vector<u8>{2, 1, 4, 3, 6, 5, 8, 7, 10, 9, 12, 11, 13, 14}));
}

TEST_F(CopyServiceTest, SwapEndianRefusesBadArguments) {
  u8 bytes[8] = {};
  EXPECT_HOST_ERROR(scheme->BBMgr_SwapEndian(bytes, 3, nullptr, 16), ALG_ERR_SETTING, "wrong parameters A\n");
  EXPECT_HOST_ERROR(scheme->BBMgr_SwapEndian(bytes, 6, nullptr, 32), ALG_ERR_SETTING, "wrong parameters A\n");
  EXPECT_HOST_ERROR(scheme->BBMgr_SwapEndian(bytes, 8, nullptr, 24), ALG_ERR_SETTING, "wrong parameters 2\n");
  EXPECT_HOST_ERROR(scheme->BBMgr_SwapEndian(nullptr, 8, nullptr, 8), ALG_ERR_SETTING, "wrong parameters 1\n");
}

TEST_F(CopyServiceTest, FlexmemcpyTakesTheBusByteOfEachWordOnAnEightBitBus) {
  u8 words[] = {0x00, 0xFF, 0x00, 0x12};
  u8 out[2] = {};
  scheme->BBTable_Flexmemcpy(out, words, 2, 8);
  EXPECT_EQ(out[0], 0xFF);
  EXPECT_EQ(out[1], 0x12);
}

TEST_F(CopyServiceTest, FlexmemcpyCopiesWordsOnASixteenBitBusAndDefaultsToOnePage) {
  std::vector<u8> words(14);
  for (std::size_t i = 0; i < words.size(); ++i) words[i] = static_cast<u8>(i + 1);
  std::vector<u8> out(14, 0);
  scheme->BBTable_Flexmemcpy(out.data(), words.data(), 0, 0);
  EXPECT_EQ(std::vector<u8>(out.begin(), out.begin() + 12), std::vector<u8>(words.begin(), words.begin() + 12));
  EXPECT_EQ(out[12], 0);
  u8 small[2];
  EXPECT_HOST_ERROR(scheme->BBTable_Flexmemcpy(small, words.data(), 1, 32), ALG_ERR_SETTING,
                    "BBTable_Flexmemcpy Error\n");
}

TEST_F(SpecialFeaturesTest, AMandatoryFeatureReportsAtTheCallersPosition) {
  Build(1);
  try {
    u32 value = 5;
    scheme->SFValueGetPrivate("SMP Partition Number", &value, 1234, "..\\caller.cpp");
    ADD_FAILURE() << "no error";
  } catch (const sim::HostException& e) {
    EXPECT_EQ(e.code, ALG_ERR_SETTING);
    EXPECT_EQ(e.line, 1234);
    EXPECT_EQ(e.file, "..\\caller.cpp");
    EXPECT_EQ(e.message, "Missing parameter: SMP Partition Number");
  }
  host.SetFeature("SMP Partition Number", 3);
  u32 value = 0;
  scheme->SFValueGetPrivate("SMP Partition Number", &value, 1, "x");
  EXPECT_EQ(value, 3u);
}

}  // namespace
