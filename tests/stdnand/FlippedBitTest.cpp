// One flipped bit in one page of one socket, at every bit of a bus word, on every FPGA kind, with and
// without "Verify After Programming": the program or the verify fails that socket at that page, whatever
// the status reads between the state machine's runs left in the compare registers.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "ImagePageInfo.h"
#include "SmallDeviceRig.h"

namespace {

using namespace stdnand_rig;

struct FpgaCase {
  const char* name;
  sim::FpgaConfig fpga;
  bool streamed;  // the windows come from the host's mass storage
  bool interleaved;  // with "Verify After Programming" the program compares each page on the way
};

void PrintTo(const FpgaCase& c, std::ostream* os) { *os << c.name; }

const FpgaCase kFpgas[] = {
    {"standard", sim::FpgaConfig::Standard(), false, false},
    {"accelerated_one_bram", sim::FpgaConfig::Accelerated(3), false, true},
    {"accelerated", sim::FpgaConfig::Accelerated(), false, true},
    {"streaming_from_memory", sim::FpgaConfig::Streaming(), false, true},
    {"streaming_from_mass_storage", sim::FpgaConfig::Streaming(), true, false},
};

struct FlipCase {
  u32 busWidth;
  u32 bit;  // of the bus word, 0 = least significant
};

std::vector<FlipCase> EveryBitOfEveryBus() {
  std::vector<FlipCase> cases;
  for (u32 width : {8u, 16u})
    for (u32 bit = 0; bit < width; ++bit) cases.push_back({width, bit});
  return cases;
}

using Param = std::tuple<FpgaCase, FlipCase, bool>;

class FlippedBitTest : public SmallDeviceRig, public ::testing::WithParamInterface<Param> {
 protected:
  static constexpr int kDut = 1;
  static constexpr u32 kLogical = 3;
  static constexpr u32 kPage = 5;
  static constexpr u32 kWord = 3;

  // A 16-bit bus word is two bytes, the first one bits 15-8.
  static sim::BitFlip FlipAt(const FlipCase& c) {
    const u32 busBytes = c.busWidth / 8;
    const u32 byte = kWord * busBytes + (busBytes == 2 && c.bit < 8 ? 1 : 0);
    return {GoodBlock(kBadPerSocket[kDut], kLogical), kPage, byte, c.bit % 8};
  }

  u32 Run(u32 hostOp, bool streamed) {
    ImagePageInfo window = Window(image);
    if (streamed) {
      window.data_src = IMAGE_DATA_SRC_STREAMABLE;
      u64 state = 0, position = 0, extra = 0;
      host().MassStorageCtrl(MASS_STORAGE_QUERY, &state, &position, &extra);
      board().StreamSeek(position);
    }
    host().SetOperation(hostOp);
    return hostOp == HOST_OP_PROGRAM ? alg->Program(window) : alg->Verify(window);
  }
};

TEST_P(FlippedBitTest, FailsItsSocketAtItsPage) {
  const auto& [fpga, flip, verifyAfterProgram] = GetParam();
  SmallDevice device;
  device.busWidth = flip.busWidth;
  device.fpga = fpga.fpga;
  device.faults[kDut].bitFlips.push_back(FlipAt(flip));
  Start(device);
  host().SetFeature("Verify After Programming", verifyAfterProgram ? 1 : 0);
  Connect();
  ASSERT_EQ(alg->Erase(), 0u);
  EXPECT_EQ(Run(HOST_OP_PROGRAM, fpga.streamed), 0u);
  EXPECT_EQ(Run(HOST_OP_VERIFY, fpga.streamed), 0u);
  const auto& reports = host().FailReports();
  ASSERT_EQ(reports.size(), 1u);
  const bool comparedWhileProgramming = verifyAfterProgram && fpga.interleaved;
  EXPECT_EQ(reports[0].op, comparedWhileProgramming ? AlgorithmTypes::DEV_OP_PROGRAM : AlgorithmTypes::DEV_OP_VERIFY);
  EXPECT_EQ(reports[0].dutMask & 0xF, 1u << kDut);
  EXPECT_EQ(reports[0].address, kLogical << 12 | kPage);
  for (int dut : {0, 2, 3}) ExpectImageLaidOut(dut);
}

INSTANTIATE_TEST_SUITE_P(EveryBit, FlippedBitTest,
                         ::testing::Combine(::testing::ValuesIn(kFpgas), ::testing::ValuesIn(EveryBitOfEveryBus()),
                                            ::testing::Bool()),
                         [](const auto& info) {
                           const FlipCase& flip = std::get<1>(info.param);
                           return std::string(std::get<0>(info.param).name) + "_bus" +
                                  std::to_string(flip.busWidth) + "_bit" + std::to_string(flip.bit) +
                                  (std::get<2>(info.param) ? "_verify_after_programming" : "");
                         });

}  // namespace
